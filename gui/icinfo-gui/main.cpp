#include "viewer_start.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(icinfo_gui);
    QApplication application(argc, argv);
    const int result = runViewer(application);
    Q_CLEANUP_RESOURCE(icinfo_gui);
    return result;
}

#include "editor_start.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(icredit);
    QApplication application(argc, argv);
    const int result = runRegistryEditor(application);
    Q_CLEANUP_RESOURCE(icredit);
    return result;
}

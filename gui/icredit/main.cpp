#include "editor_start.h"

#include "ansi_text.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(icredit);
    QApplication application(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << fromAnsi(argv[i]);
    const int result = runRegistryEditor(application, arguments);
    Q_CLEANUP_RESOURCE(icredit);
    return result;
}

#include "editor_start.h"

#include "access_checks.h"
#include "dialogs.h"
#include "exit_signals.h"
#include "icredit.h"
#include "translators.h"

#include <QApplication>
#include <QIcon>

namespace {

QString title() {
    return QObject::tr("ZURUZ IC management tool for registry");
}

} // namespace

int runRegistryEditor(QApplication& application, const QStringList& arguments) {
    QApplication::setOrganizationName("velmarion");
    QApplication::setWindowIcon(QIcon(":/images/logo.png"));
    installTranslators(application, "icredit");
    quitOnExitSignals(application);
    if (!isAdministrator()) {
        dialogs::critical(
            nullptr, title(),
            QObject::tr("Error: you should have administrator's privileges to run the program."));
        return -1;
    }
    icredit window;
    if (window.mDuplicatedSerials) {
        dialogs::critical(nullptr, title(),
                          QObject::tr("Error: volumes with duplicated SN detected. The "
                                      "application will be closed."));
        return -1;
    }
    window.show();
    if (arguments.size() == 1)
        window.openFile(arguments.first());
    return application.exec();
}

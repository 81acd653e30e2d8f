#include "editor_start.h"

#include "FMain.h"
#include "access_checks.h"
#include "dialogs.h"
#include "exit_signals.h"
#include "path_tests.h"
#include "translators.h"

#include <host_start.h>

#include <QApplication>
#include <QIcon>

#include <memory>

namespace {

QString title() {
    return QObject::tr("ZURUZ IC management tool for OS files");
}

} // namespace

int runEditor(QApplication& application, const QStringList& arguments) {
    QApplication::setWindowIcon(QIcon(":/images/logo.png"));
    QApplication::setOrganizationName("velmarion");
    installTranslators(application, "icfedit");
    quitOnExitSignals(application);

    const bool administrator = isAdministrator();
    if (!enableBackupRestorePrivileges()) {
        dialogs::warning(nullptr, title(), QObject::tr("Error: can't retrieve some privileges."));
        return -1;
    }
    if (!administrator) {
        dialogs::critical(
            nullptr, title(),
            QObject::tr("Error: you should have administrator's privileges to run the program."));
        return -1;
    }
    auto window = std::make_unique<FMain>();
    if (window->duplicatedSerials) {
        dialogs::critical(nullptr, title(),
                          QObject::tr("Error: volumes with duplicated SN detected. The "
                                      "application will be closed."));
        return -1;
    }
    window->show();
    if (arguments.size() == 1 && pathExists(arguments.first())) {
        window->listFile = arguments.first();
        window->reopen();
    }
    return application.exec();
}

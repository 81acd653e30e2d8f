#include "viewer_start.h"

#include "MainWindow.h"
#include "access_checks.h"
#include "dialogs.h"
#include "exit_signals.h"
#include "translators.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace {

QString title() {
    return QObject::tr("ZURUZ service information");
}

} // namespace

int runViewer(QApplication& application) {
    installTranslators(application, QStringLiteral("icinfo-gui"));
    quitOnExitSignals(application);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/logo.png")));

    const bool administrator = isAdministrator();
    if (!enableBackupRestorePrivileges()) {
        dialogs::warning(nullptr, title(), QObject::tr("Error: can't retrieve some privileges."),
                         QMessageBox::Ok);
        return -1;
    }
    if (!administrator) {
        dialogs::critical(
            nullptr, title(),
            QObject::tr("Error: you should have administrator's privileges to run the program."),
            QMessageBox::Ok);
        return -1;
    }
    MainWindow window;
    window.show();
    return application.exec();
}

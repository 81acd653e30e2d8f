#include "viewer_start.h"

#include "MainWindow.h"
#include "access_checks.h"
#include "dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

QString title() {
    return QObject::tr("ZURUZ service information");
}

void installTranslator(QApplication& application, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(&application);
    if (translator->load(name, folder))
        application.installTranslator(translator);
    else
        delete translator;
}

} // namespace

int runViewer(QApplication& application) {
    const QString locale = QLocale::system().name();
    installTranslator(application, QStringLiteral("qt_") + locale,
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/logo.png")));
    installTranslator(application, QStringLiteral("icinfo-gui.") + locale,
                      QApplication::applicationDirPath());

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

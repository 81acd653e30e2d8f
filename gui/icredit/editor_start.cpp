#include "editor_start.h"

#include "access_checks.h"
#include "dialogs.h"
#include "icredit.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

namespace {

QString title() {
    return QObject::tr("ZURUZ IC management tool for registry");
}

void installTranslator(QApplication& application, const QString& name) {
    auto* translator = new QTranslator(&application);
    translator->load(name + QLocale::system().name(), QApplication::applicationDirPath());
    application.installTranslator(translator);
}

} // namespace

int runRegistryEditor(QApplication& application) {
    QApplication::setOrganizationName("velmarion");
    QApplication::setWindowIcon(QIcon(":/images/logo.png"));
    installTranslator(application, "qt_");
    installTranslator(application, "icredit_");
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
    return application.exec();
}

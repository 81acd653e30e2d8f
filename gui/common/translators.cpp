#include "translators.h"

#include <host_start.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

void installTranslator(QCoreApplication& application, const QString& name) {
    auto* translator = new QTranslator(&application);
    const QLocale language(QString::fromStdString(user_interface_language()));
    if (translator->load(name + language.name(), QCoreApplication::applicationDirPath()))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void installTranslators(QCoreApplication& application, const QString& program) {
    installTranslator(application, QStringLiteral("qt_"));
    installTranslator(application, program + QLatin1Char('_'));
}

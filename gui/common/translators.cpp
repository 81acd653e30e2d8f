#include "translators.h"

#include <host_start.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The folder of the running program, found through its own file: a program that cannot start
// tells why before it has an application object.
QString programFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void installTranslator(QCoreApplication& application, const QString& name) {
    if (QTranslator* translator = loadedTranslator(name).release()) {
        translator->setParent(&application);
        QCoreApplication::installTranslator(translator);
    }
}

} // namespace

std::unique_ptr<QTranslator> loadedTranslator(const QString& name) {
    auto translator = std::make_unique<QTranslator>();
    const QLocale language(QString::fromStdString(user_interface_language()));
    if (!translator->load(name + language.name(), programFolder()))
        return nullptr;
    return translator;
}

void installTranslators(QCoreApplication& application, const QString& program) {
    installTranslator(application, QStringLiteral("qt_"));
    installTranslator(application, program + QLatin1Char('_'));
}

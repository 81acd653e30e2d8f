#include "gui_test_main.h"

#include <QDir>
#include <QSettings>

#include <cstdlib>
#include <stdexcept>

TemporarySettings::TemporarySettings() {
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/gui-settings-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder for the settings");
    folder_ = pattern;
    setenv("XDG_CONFIG_HOME", folder_.constData(), 1);
    // The programs keep their settings on the PC: a test that names none gets a fresh one here.
    setenv("TAVREL_MACHINE", (folder_ + "/pc").constData(), 1);
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QString::fromLocal8Bit(folder_));
}

TemporarySettings::~TemporarySettings() {
    QDir(QString::fromLocal8Bit(folder_)).removeRecursively();
}

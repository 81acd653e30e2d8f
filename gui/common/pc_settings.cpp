#include "pc_settings.h"

#include "ansi_text.h"
#include "host_file.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace {

// The PC user's profile folder, a Windows path; the system drive's root when the PC names none.
QString profileFolder() {
    char buffer[MAX_PATH];
    const DWORD size = GetEnvironmentVariableA("USERPROFILE", buffer, sizeof(buffer));
    if (size == 0 || size >= sizeof(buffer))
        return QStringLiteral("C:");
    return fromAnsi(QByteArray(buffer, int(size)));
}

// The folder of the PC user's roaming application data, a Windows path.
QString roamingFolder() {
    return profileFolder() + QStringLiteral("\\AppData\\Roaming");
}

} // namespace

QString pcSettingsFile(const QString& organisation, const QString& application) {
    const QString folder = roamingFolder() + QLatin1Char('\\') + organisation;
    // The folder is made first, so that the file's name finds it in any letter case.
    QDir().mkpath(hostFile(folder));
    return hostFile(folder + QLatin1Char('\\') + application + QStringLiteral(".ini"));
}

void keepUserSettingsOnPc() {
    const QString folder = hostFile(roamingFolder());
    QDir().mkpath(folder);
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

PcSettings::PcSettings(const QString& organisation, const QString& application)
    : QSettings(pcSettingsFile(organisation, application), QSettings::IniFormat) {}

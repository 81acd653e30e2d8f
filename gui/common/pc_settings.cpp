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

} // namespace

QString pcSettingsFile(const QString& organisation, const QString& application) {
    const QString folder = profileFolder() + QStringLiteral("\\AppData\\Roaming\\") + organisation;
    // The folder is made first, so that the file's name finds it in any letter case.
    QDir().mkpath(hostFile(folder));
    return hostFile(folder + QLatin1Char('\\') + application + QStringLiteral(".ini"));
}

PcSettings::PcSettings(const QString& organisation, const QString& application)
    : QSettings(pcSettingsFile(organisation, application), QSettings::IniFormat) {}

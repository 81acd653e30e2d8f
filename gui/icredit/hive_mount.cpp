#include "hive_mount.h"

#include "ansi_text.h"

#include <windows.h>

#include <QTextCodec>

const char hiveMountName[] = "icredit";

namespace {

QString normalised(const QString& file) {
    QString path = QString(file).replace('/', '\\').toLower();
    while (path.endsWith('\\'))
        path.chop(1);
    return path;
}

} // namespace

QString hiveMountLocation() {
    return QString("HKEY_USERS\\%1").arg(QLatin1String(hiveMountName));
}

void enableHivePrivileges() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    for (const char* name : {SE_RESTORE_NAME, SE_BACKUP_NAME}) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
}

HiveMount::HiveMount(const QString& file) {
    mCode = RegLoadKeyA(HKEY_USERS, hiveMountName, toAnsi(file).constData());
    if (mCode == ERROR_SUCCESS)
        return;
    // Names written by the console tools come in CP866.
    QTextCodec* oem = QTextCodec::codecForName("IBM 866");
    mCode = RegLoadKeyA(HKEY_USERS, hiveMountName, oem->fromUnicode(file).constData());
}

HiveMount::~HiveMount() {
    if (isMounted())
        RegUnLoadKeyA(HKEY_USERS, hiveMountName);
}

QString HiveMount::message() const {
    return QString("RegLoadKey error code is %1").arg(mCode);
}

bool sameHiveFile(const QString& first, const QString& second) {
    return normalised(first) == normalised(second);
}

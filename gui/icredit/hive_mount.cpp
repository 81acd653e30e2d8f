#include "hive_mount.h"

#include "ansi_text.h"

#include <windows.h>

#include <QTextCodec>

#include <algorithm>

const char hiveMountName[] = "icredit";

namespace {

QString normalised(const QString& file) {
    QString path = QString(file).replace('/', '\\').toLower();
    while (path.endsWith('\\'))
        path.chop(1);
    return path;
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// The length of a name without its trailing separators.
int withoutTrailingSeparators(const QString& file) {
    int end = file.size();
    while (end > 0 && isSeparator(file.at(end - 1)))
        --end;
    return end;
}

QChar asciiLower(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + ('a' - 'A')) : c;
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

// The check asks this for every entry: names in the ASCII range compare here character by
// character without a copy, up to the first difference. A character beyond it sends both names
// to the lower-casing of whole names, which may change a name's length.
bool sameHiveFile(const QString& first, const QString& second) {
    const int firstEnd = withoutTrailingSeparators(first);
    const int secondEnd = withoutTrailingSeparators(second);
    const int common = std::min(firstEnd, secondEnd);
    for (int i = 0; i < common; ++i) {
        QChar a = first.at(i), b = second.at(i);
        if (a.unicode() >= 0x80 || b.unicode() >= 0x80)
            return normalised(first) == normalised(second);
        if (isSeparator(a) && isSeparator(b))
            continue;
        if (asciiLower(a) != asciiLower(b))
            return false;
    }
    if (firstEnd == secondEnd)
        return true;
    const QString& longer = firstEnd > secondEnd ? first : second;
    for (int i = common; i < std::max(firstEnd, secondEnd); ++i)
        if (longer.at(i).unicode() >= 0x80)
            return normalised(first) == normalised(second);
    return false;
}

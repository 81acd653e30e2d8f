/*
 * Reads the registry through the ANSI calls for the key tree, the values pane and the list check.
 * A location text first goes through splitRoot, which maps its first name to a predefined key.
 * splitLocation or LocationSplitter then gives the ANSI path below that key. OpenRegistryKey opens
 * the path with the mask that registryAccess picks and enumerates its subkeys and values, each
 * walk bounded by the counts RegQueryInfoKeyA reports when it starts. LocationSplitter keeps the
 * last base's root and prefix between calls.
 */
#include "registry_reading.h"

#include "ansi_text.h"

#include <algorithm>
#include <new>

namespace {

// Buffer sizes for the enumerations: 255 bytes for a subkey name and 16383 for a value name; the
// third is the data buffer that values() starts with and enlarges when a value needs more.
const DWORD subkeyNameSize = 255;
const DWORD valueNameSize = 16383;
const DWORD firstDataSize = 260;

struct RootName {
    const char* name;
    HKEY key;
};

// The roots a location may name; any other first name gives a null root.
const RootName rootNames[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_USERS", HKEY_USERS},
};

// One enumeration of a value into data (resized to the data's size on success).
LONG enumValue(HKEY key, DWORD index, std::vector<char>& name, DWORD& nameSize, DWORD& type,
               std::vector<char>& data, DWORD& size) {
    // Both sizes are in-out, so each call is given the whole buffer again, because the last call
    // left the length it wrote in them.
    nameSize = valueNameSize;
    size = static_cast<DWORD>(data.size());
    return RegEnumValueA(key, index, name.data(), &nameSize, nullptr, &type,
                         reinterpret_cast<LPBYTE>(data.data()), &size);
}

// Matches in any letter case, so "hkey_users" gives HKEY_USERS.
HKEY predefinedKey(const QStringRef& name) {
    for (const RootName& root : rootNames)
        if (name.compare(QLatin1String(root.name), Qt::CaseInsensitive) == 0)
            return root.key;
    return nullptr;
}

// The path after the root's separator, a doubled separator read as one.
QString keyBelowRoot(QString path) {
    // Example: "\Software", left by "HKEY_CURRENT_USER\\Software", becomes "Software"; only one
    // backslash is removed.
    if (path.startsWith('\\'))
        path.remove(0, 1);
    return path;
}

// A location with '/' read as '\\': the predefined key its first name gives, and the path after
// that name's separator (null where the location has no separator).
struct RootAndPath {
    HKEY root;
    QString path;
};

RootAndPath splitRoot(const QString& location) {
    // Example: "HKEY_LOCAL_MACHINE/System/Setup" gives HKEY_LOCAL_MACHINE and "System\Setup",
    // while "HKEY_USERS" alone gives HKEY_USERS and a null path.
    const QString path = QString(location).replace('/', '\\');
    const int separator = path.indexOf('\\');
    if (separator < 0)
        return {predefinedKey(path.midRef(0)), QString()};
    return {predefinedKey(path.leftRef(separator)), path.mid(separator + 1)};
}

} // namespace

int windowsVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failed query gives 0, which is below every version and so selects plain KEY_READ.
    if (!GetVersionExA(&info))
        return 0;
    // Example: version 6.1 gives 0x0601.
    return static_cast<int>((info.dwMajorVersion << 8) | (info.dwMinorVersion & 0xFF));
}

REGSAM registryAccess(int version) {
    // Example: 5.1 (0x0501) gets KEY_READ alone, while 5.2 (0x0502) and later also read the 64-bit
    // view.
    return version >= 0x0502 ? KEY_READ | KEY_WOW64_64KEY : KEY_READ;
}

RegistryLocation splitLocation(const QString& location) {
    const RootAndPath split = splitRoot(location);
    RegistryLocation result;
    result.root = split.root;
    // The key stays empty when the root is unknown.
    if (result.root)
        result.key = toAnsi(keyBelowRoot(split.path));
    return result;
}

RegistryLocation LocationSplitter::split(const QString& base, const QString& key) {
    // Worked out on the first call and whenever the base text changes; an equal base reuses root_
    // and prefix_.
    if (!known_ || base != base_) {
        const RootAndPath split = splitRoot(base);
        root_ = split.root;
        // With no separator in the base, the one between it and the key is the root's own.
        prefix_ = split.path.isNull() ? QString() : split.path + QLatin1Char('\\');
        base_ = base;
        known_ = true;
    }
    RegistryLocation result;
    result.root = root_;
    if (!root_)
        return result;
    // Example: base "HKEY_LOCAL_MACHINE\System" and key "Setup/Pid\" give prefix "System\", and
    // then "System\Setup\Pid" once the trailing backslash is chopped.
    QString below = prefix_ + key;
    below.replace('/', '\\');
    if (below.endsWith('\\'))
        below.chop(1);
    result.key = toAnsi(keyBelowRoot(below));
    return result;
}

OpenRegistryKey::OpenRegistryKey(const RegistryLocation& location, REGSAM access) {
    HKEY key = nullptr;
    // An empty path opens the root itself through a null subkey name. On any failure mKey stays
    // null and isOpen is false.
    if (location.root &&
        RegOpenKeyExA(location.root, location.key.isEmpty() ? nullptr : location.key.constData(), 0,
                      access, &key) == ERROR_SUCCESS)
        mKey = key;
}

OpenRegistryKey::~OpenRegistryKey() {
    if (mKey)
        RegCloseKey(mKey);
}

OpenRegistryKey::Counts OpenRegistryKey::counts() const {
    Counts counts;
    char className[260];
    DWORD classSize = sizeof className;
    // A failed query gives zero counts, so each enumeration below reads nothing.
    if (RegQueryInfoKeyA(mKey, className, &classSize, nullptr, &counts.subkeys, nullptr, nullptr,
                         &counts.values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return Counts();
    return counts;
}

QList<QByteArray> OpenRegistryKey::subkeyNames() const {
    QList<QByteArray> names;
    const DWORD count = counts().subkeys;
    char name[subkeyNameSize];
    for (DWORD index = 0; index < count; ++index) {
        // Reset on each pass, because the call leaves the written name's length in size.
        DWORD size = subkeyNameSize;
        if (RegEnumKeyExA(mKey, index, name, &size, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            names << QByteArray(name, static_cast<int>(size));
    }
    return names;
}

std::vector<RegistryValue> OpenRegistryKey::values() const {
    std::vector<RegistryValue> values;
    const DWORD count = counts().values;
    try {
        values.reserve(count);
        std::vector<char> name(valueNameSize);
        // Starts at 260 bytes. Once a value needs more, the larger buffer is kept for the values
        // after it.
        std::vector<char> data(firstDataSize, '\0');
        for (DWORD index = 0; index < count; ++index) {
            DWORD nameSize = 0, type = 0, size = 0;
            LONG result = enumValue(mKey, index, name, nameSize, type, data, size);
            if (result == ERROR_MORE_DATA) {
                // The call reported the size it needs; the name size is passed afresh, since
                // the failed call left the name's length in it.
                data.assign(size, '\0');
                result = enumValue(mKey, index, name, nameSize, type, data, size);
            }
            if (result == ERROR_SUCCESS)
                values.emplace_back(fromAnsi(name.data(), static_cast<int>(nameSize)),
                                    static_cast<int>(type), data.data(), static_cast<int>(size));
            // Clears the bytes just written so the next value starts from a zeroed buffer. The min
            // keeps the fill inside data when a failed call reported a size larger than the
            // buffer.
            std::fill_n(data.begin(), std::min<size_t>(size, data.size()), '\0');
        }
    } catch (const std::bad_alloc&) {
        // The values read so far stay.
    }
    return values;
}

// Unlike subkeyNames, a failing index ends the walk, and the names gathered before it stay in
// names.
bool OpenRegistryKey::valueNames(QList<QByteArray>& names) const {
    const DWORD count = counts().values;
    std::vector<char> name(valueNameSize);
    for (DWORD index = 0; index < count; ++index) {
        // No data is asked for, so only the name's length limits the call.
        DWORD size = valueNameSize;
        if (RegEnumValueA(mKey, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return false;
        names << QByteArray(name.data(), static_cast<int>(size));
    }
    return true;
}

bool isCurrentControlSet(const QByteArray& name) {
    // Compared after lowering, so "CurrentControlSet" and "CURRENTCONTROLSET" both match.
    return name.toLower() == "currentcontrolset";
}

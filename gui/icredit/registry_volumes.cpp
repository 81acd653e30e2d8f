// The fixed volumes as the registry list editor names them: by the serial numbers in their boot
// sectors, as icregs does.
#include "registry_list.h"

#include "ansi_text.h"

#include <QMap>
#include <QSet>

#include <array>
#include <cstdio>

#include <windows.h>

namespace {

const QByteArray volumePrefix = QByteArrayLiteral("\\\\?\\");

// The diagnostics of the enumeration go to standard output, where a console shows them; they
// name the wide-character calls as the program always has.
void say(const QByteArray& text) {
    std::fputs(text.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// Each drive's root under its volume GUID path. A drive whose volume has no name (a network
// drive) is left out; the others keep theirs.
QMap<QByteArray, QByteArray> rootsByVolume() {
    QMap<QByteArray, QByteArray> roots;
    const DWORD drives = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit) {
        if (!(drives & (1u << bit)))
            continue;
        const QByteArray root = QByteArray(1, char('A' + bit)) + ":\\";
        std::array<char, 1024> name{};
        if (GetVolumeNameForVolumeMountPointA(root.constData(), name.data(), DWORD(name.size())))
            roots.insert(QByteArray(name.data()), root);
    }
    return roots;
}

bool isVolumePath(const QByteArray& name) {
    return name.startsWith(volumePrefix) && name.endsWith('\\');
}

// The device of a volume GUID path, or an empty text when the system does not name it.
QByteArray deviceOf(const QByteArray& name) {
    std::array<char, MAX_PATH> device{};
    const QByteArray volume = name.mid(volumePrefix.size(), name.size() - volumePrefix.size() - 1);
    if (!QueryDosDeviceA(volume.constData(), device.data(), DWORD(device.size())))
        return QByteArray();
    return QByteArray(device.data());
}

// The volume of a fixed drive, when its boot sector and file system can be read.
bool describeVolume(const QByteArray& device, const QByteArray& root, VolumeInfo& volume) {
    if (GetDriveTypeA(root.constData()) != DRIVE_FIXED)
        return false;
    volume.serial = bootSectorSerial(root[0]);
    if (volume.serial.isEmpty())
        return false;
    std::array<char, MAX_PATH + 1> fsName{};
    if (!GetVolumeInformationA(root.constData(), nullptr, 0, nullptr, nullptr, nullptr,
                               fsName.data(), DWORD(fsName.size())))
        return false;
    volume.device = fromAnsi(device);
    volume.mountPoint = QString::fromLatin1(root);
    volume.fsName = fromAnsi(QByteArray(fsName.data()));
    return true;
}

} // namespace

// Volumes are matched with their drives by name, never by position: the order in which Windows
// enumerates them is its own. A volume that cannot be described is left out and the others are
// still looked at, so that duplicated serials among them are still found.
QList<VolumeInfo> RegistryList::volumes() {
    QList<VolumeInfo> volumes;
    const QMap<QByteArray, QByteArray> roots = rootsByVolume();
    std::array<char, MAX_PATH> name{};
    HANDLE search = FindFirstVolumeA(name.data(), DWORD(name.size()));
    if (search == INVALID_HANDLE_VALUE) {
        say("FindFirstVolumeW failed with error code " + QByteArray::number(uint(GetLastError())));
        return volumes;
    }
    for (;;) {
        const QByteArray volumeName(name.data());
        if (!isVolumePath(volumeName)) {
            say("FindFirstVolumeW/FindNextVolumeW returned a bad path: " + volumeName);
        } else {
            const QByteArray device = deviceOf(volumeName);
            VolumeInfo volume;
            if (device.isEmpty())
                say("QueryDosDeviceW failed with error code " +
                    QByteArray::number(uint(GetLastError())));
            else if (roots.contains(volumeName) &&
                     describeVolume(device, roots.value(volumeName), volume))
                volumes << volume;
        }
        if (!FindNextVolumeA(search, name.data(), DWORD(name.size()))) {
            if (GetLastError() != ERROR_NO_MORE_FILES)
                say("FindNextVolumeW failed with error code " +
                    QByteArray::number(uint(GetLastError())));
            break;
        }
    }
    FindVolumeClose(search);
    return volumes;
}

QString RegistryList::serialNumber(const QString& root) {
    if (root.isEmpty())
        return QString();
    return bootSectorSerial(root.at(0).toLatin1());
}

// Only the file systems whose serials the list tools record take part; a volume without a serial
// is compared like any other.
bool RegistryList::duplicatedSerials(const QList<VolumeInfo>& volumes) {
    static const QSet<QString> listed = {QStringLiteral("ntfs"), QStringLiteral("fat"),
                                         QStringLiteral("fat16"), QStringLiteral("fat32")};
    QStringList serials;
    for (const VolumeInfo& volume : volumes)
        if (listed.contains(volume.fsName.toLower()))
            serials << volume.serial.toUpper();
    const int count = serials.size();
    serials.removeDuplicates();
    return serials.size() != count;
}

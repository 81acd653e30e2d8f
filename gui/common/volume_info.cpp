/*
 * Lists the fixed drives from a to z with their device name, upper-case root, file system name and
 * a serial taken from the raw boot sector, and answers questions about such a list. A serial is
 * the little-endian number at the offsets of the last signature row the sector matches, shown as
 * 16 upper-case hex digits. A drive whose boot sector or volume information cannot be read is left
 * out.
 */
#include "volume_info.h"

#include "ansi_text.h"

#include <QSet>

#include <array>
#include <cstring>

#include <windows.h>

namespace {

constexpr int sectorSize = 512;

// The boot-sector signatures of the file systems whose serial numbers a list names, in the
// order and with the offsets the console tools use; the last matching row decides.
struct FsSignature {
    const char* signature;
    int signatureOffset;
    int serialOffset;
    int serialLength;
};

constexpr FsSignature fsSignatures[] = {
    {"FAT", 54, 39, 4},
    {"FAT32", 82, 67, 4},
    {"NTFS", 3, 72, 8},
};

using Sector = std::array<unsigned char, sectorSize>;

// Example: an NTFS sector whose bytes 72 to 79 are 0x78 0x56 0x34 0x12 and four zeros gives
// 0x12345678; a sector matching no row gives 0.
quint64 serialOf(const Sector& sector) {
    quint64 serial = 0;
    for (const FsSignature& row : fsSignatures) {
        if (std::memcmp(sector.data() + row.signatureOffset, row.signature,
                        std::strlen(row.signature)) != 0)
            continue;
        // Reset for each matching row, so a later match replaces the earlier serial instead of
        // merging bits with it.
        serial = 0;
        for (int i = 0; i < row.serialLength; ++i)
            serial |= quint64(sector[size_t(row.serialOffset + i)]) << (8 * i);
    }
    return serial;
}

// The drive's boot sector, read from its raw volume opened for reading only: the scan needs no
// more, and a volume opened for writing is one a slip could damage.
bool readBootSector(char letter, Sector& sector) {
    const QByteArray name = QByteArray("\\\\.\\") + letter + ':';
    HANDLE volume = CreateFileA(name.constData(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (volume == INVALID_HANDLE_VALUE)
        return false;
    sector.fill(0);
    DWORD read = 0;
    const bool ok = SetFilePointer(volume, 0, nullptr, FILE_BEGIN) == 0 &&
                    ReadFile(volume, sector.data(), sectorSize, &read, nullptr) &&
                    read == sectorSize;
    CloseHandle(volume);
    return ok;
}

QString deviceName(const QByteArray& drive) {
    std::array<char, MAX_PATH> device{};
    // The buffer starts zeroed, so a failed query gives an empty name; QByteArray stops at the
    // first NUL, which keeps only the first of the names the query may list.
    QueryDosDeviceA(drive.constData(), device.data(), DWORD(device.size()));
    return fromAnsi(QByteArray(device.data()));
}

} // namespace

const QString& VolumeInfo::operator[](int field) const {
    static const QString none;
    switch (field) {
    case Device:
        return device;
    case MountPoint:
        return mountPoint;
    case FsName:
        return fsName;
    case Unused:
        return unused;
    case Charset:
        return charset;
    case Serial:
        return serial;
    default:
        return none;
    }
}

QString bootSectorSerial(char letter) {
    Sector sector;
    if (!readBootSector(letter, sector))
        return QString();
    // Example: serial 0x1234ABCD gives "000000001234ABCD"; a sector with no known signature gives
    // sixteen zeros, which is not empty, so mountedVolumes still lists that drive.
    return QString::number(serialOf(sector), 16).toUpper().rightJustified(16, '0');
}

QList<VolumeInfo> mountedVolumes() {
    QList<VolumeInfo> volumes;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QByteArray drive = QByteArray(1, letter) + ':';
        if (GetDriveTypeA(drive.constData()) != DRIVE_FIXED)
            continue;
        const QString device = deviceName(drive);
        const QString serial = bootSectorSerial(letter);
        if (serial.isEmpty())
            continue;
        const QByteArray root = drive + '\\';
        std::array<char, MAX_PATH> fsName{};
        if (!GetVolumeInformationA(root.constData(), nullptr, 0, nullptr, nullptr, nullptr,
                                   fsName.data(), DWORD(fsName.size())))
            continue;
        VolumeInfo volume;
        volume.device = device;
        volume.mountPoint = QString::fromLatin1(root).toUpper();
        volume.fsName = fromAnsi(QByteArray(fsName.data()));
        volume.serial = serial;
        volumes << volume;
    }
    return volumes;
}

bool hasDuplicatedSerials(const QList<VolumeInfo>& volumes) {
    // Empty and all-zero serials are left out, so drives without a known signature never count as
    // duplicates; upper-casing makes "abc" and "ABC" equal.
    static const QString noSerial(16, '0');
    QStringList serials;
    for (const VolumeInfo& volume : volumes) {
        const QString serial = volume.serial.toUpper();
        if (!serial.isEmpty() && serial != noSerial)
            serials << serial;
    }
    return QSet<QString>(serials.begin(), serials.end()).size() != serials.size();
}

QString mountPointOf(const QList<VolumeInfo>& volumes, const QString& device) {
    QString mountPoint;
    for (const VolumeInfo& volume : volumes)
        if (volume.device == device)
            mountPoint = volume.mountPoint;
    return mountPoint;
}

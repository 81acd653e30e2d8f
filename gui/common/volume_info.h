// The mounted volumes as the list editors see them, named by the serial numbers in their boot
// sectors as the console tools name them.
#ifndef VOLUME_INFO_H
#define VOLUME_INFO_H

#include <QList>
#include <QString>

// Six texts describing one mounted volume; the registry editor reads them by index.
struct VolumeInfo {
    enum Field { Device, MountPoint, FsName, Unused, Charset, Serial, FieldCount };

    // The NT name of the drive's device object, as QueryDosDeviceA gives it.
    QString device;
    // The drive's root: an upper-case letter, a colon and a backslash.
    QString mountPoint;
    // The file-system name GetVolumeInformationA gives (NTFS, FAT32, ...).
    QString fsName;
    QString unused;
    QString charset;
    // The boot sector's serial number as 16 upper-case hexadecimal digits; 16 zeros when no
    // file-system signature matched.
    QString serial;

    const QString& operator[](int field) const;
};

// The serial number in the boot sector of a drive's volume as 16 upper-case hexadecimal digits
// (16 zeros when no file-system signature matches); empty when the volume cannot be opened or its
// first sector read.
QString bootSectorSerial(char letter);

// The fixed drives' volumes in drive-letter order. A drive whose raw volume cannot be opened or
// read, or whose file system Windows does not name, is left out and the scan goes on.
QList<VolumeInfo> mountedVolumes();

// The mount point of the volume with that device name (the last one when several have it); empty
// when none has it.
QString mountPointOf(const QList<VolumeInfo>& volumes, const QString& device);

// True when two volumes share a serial number, so that a serial would not name one volume.
// Volumes whose serial is all zeros (no known boot sector) name nothing and are not compared.
bool hasDuplicatedSerials(const QList<VolumeInfo>& volumes);

#endif

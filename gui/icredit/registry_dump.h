// The dump that icregs prints for "#": its three blocks (volumes, hive files, registry keys) as
// the registry list editor keeps them, and the place under which each record meets the key tree.
#ifndef ICREDIT_REGISTRY_DUMP_H
#define ICREDIT_REGISTRY_DUMP_H

#include <QByteArray>
#include <QMap>
#include <QMultiMap>
#include <QString>

class QTextCodec;

// One line of the volume block; texts as the dump gives them.
struct VolumeRow {
    long number = 0;
    QString fsType;
    QString codepage;
    // 16 upper-case hexadecimal digits.
    QString serial;
    // The volume's root ("C:\") when it is present on this PC, else "N/A".
    QString device;
    // The count of files, with the carriage return that ends the line.
    QString files;
};

// One line of the hive-file block.
struct HiveFileRow {
    long number = 0;
    long volume = 0;
    // The hive file's path below the volume's root, unquoted.
    QString name;
};

// One line of the registry-key block.
struct RegistryKeyRow {
    long number = 0;
    long file = 0;
    // The key name; for a value, the key name, U+0000 and the value name.
    QString path;
};

// What a record's place is measured against: this PC's system directory, the current user's home
// path without its leading backslash, and the serial number of the system drive.
struct PlaceContext {
    QString systemDirectory;
    QString homePath;
    QString systemSerial;
};

// The maps that a load fills; see RegistryList.
struct DumpMaps {
    QMap<long, long>& recordFiles;
    QMap<long, VolumeRow>& volumes;
    QMap<long, HiveFileRow>& files;
    QMultiMap<QString, long>& records;
};

// The place of a record of hive file `name` on the volume of `device` and `serial`: one of the
// running system's own roots ("HKEY_LOCAL_MACHINE\System", "HKEY_LOCAL_MACHINE\Software",
// "HKEY_CURRENT_USER") for its own hives, else the hive file's full path.
QString placeOf(const QString& device, const QString& name, const QString& serial,
                const PlaceContext& context);

// Reads a whole decoded dump into the maps: rows of the volume and hive-file blocks replace rows of
// the same number, every key row whose hive file and volume are known becomes one more entry of
// records under its record path (place, U+0000, path). Malformed lines are passed over.
void readDump(const QString& dump, const PlaceContext& context, DumpMaps maps);

// The same for the dump's bytes as the tool wrote them in codec: the maps are those that readDump
// fills from consoleText(dump, codec). A console code page's dump is decoded a line at a time,
// so it is never held as a whole text.
void readDump(const QByteArray& dump, QTextCodec* codec, const PlaceContext& context,
              DumpMaps maps);

#endif

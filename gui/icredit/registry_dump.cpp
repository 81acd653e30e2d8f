#include "registry_dump.h"

#include "split_csv_line.h"

#include <QHash>
#include <QStringBuilder>
#include <QStringList>
#include <QVector>

namespace {

const QChar nul(0);

long numberOf(const QString& text) {
    return text.toLong(nullptr, 10);
}

// The lines of a block, each still ending with its carriage return.
QVector<QStringRef> linesOf(const QStringRef& block) {
    return block.split(QLatin1Char('\n'));
}

void readVolumes(const QStringRef& block, QMap<long, VolumeRow>& volumes) {
    const QVector<QStringRef> lines = linesOf(block);
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].count(QLatin1Char(';')) != 5)
            continue;
        const QVector<QStringRef> fields = lines[i].split(QLatin1Char(';'));
        VolumeRow row;
        row.number = numberOf(fields[0].toString());
        row.fsType = fields[1].toString();
        row.codepage = fields[2].toString();
        row.serial = fields[3].toString();
        row.device = fields[4].toString();
        row.files = fields[5].toString();
        volumes.insert(row.number, row);
    }
}

// The line's CR goes before the line is split, so that a name the tool quoted loses its quotes
// as the key names do.
QStringList fieldsOf(const QStringRef& line) {
    return splitCsvLine((line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line).toString());
}

// The fields are counted after the split, so that a quoted ";" in a name does not cost the file
// its records.
void readHiveFiles(const QStringRef& block, QMap<long, HiveFileRow>& files) {
    const QVector<QStringRef> lines = linesOf(block);
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = fieldsOf(lines[i]);
        if (fields.size() != 3)
            continue;
        HiveFileRow row;
        row.number = numberOf(fields[0]);
        row.volume = numberOf(fields[1]);
        row.name = fields[2];
        files.insert(row.number, row);
    }
}

bool sameText(const QString& a, const QString& b) {
    return a.toLower() == b.toLower();
}

QString placeRule(const QString& device, const QString& name, const QString& serial,
                  const PlaceContext& context, bool& ownHive) {
    ownHive = true;
    const bool systemVolume = sameText(serial, context.systemSerial);
    if (systemVolume && sameText(device + name, context.systemDirectory + "\\config\\system"))
        return QStringLiteral("HKEY_LOCAL_MACHINE\\System");
    if (systemVolume && sameText(device + name, context.systemDirectory + "\\config\\software"))
        return QStringLiteral("HKEY_LOCAL_MACHINE\\Software");
    if (systemVolume && sameText(name, context.homePath + "\\ntuser.dat"))
        return QStringLiteral("HKEY_CURRENT_USER");
    ownHive = false;
    if (sameText(device, QStringLiteral("n/a")))
        return device + QStringLiteral(": ") + name;
    return device + name;
}

bool readKeyRow(const QStringRef& line, RegistryKeyRow& row) {
    const QStringList fields = fieldsOf(line);
    if (fields.size() != 3 && fields.size() != 4)
        return false;
    row.number = numberOf(fields[0]);
    row.file = numberOf(fields[1]);
    row.path = fields.size() == 4 && !fields[3].isEmpty() ? fields[2] % nul % fields[3] : fields[2];
    return true;
}

// Where the records of one hive file meet the key tree; known is false when the dump lacks the
// file or its volume.
struct FilePlace {
    bool known = false;
    bool ownHive = false;
    QString place;
};

FilePlace filePlace(long number, const PlaceContext& context, const DumpMaps& maps) {
    FilePlace result;
    const auto file = maps.files.constFind(number);
    if (file == maps.files.constEnd())
        return result;
    const auto volume = maps.volumes.constFind(file->volume);
    if (volume == maps.volumes.constEnd())
        return result;
    result.known = true;
    result.place = placeRule(volume->device, file->name, volume->serial, context, result.ownHive);
    return result;
}

// Every record of a hive file shares its place, so each file's place is worked out once.
void readKeys(const QStringRef& block, const PlaceContext& context, DumpMaps& maps) {
    const QVector<QStringRef> lines = linesOf(block);
    QHash<long, FilePlace> places;
    for (int i = 2; i < lines.size(); ++i) {
        RegistryKeyRow row;
        if (!readKeyRow(lines[i], row))
            continue;
        auto place = places.constFind(row.file);
        if (place == places.constEnd())
            place = places.insert(row.file, filePlace(row.file, context, maps));
        if (!place->known)
            continue;
        QString path = place->place % nul % row.path;
        // icregs writes "N/A" for the device of a volume that is not here: a separator that
        // splits it would make it look like a path, so every slash of such a path turns back.
        if (!place->ownHive)
            path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        maps.records.insert(path, row.number);
        maps.recordFiles.insert(row.number, row.file);
    }
}

} // namespace

QString placeOf(const QString& device, const QString& name, const QString& serial,
                const PlaceContext& context) {
    bool ownHive = false;
    return placeRule(device, name, serial, context, ownHive);
}

void readDump(const QString& dump, const PlaceContext& context, DumpMaps maps) {
    const QVector<QStringRef> blocks = dump.splitRef(QStringLiteral("\n\r"));
    if (blocks.size() < 3)
        return;
    readVolumes(blocks[0], maps.volumes);
    readHiveFiles(blocks[1], maps.files);
    readKeys(blocks[2], context, maps);
}

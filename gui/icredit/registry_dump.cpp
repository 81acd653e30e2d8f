#include "registry_dump.h"

#include "split_csv_line.h"

#include <QStringList>

namespace {

const QChar nul(0);

long numberOf(const QString& text) {
    return text.toLong(nullptr, 10);
}

// The lines of a block, each still ending with its carriage return.
QStringList linesOf(const QString& block) {
    return block.split(QLatin1Char('\n'));
}

void readVolumes(const QString& block, QMap<long, VolumeRow>& volumes) {
    const QStringList lines = linesOf(block);
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].count(QLatin1Char(';')) != 5)
            continue;
        const QStringList fields = lines[i].split(QLatin1Char(';'));
        VolumeRow row;
        row.number = numberOf(fields[0]);
        row.fsType = fields[1];
        row.codepage = fields[2];
        row.serial = fields[3];
        row.device = fields[4];
        row.files = fields[5];
        volumes.insert(row.number, row);
    }
}

QString withoutCarriageReturn(const QString& line) {
    return line.endsWith(QLatin1Char('\r')) ? line.left(line.size() - 1) : line;
}

// The line's CR goes before the line is split, so that a name the tool quoted loses its quotes
// as the key names do; the fields are counted after the split, so that a quoted ";" in a name
// does not cost the file its records.
void readHiveFiles(const QString& block, QMap<long, HiveFileRow>& files) {
    const QStringList lines = linesOf(block);
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = splitCsvLine(withoutCarriageReturn(lines[i]));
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

bool readKeyRow(const QString& line, RegistryKeyRow& row) {
    const QStringList fields = splitCsvLine(withoutCarriageReturn(line));
    if (fields.size() != 3 && fields.size() != 4)
        return false;
    row.number = numberOf(fields[0]);
    row.file = numberOf(fields[1]);
    row.path = fields[2];
    if (fields.size() == 4 && !fields[3].isEmpty())
        row.path += nul + fields[3];
    return true;
}

void readKeys(const QString& block, const PlaceContext& context, DumpMaps& maps) {
    const QStringList lines = linesOf(block);
    for (int i = 2; i < lines.size(); ++i) {
        RegistryKeyRow row;
        if (!readKeyRow(lines[i], row))
            continue;
        const auto file = maps.files.constFind(row.file);
        if (file == maps.files.constEnd())
            continue;
        const auto volume = maps.volumes.constFind(file->volume);
        if (volume == maps.volumes.constEnd())
            continue;
        bool ownHive = false;
        QString path = placeRule(volume->device, file->name, volume->serial, context, ownHive) +
                       nul + row.path;
        // icregs writes "N/A" for the device of a volume that is not here: a separator that
        // splits it would make it look like a path, so every slash of such a path turns back.
        if (!ownHive)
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
    const QStringList blocks = dump.split(QStringLiteral("\n\r"));
    if (blocks.size() < 3)
        return;
    readVolumes(blocks[0], maps.volumes);
    readHiveFiles(blocks[1], maps.files);
    readKeys(blocks[2], context, maps);
}

#include "registry_dump.h"

#include "console_text.h"
#include "split_csv_line.h"

#include <QHash>
#include <QStringBuilder>
#include <QStringView>
#include <QVector>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

const QChar nul(0);

// QString::toLong of text in base 10 (0 when it is no number). The dump writes its numbers as
// plain digits: those are read without a copy of the text.
long numberOf(QStringView text) {
    constexpr qsizetype longestPlain = 18; // a long holds every number of 18 digits
    const bool plain = !text.isEmpty() && text.size() <= longestPlain &&
                       std::all_of(text.begin(), text.end(), [](QChar c) {
                           return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                       });
    if (!plain)
        return text.toString().toLong(nullptr, 10);
    long number = 0;
    for (const QChar c : text)
        number = number * 10 + (c.unicode() - '0');
    return number;
}

// The lines of a block one by one, each still ending with its carriage return, as a split at every
// line feed gives them (an empty block is one empty line). A list of many records costs neither a
// copy of its dump nor a list of its lines.
class Lines {
public:
    virtual ~Lines() = default;
    // The next line, valid until the next call.
    virtual bool next(QStringView& line) = 0;
    void skip(int count) {
        QStringView line;
        for (int i = 0; i < count && next(line); ++i) {
        }
    }
};

// Lines viewed inside a decoded dump.
class TextLines final : public Lines {
public:
    explicit TextLines(QStringView block) : rest_(block) {}
    bool next(QStringView& line) override {
        if (done_)
            return false;
        const qsizetype end = rest_.indexOf(QLatin1Char('\n'));
        done_ = end < 0;
        line = done_ ? rest_ : rest_.left(end);
        rest_ = done_ ? QStringView() : rest_.mid(end + 1);
        return true;
    }

private:
    QStringView rest_;
    bool done_ = false;
};

// Lines of a dump in a console code page, split on its bytes and decoded one at a time into
// storage kept from line to line.
class CodePageLines final : public Lines {
public:
    CodePageLines(std::string_view block, const CodePageTable& codePage)
        : rest_(block), codePage_(codePage) {}
    bool next(QStringView& line) override {
        if (done_)
            return false;
        const std::size_t end = rest_.find('\n');
        done_ = end == std::string_view::npos;
        codePage_.decode(rest_.substr(0, end), text_);
        line = text_;
        rest_ = done_ ? std::string_view() : rest_.substr(end + 1);
        return true;
    }

private:
    std::string_view rest_;
    const CodePageTable& codePage_;
    QString text_;
    bool done_ = false;
};

// The parts of a dump's bytes between its block ends (a line feed and a carriage return), as
// QString::splitRef gives them for the decoded text.
std::vector<std::string_view> blocksOf(std::string_view dump) {
    std::vector<std::string_view> blocks;
    for (std::size_t end; (end = dump.find("\n\r")) != std::string_view::npos;
         dump.remove_prefix(end + 2))
        blocks.push_back(dump.substr(0, end));
    blocks.push_back(dump);
    return blocks;
}

void readVolumes(Lines& lines, QMap<long, VolumeRow>& volumes) {
    lines.skip(1);
    for (QStringView line; lines.next(line);) {
        if (line.count(QLatin1Char(';')) != 5)
            continue;
        const QList<QStringView> fields = line.split(QLatin1Char(';'));
        VolumeRow row;
        row.number = numberOf(fields[0]);
        row.fsType = fields[1].toString();
        row.codepage = fields[2].toString();
        row.serial = fields[3].toString();
        row.device = fields[4].toString();
        row.files = fields[5].toString();
        volumes.insert(row.number, row);
    }
}

// The fields of one line of the hive-file or registry-key block, kept from line to line. The
// line's CR goes before the line is split, so that a name the tool quoted loses its quotes as the
// key names do.
class Fields {
public:
    int read(QStringView line) {
        splitAtCsvSeparators(line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line, parts_);
        return static_cast<int>(parts_.size());
    }
    QStringView operator[](int i) const { return parts_[static_cast<std::size_t>(i)]; }
    long number(int i) const {
        const QStringView part = (*this)[i];
        return part.contains(QLatin1Char('"')) ? numberOf(text(i)) : numberOf(part);
    }
    void appendText(int i, QString& text) const { appendUnquotedCsvField((*this)[i], text); }
    QString text(int i) const { return unquoteCsvField((*this)[i].toString()); }

private:
    std::vector<QStringView> parts_;
};

// The fields are counted after the split, so that a quoted ";" in a name does not cost the file
// its records.
void readHiveFiles(Lines& lines, QMap<long, HiveFileRow>& files) {
    lines.skip(2);
    Fields fields;
    for (QStringView line; lines.next(line);) {
        if (fields.read(line) != 3)
            continue;
        HiveFileRow row;
        row.number = fields.number(0);
        row.volume = fields.number(1);
        row.name = fields.text(2);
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

// A line of the registry-key block as a row; false when it has neither 3 nor 4 fields. The row's
// path keeps its storage from line to line.
bool readKeyRow(QStringView line, Fields& fields, RegistryKeyRow& row) {
    const int count = fields.read(line);
    if (count != 3 && count != 4)
        return false;
    row.number = fields.number(0);
    row.file = fields.number(1);
    row.path.resize(0);
    fields.appendText(2, row.path);
    if (count == 4) {
        const int keyEnd = row.path.size();
        row.path += nul;
        fields.appendText(3, row.path);
        if (row.path.size() == keyEnd + 1) // no value name: the key itself
            row.path.resize(keyEnd);
    }
    return true;
}

// Every record of a hive file shares its place, so each file's place is worked out once. The
// tool writes the records of a file together, in ascending numbers and often in the order of
// their paths: each entry is offered the end of its map first, which costs one comparison where
// it fits there and an ordinary search where it does not.
void readKeys(Lines& lines, const PlaceContext& context, DumpMaps& maps) {
    lines.skip(2);
    Fields fields;
    RegistryKeyRow row;
    QHash<long, FilePlace> places;
    for (QStringView line; lines.next(line);) {
        if (!readKeyRow(line, fields, row))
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
        maps.records.insert(maps.records.constEnd(), path, row.number);
        maps.recordFiles.insert(maps.recordFiles.constEnd(), row.number, row.file);
    }
}

void readBlocks(Lines& volumes, Lines& files, Lines& keys, const PlaceContext& context,
                DumpMaps& maps) {
    readVolumes(volumes, maps.volumes);
    readHiveFiles(files, maps.files);
    readKeys(keys, context, maps);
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
    TextLines volumes(blocks[0]), files(blocks[1]), keys(blocks[2]);
    readBlocks(volumes, files, keys, context, maps);
}

void readDump(const QByteArray& dump, QTextCodec* codec, const PlaceContext& context,
              DumpMaps maps) {
    const CodePageTable* codePage = CodePageTable::of(codec);
    if (!codePage) {
        readDump(consoleText(dump, codec), context, maps);
        return;
    }
    const std::vector<std::string_view> blocks = blocksOf(bytesBeforeNul(dump));
    if (blocks.size() < 3)
        return;
    CodePageLines volumes(blocks[0], *codePage), files(blocks[1], *codePage),
        keys(blocks[2], *codePage);
    readBlocks(volumes, files, keys, context, maps);
}

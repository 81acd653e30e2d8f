#include "file_list.h"

#include "console_text.h"
#include "split_csv_line.h"

namespace {

// Counts the steps of a load and tells them in batches and when the counting ends: each report
// may repaint a progress bar at once.
class ProgressSteps {
public:
    ProgressSteps(const std::function<void(int, int)>& report, int maximum)
        : report_(report), maximum_(maximum) {}
    ~ProgressSteps() { tell(); }
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    void advance() {
        if (++value_ % 1024 == 0)
            tell();
    }

private:
    void tell() {
        if (report_)
            report_(value_, maximum_);
    }

    const std::function<void(int, int)>& report_;
    int maximum_;
    int value_ = 0;
};

// What icfiles prints when it stored a list location, in English and in its Russian catalogue.
const QStringList locationSavedReplies = {
    QStringLiteral("File location saved in device."),
    QStringLiteral("Расположение файла сохранено в устройстве.")};

ListPolicy icfilesPolicy() {
    ListPolicy policy;
    policy.tool.tool = QStringLiteral("icfiles");
    policy.tool.dumpEnd = blankLinesDumpEnd(2);
    policy.header = QStringLiteral("filetsil");
    policy.unreadable = QObject::tr("Error read file");
    return policy;
}

int fsKindOfMounted(const QString& fsName) {
    static const QMap<QString, int> kinds = {
        {"ntfs", FsNtfs}, {"fat", FsFat}, {"fat16", FsFat16}, {"fat32", FsFat32}};
    return kinds.value(fsName.toLower(), -1);
}

int fsKindOfType(const QString& type) {
    static const QMap<QString, int> kinds = {
        {"EXT2", FsExt2}, {"EXT3", FsExt3},   {"EXT4", FsExt4},  {"NTFS", FsNtfs},
        {"FAT", FsFat},   {"FAT16", FsFat16}, {"FAT32", FsFat32}};
    return kinds.value(type.toUpper(), -1);
}

// Paths inside a dump: the line's CR goes, and so do the quotes around a quoted path (doubled
// quotes inside stay as they are). One copy of the path a record, which a load makes per file.
QString dumpPath(const QString& field) {
    int begin = 0;
    int end = qMax(field.size() - 1, 0);
    if (end >= 2 && field.at(0) == QLatin1Char('"') && field.at(end - 1) == QLatin1Char('"')) {
        ++begin;
        --end;
    }
    return field.mid(begin, end - begin);
}

} // namespace

FileList::FileList() : session_(icfilesPolicy()) {
    duplicatedSerials = hasDuplicatedSerials(volumes());
}

FileList::~FileList() {
    close();
}

QList<VolumeInfo> FileList::volumes() {
    return mountedVolumes();
}

void FileList::setWaitLimit(int milliseconds) {
    session_.setWaitLimit(milliseconds);
}

int FileList::openList(const QString& fileName) {
    return session_.open(fileName, errors) ? 0 : -1;
}

void FileList::close() {
    charsets.clear();
    errors.clear();
    records.clear();
    session_.close();
}

bool FileList::finish() {
    const bool written = session_.finish(errors);
    if (written)
        close();
    return written;
}

void FileList::abandon() {
    session_.discard();
}

void FileList::clear() {
    records.clear();
    unmountedRecords.clear();
}

QList<quint32> FileList::recordNumbers(const QString& volume, const QString& path) const {
    QList<quint32> numbers;
    for (const RecordInfo& info : records.values(RecordKey(volume, path)))
        numbers << info.number;
    return numbers;
}

// Writes one command and reads its whole reply. Whether the reply is a success; nullopt when no
// child could take the command (errors tell why). errorText is what the child wrote to standard
// error meanwhile, or else what happened when it gave no whole reply.
std::optional<bool> FileList::exchange(const QString& command, const QString& fileName,
                                       QString& errorText) {
    if (!session_.isOpen() && openList(fileName) != 0) {
        errors << QObject::tr("Error while starting database initialization");
        return std::nullopt;
    }
    ToolSession& tool = session_.tool();
    if (!tool.running()) {
        errors << QObject::tr("Internal error. Restart application");
        return std::nullopt;
    }
    const ToolSession::Reply reply = session_.exchange(command);
    errors.clear();
    errorText = tool.unreadErrorText();
    if (reply.outcome != ToolSession::Outcome::Answered) {
        if (errorText.isEmpty())
            errorText = tool.describe(reply.outcome);
        return false;
    }
    return tool.isSuccess(reply.text);
}

void FileList::addFile(const QString& localPath, const QString& fileName) {
    QString command = QStringLiteral("+%1\n").arg(localPath);
    command.replace('/', '\\');
    QString errorText;
    const std::optional<bool> success = exchange(command, fileName, errorText);
    if (!success)
        return;
    // A warning of the child fails the add whatever the reply says.
    if (!errorText.isEmpty())
        errors << errorText;
    else if (!*success)
        errors << QString();
}

void FileList::removeRecord(quint32 number, const QString& fileName) {
    QString errorText;
    const std::optional<bool> success =
        exchange(QStringLiteral("-%1\n").arg(number), fileName, errorText);
    if (success && !*success)
        errors << errorText;
}

void FileList::load(const QString& fileName) {
    charsets.clear();
    close();
    clear();
    QMap<QString, VolumeInfo> mounted;
    for (const VolumeInfo& volume : volumes())
        if (fsKindOfMounted(volume.fsName) >= 0)
            mounted.insert(volume.serial.toUpper(), volume);
    if (openList(fileName) != 0) {
        errors << QObject::tr("Error while starting database initialization");
        return;
    }
    if (progress)
        progress(0, 0);
    const std::optional<QByteArray> dump = session_.dump(errors);
    if (dump)
        parseDump(session_.tool().decode(*dump), mounted);
}

void FileList::parseDump(const QString& dump, const QMap<QString, VolumeInfo>& mounted) {
    // Blocks end in a CR LF blank line: they part at the LF and CR in its middle. Blocks and
    // lines are viewed inside the dump: only a line at a time is copied, not the whole dump twice.
    const QVector<QStringRef> blocks = dump.splitRef(QStringLiteral("\n\r"));
    if (blocks.size() < 2) {
        errors << QObject::tr("Invalid output");
        return;
    }
    QMap<quint32, VolumeLine> volumeLines;
    for (const QStringRef& line : blocks[0].split('\n')) {
        const QStringList fields = splitAtCsvSeparators(line.toString());
        if (fields.size() < 6)
            continue;
        VolumeLine volume;
        volume.serial = fields[3].toUpper();
        volume.type = fields[1].toUpper();
        const auto here = mounted.constFind(volume.serial);
        if (here != mounted.constEnd()) {
            volume.mounted = true;
            volume.device = here->device;
            volume.mountedKind = fsKindOfMounted(here->fsName);
        }
        volumeLines[fields[0].toUInt()] = volume;
        charsets[fields[3]] = fields[2];
    }
    const QVector<QStringRef> fileLines = blocks[1].split('\n');
    ProgressSteps steps(progress, fileLines.size());
    for (const QStringRef& line : fileLines) {
        const QStringList fields = splitAtCsvSeparators(line.toString());
        if (fields.size() < 3)
            continue;
        steps.advance();
        bool numbered = false;
        const quint32 volume = fields[1].toUInt(&numbered);
        if (!numbered)
            continue;
        addRecord(volumeLines.value(volume), dumpPath(fields[2]), fields[0].toUInt());
    }
}

void FileList::addRecord(const VolumeLine& volume, const QString& path, quint32 number) {
    if (volume.mounted) {
        // A list built from folder listings holds its files in key order: the end is then the
        // place of each new key, which the map checks with one comparison before it searches.
        records.insert(records.constEnd(), RecordKey(volume.device, path),
                       {number, 0, volume.mountedKind});
        return;
    }
    const RecordKey key(volume.serial, path);
    const int kind = fsKindOfType(volume.type);
    auto existing = unmountedRecords.find(key);
    if (existing == unmountedRecords.end())
        unmountedRecords.insert(key, {number, 0, kind < 0 ? int(FsFat) : kind});
    else {
        existing->number = number;
        if (kind >= 0)
            existing->fsKind = kind;
    }
}

// A one-shot run of icfiles; a child that does not start, or ends or hangs without a word, leaves
// an error that says so.
ToolRun FileList::runOnce(const QStringList& arguments) {
    const ToolPolicy& policy = session_.policy().tool;
    const ToolRun run = runToolOnce(policy.tool, arguments, policy.waitLimit, policy.waitLimit);
    if (!run.started)
        errors << QObject::tr("Unable to start");
    else if (!run.errorText.isEmpty())
        errors << run.errorText;
    else if (!run.ended)
        errors << session_.tool().describe(ToolSession::Outcome::Silent);
    return run;
}

// Only icfiles' own word that it stored the location counts: an empty standard error may also
// mean that it never got as far as the card.
void FileList::setLocationInDevice(const QString& fileName) {
    const int before = errors.size();
    const ToolRun run = runOnce({"-s", fileName});
    if (errors.size() != before)
        return;
    if (run.output.isEmpty())
        errors << session_.tool().describe(ToolSession::Outcome::Ended);
    else if (!run.exitedWithZero || !locationSavedReplies.contains(run.output.trimmed()))
        errors << run.output.trimmed();
}

QString FileList::locationInDevice() {
    const int before = errors.size();
    const ToolRun run = runOnce({"-g"});
    if (errors.size() == before && run.output.isEmpty())
        errors << session_.tool().describe(ToolSession::Outcome::Ended);
    return run.output.trimmed();
}

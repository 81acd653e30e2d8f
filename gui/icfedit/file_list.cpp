#include "file_list.h"

#include "dump_end.h"
#include "host_file.h"
#include "split_csv_line.h"
#include "tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QTextCodec>

#include <windows.h>

namespace {

// Counts the steps of a progress bar. Each new value repaints the bar at once, so the count
// reaches the bar in batches and when the counting ends; no event is handled in between, so
// the bar shows nothing else than it would step by step.
class ProgressSteps {
public:
    explicit ProgressSteps(QProgressBar* bar) : bar_(bar), value_(bar ? bar->value() : 0) {}
    ~ProgressSteps() { show(); }
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    void advance() {
        if (++value_ % 1024 == 0)
            show();
    }

private:
    void show() {
        if (bar_)
            bar_->setValue(value_);
    }

    QProgressBar* bar_;
    int value_;
};

const QString successWord = QStringLiteral("success");
const QString russianSuccessWord = QStringLiteral("успех");
// What icfiles prints when it stored a list location, in English and in its Russian catalogue.
const QStringList locationSavedReplies = {
    QStringLiteral("File location saved in device."),
    QStringLiteral("Расположение файла сохранено в устройстве.")};

QByteArray cutAtNul(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

bool isSuccess(const QString& reply) {
    const QString lower = reply.toLower();
    return lower.startsWith(successWord) || lower.startsWith(russianSuccessWord);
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

QTextCodec* childCodec() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    const bool beforeVista = GetVersionExA(&version) && version.dwMajorVersion < 6;
    return QTextCodec::codecForName(beforeVista ? "IBM866" : "windows-1251");
}

// Paths inside a dump: the line's CR goes, and so do the quotes around a quoted path (doubled
// quotes inside stay as they are).
QString dumpPath(const QString& field) {
    QString path = field.left(field.size() - 1);
    if (path.size() >= 2 && path.startsWith('"') && path.endsWith('"'))
        path = path.mid(1, path.size() - 2);
    return path;
}

} // namespace

FileList::FileList()
    : errorFile_(QDir::tempPath() + QLatin1String("/icfedit-errors-XXXXXX")),
      decoder_(childCodec()), commandCodec_(QTextCodec::codecForName("IBM866")) {
    duplicatedSerials = hasDuplicatedSerials(volumes());
}

FileList::~FileList() {
    close();
}

QList<VolumeInfo> FileList::volumes() {
    return mountedVolumes();
}

QString FileList::decode(const QByteArray& bytes) const {
    return decoder_->toUnicode(cutAtNul(bytes));
}

QByteArray FileList::readOutput() {
    return cutAtNul(process_->readAllStandardOutput());
}

QString FileList::unreadErrorText() {
    QFile file(errorFile_.fileName());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(errorReadPosition_))
        return QString();
    const QByteArray text = file.readAll();
    errorReadPosition_ += text.size();
    return decode(text);
}

// After a load, what the child said about the dump is old news: a later add must not fail on it.
void FileList::skipErrorText() {
    errorReadPosition_ = QFileInfo(errorFile_.fileName()).size();
}

void FileList::discardChild() {
    if (!process_)
        return;
    process_->kill();
    process_->waitForFinished(waitLimit_);
    process_.reset();
}

int FileList::openList(const QString& fileName) {
    QFile list(hostFile(fileName));
    if (list.exists()) {
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
            errors << QObject::tr("Error read file");
            return -1;
        }
        const QByteArray header = list.read(8);
        if (header.size() < 8) {
            errors << QObject::tr("Error read file");
            return -1;
        }
        if (QString::fromLatin1(cutAtNul(header)).toLower() != QLatin1String("filetsil")) {
            errors << QObject::tr("Invalid file format");
            return -1;
        }
    }
    close();
    return startListChild(fileName) ? 0 : -1;
}

bool FileList::startListChild(const QString& fileName) {
    if (!errorFile_.isOpen() && !errorFile_.open()) {
        errors << QObject::tr("Unable to start");
        return false;
    }
    errorReadPosition_ = 0;
    process_ = std::make_unique<QProcess>();
    QString listName = fileName;
    listName.replace('/', '\\');
    startTool(*process_, QStringLiteral("icfiles"), {"-f", listName, "-"}, errorFile_.fileName());
    if (!process_->waitForStarted(waitLimit_)) {
        errors << QObject::tr("Unable to start");
        discardChild();
        return false;
    }
    process_->waitForReadyRead(0);
    const QString early = decode(readOutput());
    if (!early.isEmpty()) {
        errors << early;
        discardChild();
        return false;
    }
    return true;
}

void FileList::close() {
    charsets.clear();
    errors.clear();
    records.clear();
    if (!process_)
        return;
    process_->write("q\n");
    if (!process_->waitForFinished(waitLimit_))
        discardChild();
    process_.reset();
}

bool FileList::finish() {
    if (!process_) {
        close();
        return true;
    }
    process_->write("q\n");
    const bool ended =
        process_->waitForFinished(waitLimit_) && process_->exitStatus() == QProcess::NormalExit;
    const int exitCode = ended ? process_->exitCode() : -1;
    discardChild();
    const QString errorText = unreadErrorText();
    close();
    if (!errorText.isEmpty())
        errors << errorText;
    else if (exitCode != 0)
        errors << QObject::tr("icfiles ended with code %1").arg(exitCode);
    return errors.isEmpty();
}

void FileList::abandon() {
    discardChild();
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

// Writes one command and reads its reply up to the reply's line end: a reply judged on a part
// of it could miss the word that decides. Whether the reply is a success; nullopt when no child
// could take the command (errors tell why). errorText is what the child wrote to standard error
// meanwhile.
std::optional<bool> FileList::exchange(const QString& command, const QString& fileName,
                                       QString& errorText) {
    if (!process_ && openList(fileName) != 0) {
        errors << QObject::tr("Error while starting database initialization");
        return std::nullopt;
    }
    if (process_->state() != QProcess::Running) {
        errors << QObject::tr("Internal error. Restart application");
        return std::nullopt;
    }
    process_->write(commandCodec_->fromUnicode(command));
    QByteArray reply;
    const QDeadlineTimer deadline(waitLimit_);
    while (!reply.contains('\n') && process_->waitForReadyRead(int(deadline.remainingTime())))
        reply += readOutput();
    errors.clear();
    errorText = unreadErrorText();
    return isSuccess(decode(reply));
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
    if (progressBar) {
        progressBar->show();
        progressBar->reset();
    }
    process_->write("#\n");
    QByteArray dump;
    if (readDump(dump)) {
        parseDump(decode(dump), mounted);
        skipErrorText();
    }
    if (progressBar)
        progressBar->hide();
}

// Reads the dump up to the empty line that ends its second block. When the child falls silent
// first, the child is ended and one error tells what it said, the dump read so far included.
bool FileList::readDump(QByteArray& dump) {
    DumpEnd end;
    while (!end.reached(dump)) {
        if (!process_->waitForReadyRead(waitLimit_)) {
            const QString errorText = unreadErrorText();
            const QString output = decode(dump + readOutput());
            errors << errorText + output;
            discardChild();
            return false;
        }
        dump += readOutput();
    }
    return true;
}

void FileList::parseDump(const QString& dump, const QMap<QString, VolumeInfo>& mounted) {
    // Blocks end in a CR LF blank line: they part at the LF and CR in its middle.
    const QStringList blocks = dump.split(QStringLiteral("\n\r"));
    if (blocks.size() < 2) {
        errors << QObject::tr("Invalid output");
        return;
    }
    QMap<quint32, VolumeLine> volumeLines;
    for (const QString& line : blocks[0].split('\n')) {
        const QStringList fields = splitAtCsvSeparators(line);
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
    const QStringList fileLines = blocks[1].split('\n');
    if (progressBar)
        progressBar->setMaximum(fileLines.size());
    ProgressSteps progress(progressBar);
    for (const QString& line : fileLines) {
        const QStringList fields = splitAtCsvSeparators(line);
        if (fields.size() < 3)
            continue;
        progress.advance();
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

FileList::OneShotRun FileList::runOnce(const QStringList& arguments) {
    OneShotRun run;
    QProcess child;
    startTool(child, QStringLiteral("icfiles"), arguments);
    if (!child.waitForStarted(waitLimit_)) {
        errors << QObject::tr("Unable to start");
        child.kill();
        child.waitForFinished(waitLimit_);
        return run;
    }
    run.started = true;
    child.closeWriteChannel();
    child.waitForReadyRead(waitLimit_);
    if (!child.waitForFinished(waitLimit_)) {
        child.kill();
        child.waitForFinished(waitLimit_);
    }
    run.finishedWithZero = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    run.output = decode(child.readAllStandardOutput());
    run.errorText = decode(child.readAllStandardError());
    if (!run.errorText.isEmpty())
        errors << run.errorText;
    return run;
}

// Only icfiles' own word that it stored the location counts: an empty standard error may also
// mean that it never got as far as the card.
void FileList::setLocationInDevice(const QString& fileName) {
    const OneShotRun run = runOnce({"-s", fileName});
    if (!run.started || !run.errorText.isEmpty())
        return;
    if (!run.finishedWithZero || !locationSavedReplies.contains(run.output.trimmed()))
        errors << run.output.trimmed();
}

QString FileList::locationInDevice() {
    return runOnce({"-g"}).output.trimmed();
}

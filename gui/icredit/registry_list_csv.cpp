/*
 * Converts record paths (place, U+0000, key, and for a value U+0000 and the value name) to and
 * from lines of a semicolon-separated file in the ANSI code page, which starts with a fixed header
 * line. The place HKEY_CURRENT_USER is written as the current user's hive file path and turned
 * back into that root on import, so the file names a hive that another PC can find. Export and
 * import tell the administrator the outcome in dialogs; import only returns the rows, and a caller
 * turns them into record paths with recordPath.
 */
#include "registry_list_csv.h"

#include "ansi_text.h"
#include "dialogs.h"
#include "host_file.h"
#include "missing_entries.h"
#include "split_csv_line.h"

#include <QFile>
#include <QSaveFile>

namespace RegistryListCsv {

namespace {

const QChar nul(0);
const QString currentUser = QStringLiteral("HKEY_CURRENT_USER");

QString toolTitle() {
    return QObject::tr("ZURUZ IC management tool for registry");
}

} // namespace

// Import compares its first line, with any carriage return removed, to this text byte for byte, so
// the case must match.
const char header[] = "Place;Registry key;Registry value";

QStringList exportEntries(const QStringList& addedPaths, const QMultiMap<QString, long>& records,
                          const QStringList& removedPaths) {
    // Record keys come once per record, and removeAll drops every copy of a removed path, even one
    // that was also added. For example, added [a], record keys [a, b, b] and removed [b] give [a],
    // because removeDuplicates keeps the first occurrence.
    QStringList entries = addedPaths + records.keys();
    for (const QString& removed : removedPaths)
        entries.removeAll(removed);
    entries.removeDuplicates();
    return entries;
}

QString currentUserHive(const QString& systemDirectory, const QString& homePath) {
    // For example, "C:\Windows\System32" and "\Users\admin" give "C:\Users\admin\ntuser.dat". The
    // leading backslash is dropped because the root already ends with one.
    const QString home = homePath.startsWith(QLatin1Char('\\')) ? homePath.mid(1) : homePath;
    return systemDirectory.left(3) + home + QLatin1String("\\ntuser.dat");
}

QString line(const QString& recordPath, const QString& currentUserHive) {
    const QStringList parts = recordPath.split(nul);
    // An empty result marks a path that is not a record path, and exportFile writes no line for
    // it. A key path has two pieces, so its value field is empty.
    if (parts.size() != 2 && parts.size() != 3)
        return QString();
    const QString place =
        parts[0].compare(currentUser, Qt::CaseInsensitive) == 0 ? currentUserHive : parts[0];
    return csvField(place) + QLatin1Char(';') + csvField(parts[1]) + QLatin1Char(';') +
           csvField(parts.value(2));
}

QString recordPath(const Row& row, const QString& currentUserHive) {
    // A place that matches the current user's hive, in any case, becomes HKEY_CURRENT_USER again.
    // A value of blanks alone gives a key path of two pieces.
    const QString place =
        row.place.compare(currentUserHive, Qt::CaseInsensitive) == 0 ? currentUser : row.place;
    QString path = place + nul + row.key;
    if (!row.value.trimmed().isEmpty())
        path += nul + row.value;
    return path;
}

QString missingText(const Row& row) {
    // For a key row, the text ends in a backslash.
    return row.place + QLatin1Char('\\') + row.key + QLatin1Char('\\') + row.value;
}

bool exportFile(QWidget* parent, const QString& fileName, const QStringList& entries,
                const QString& currentUserHive) {
    PcFile<QSaveFile> file(fileName);
    // The whole text is built before the file is opened, with CRLF line ends and the header first
    // even when there are no entries.
    QByteArray text = QByteArray(header) + "\r\n";
    for (const QString& entry : entries) {
        const QString written = line(entry, currentUserHive);
        if (!written.isEmpty())
            text += toAnsi(written) + "\r\n";
    }
    // The flush is checked by itself: the save file's commit takes no notice of a write that
    // fails while it empties its buffer, and would put a cut file in place of the old one.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
        dialogs::critical(parent, toolTitle(), QObject::tr("Error: can't write to file."));
        return false;
    }
    if (!file.commit()) {
        dialogs::critical(parent, toolTitle(),
                          QObject::tr("Error: unable to overwrite '%1'.").arg(fileName));
        return false;
    }
    dialogs::information(parent, toolTitle(), QObject::tr("Operation completed successfully."));
    return true;
}

std::optional<QList<Row>> importFile(QWidget* parent, const QString& fileName) {
    PcFile<QFile> file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs::critical(parent, QString(), QObject::tr("Error: can't read to file."));
        return std::nullopt;
    }
    QList<Row> rows;
    const QByteArray content = file.readAll();
    // An empty file gives no rows and is not checked for the header.
    if (content.isEmpty())
        return rows;
    // Splitting on LF and then removing a trailing CR reads both LF and CRLF files. Lines that do
    // not give exactly three fields are passed over without a word.
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& bytes : lines)
        if (bytes.endsWith('\r'))
            bytes.chop(1);
    if (lines.first() != header) {
        dialogs::critical(parent, toolTitle(), QObject::tr("Error: invalid file format."));
        return std::nullopt;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = splitCsvLine(fromAnsi(lines[i]));
        if (fields.size() == 3)
            rows << Row{fields[0], fields[1], fields[2]};
    }
    return rows;
}

void showImportResult(QWidget* parent, const QStringList& missing) {
    // The success message shows only when no row is missing.
    if (missing.isEmpty()) {
        dialogs::information(parent, toolTitle(), QObject::tr("Operation completed successfully."));
        return;
    }
    // Nothing of these rows enters the list, so the tail that says they will leave it is hidden.
    showMissingEntries(parent, missing, false);
}

} // namespace RegistryListCsv

/*
 * Converts the file list to and from its CSV file. exportPaths chooses the paths, line formats
 * each one, and write keeps only the files that exist and commits the result through QSaveFile.
 * read checks the header line case-insensitively and maps each later non-empty line through
 * importedPath.
 */
#include "file_list_csv.h"

#include "ansi_text.h"
#include "host_file.h"
#include "path_tests.h"
#include "shown_path.h"
#include "split_csv_line.h"

#include <QFile>
#include <QSaveFile>

namespace FileListCsv {

const char header[] = "ZURUZ Files";

QStringList exportPaths(const QStringList& pendingAdd, const QStringList& pendingRemove,
                        const QStringList& listedPaths) {
    QStringList paths;
    // Suppose additions are ["C:\b"], listed paths are ["C:\a","C:\b"] and nothing is pending
    // removal. The result is ["C:\a","C:\b"]: the duplicate drops out after sorting.
    for (const QString& path : pendingAdd + listedPaths) {
        if (!pendingRemove.contains(path))
            paths.append(path);
    }
    paths.sort();
    paths.removeDuplicates();
    return paths;
}

QString line(const QString& path) {
    return shownPath(csvField(path));
}

QString importedPath(const QString& line) {
    const QString field = splitCsvLine(line).value(0);
    // Only the backslashes right after the three-character drive prefix collapse.
    // "D:\\\logs\a.txt" becomes "D:\logs\a.txt", and later backslashes stay as they are.
    QString rest = field.mid(3);
    while (rest.startsWith('\\'))
        rest.remove(0, 1);
    return field.left(3) + '\\' + rest;
}

WriteResult write(const QString& fileName, const QStringList& paths, QStringList* missing) {
    PcFile<QSaveFile> file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::CannotOpen;
    QByteArray text = QByteArray(header) + "\r\n";
    for (const QString& path : paths) {
        // A leading backslash is ignored for the existence test and the missing report, but the
        // written line keeps it.
        const QString testPath = path.startsWith('\\') ? path.mid(1) : path;
        if (pathExists(testPath))
            text += toAnsi(line(path)) + "\r\n";
        else
            missing->append(shownPath(testPath));
    }
    // A short write also gives CannotOpen. The save file is not committed then, so fileName keeps
    // its old content.
    if (file.write(text) != text.size())
        return WriteResult::CannotOpen;
    return file.commit() ? WriteResult::Written : WriteResult::CannotReplace;
}

ReadResult read(const QString& fileName, QStringList* paths) {
    PcFile<QFile> file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::CannotOpen;
    const QByteArray content = file.readAll();
    // An empty file reads as no paths, with no header check.
    if (content.isEmpty())
        return ReadResult::Read;
    const QList<QByteArray> lines = content.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines.at(i);
        // The split at LF plus the chopped CR accept both CRLF and LF line ends.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (i == 0) {
            if (fromAnsi(bytes).toLower() != QString(header).toLower())
                return ReadResult::InvalidFormat;
            continue;
        }
        if (!bytes.isEmpty())
            paths->append(importedPath(fromAnsi(bytes)));
    }
    return ReadResult::Read;
}

} // namespace FileListCsv

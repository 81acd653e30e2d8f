// FileListCsv: the file list as a semicolon-separated text file in the ANSI code page, the line
// "ZURUZ Files" first and then one local file path a line (single backslashes).
#ifndef ICFEDIT_FILE_LIST_CSV_H
#define ICFEDIT_FILE_LIST_CSV_H

#include <QString>
#include <QStringList>

namespace FileListCsv {

extern const char header[];

// The paths an export writes: the pending additions and the listed files, without those pending
// removal, sorted and each once.
QStringList exportPaths(const QStringList& pendingAdd, const QStringList& pendingRemove,
                        const QStringList& listedPaths);

// The line that stands for one path: quoted when it holds '"' or ';', backslash pairs collapsed.
QString line(const QString& path);

// The local path form (C:\\dir\name) of the first field of an imported line.
QString importedPath(const QString& line);

enum class WriteResult { Written, CannotOpen, CannotReplace };

// Writes the paths whose files exist into a new file that then replaces `fileName`; the paths
// whose files are missing go to `missing`.
WriteResult write(const QString& fileName, const QStringList& paths, QStringList* missing);

enum class ReadResult { Read, CannotOpen, InvalidFormat };

// Reads the local paths of a file's lines; empty lines are skipped.
ReadResult read(const QString& fileName, QStringList* paths);

} // namespace FileListCsv

#endif

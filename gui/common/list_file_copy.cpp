/*
 * Compares two PC paths as host files and copies a list file for "Save as". The target is removed
 * first because QFile::copy does not overwrite an existing file.
 */
#include "list_file_copy.h"

#include "host_file.h"

#include <QFile>
#include <QFileInfo>

bool sameFile(const QString& first, const QString& second) {
    const QString firstHost = PcFile<QFileInfo>(first).absoluteFilePath();
    const QString secondHost = PcFile<QFileInfo>(second).absoluteFilePath();
    const QString firstCanonical = QFileInfo(firstHost).canonicalFilePath();
    const QString secondCanonical = QFileInfo(secondHost).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a missing file falls back to
    // comparing absolute host paths without regard to case.
    if (!firstCanonical.isEmpty() && !secondCanonical.isEmpty())
        return firstCanonical == secondCanonical;
    return firstHost.compare(secondHost, Qt::CaseInsensitive) == 0;
}

ListFileCopy copyListFile(const QString& source, const QString& target) {
    // This check must come before the removal below; otherwise saving under the open list's own
    // name would delete it.
    if (!source.isEmpty() && sameFile(source, target))
        return ListFileCopy::Done;
    PcFile<QFile> targetFile(target);
    if (targetFile.exists() && !targetFile.remove())
        return ListFileCopy::CannotOverwrite;
    PcFile<QFile> sourceFile(source);
    if (source.isEmpty() || !sourceFile.exists())
        return ListFileCopy::Done;
    return sourceFile.copy(targetFile.fileName()) ? ListFileCopy::Done : ListFileCopy::CannotCopy;
}

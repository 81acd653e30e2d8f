#include "list_file_copy.h"

#include "host_file.h"

#include <QFile>
#include <QFileInfo>

bool sameFile(const QString& first, const QString& second) {
    const QString firstHost = QFileInfo(hostFile(first)).absoluteFilePath();
    const QString secondHost = QFileInfo(hostFile(second)).absoluteFilePath();
    const QString firstCanonical = QFileInfo(firstHost).canonicalFilePath();
    const QString secondCanonical = QFileInfo(secondHost).canonicalFilePath();
    if (!firstCanonical.isEmpty() && !secondCanonical.isEmpty())
        return firstCanonical == secondCanonical;
    return firstHost.compare(secondHost, Qt::CaseInsensitive) == 0;
}

ListFileCopy copyListFile(const QString& source, const QString& target) {
    if (!source.isEmpty() && sameFile(source, target))
        return ListFileCopy::Done;
    const QString targetHost = hostFile(target);
    if (QFileInfo::exists(targetHost) && !QFile::remove(targetHost))
        return ListFileCopy::CannotOverwrite;
    if (source.isEmpty() || !QFileInfo::exists(hostFile(source)))
        return ListFileCopy::Done;
    return QFile::copy(hostFile(source), targetHost) ? ListFileCopy::Done
                                                     : ListFileCopy::CannotCopy;
}

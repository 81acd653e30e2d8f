/*
 * Reads the first 8 bytes of a PC list file and sorts the file into one of the ListHeader cases.
 */
#include "list_header.h"

#include "console_text.h"
#include "host_file.h"

#include <QFile>

ListHeader listHeader(const QString& fileName, const QString& header) {
    PcFile<QFile> list(fileName);
    if (!list.exists())
        return ListHeader::Missing;
    if (!list.open(QIODevice::ReadOnly))
        return ListHeader::Unreadable;
    const QByteArray bytes = list.read(8);
    if (bytes.size() < 8)
        return ListHeader::Unreadable;
    // Both sides are lowered, so a file that begins with "FILETSIL" fits the header "filetsil".
    return QString::fromLatin1(cutAtNul(bytes)).toLower() == header.toLower() ? ListHeader::Fits
                                                                              : ListHeader::Other;
}

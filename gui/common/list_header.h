// The first 8 bytes of a list file, by which the list editors know a list before a tool opens it.
#ifndef LIST_HEADER_H
#define LIST_HEADER_H

#include <QString>

enum class ListHeader {
    // The file does not exist: a tool starts an empty list under its name.
    Missing,
    // The file begins with the header (any letter case).
    Fits,
    // The file cannot be opened or holds fewer than 8 bytes.
    Unreadable,
    // The file begins with something else.
    Other,
};

// How the list file at a Windows path begins, compared with an 8-letter header such as
// "filetsil"; the 8 bytes are taken as a C string.
ListHeader listHeader(const QString& fileName, const QString& header);

#endif

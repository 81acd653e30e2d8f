// "Save as" of the list editors: the open list file copied to the chosen name before the tool
// writes the pending changes there.
#ifndef LIST_FILE_COPY_H
#define LIST_FILE_COPY_H

#include <QString>

// Whether two Windows paths lead to one file: separators and letter case aside, links followed.
bool sameFile(const QString& first, const QString& second);

enum class ListFileCopy {
    Done,
    // The chosen file exists and cannot be removed.
    CannotOverwrite,
    // The open list exists and cannot be copied.
    CannotCopy,
};

// Makes target a copy of source. The open list itself is never removed (names that lead to one
// file need no copy); an empty or missing source leaves no target file, for a new list.
ListFileCopy copyListFile(const QString& source, const QString& target);

#endif

// The files a test finds left in a folder after a program ran.
#ifndef FILES_UNDER_H
#define FILES_UNDER_H

#include <QDirIterator>
#include <QStringList>

// Every file below folder, hidden ones too, at any depth; none when the folder is missing.
inline QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

#endif

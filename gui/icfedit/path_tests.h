// Whether a Windows path names something, asked of the Win32 attributes as the editor's other
// file-system probes are.
#ifndef ICFEDIT_PATH_TESTS_H
#define ICFEDIT_PATH_TESTS_H

#include <QString>
#include <QStringList>
#include <QVector>

bool pathExists(const QString& windowsPath);
bool isRegularFile(const QString& windowsPath);

// pathExists of each path, with file-system redirection switched off. The look-ups wait on the
// disk rather than on each other, so a long list is shared among threads; redirection is a
// setting of each thread, and each switches it off for itself.
QVector<bool> existWithoutRedirection(const QStringList& windowsPaths);

#endif

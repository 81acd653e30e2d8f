// Whether a Windows path names something, asked of the Win32 attributes as the editor's other
// file-system probes are.
#ifndef ICFEDIT_PATH_TESTS_H
#define ICFEDIT_PATH_TESTS_H

#include <QString>

bool pathExists(const QString& windowsPath);
bool isRegularFile(const QString& windowsPath);

#endif

#include "path_tests.h"

#include "ansi_text.h"

#include <windows.h>

bool pathExists(const QString& windowsPath) {
    return GetFileAttributesA(toAnsi(windowsPath).constData()) != INVALID_FILE_ATTRIBUTES;
}

bool isRegularFile(const QString& windowsPath) {
    const DWORD attributes = GetFileAttributesA(toAnsi(windowsPath).constData());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

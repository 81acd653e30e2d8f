/*
 * Tests paths by their Windows attributes after converting them to ANSI text: a path exists when
 * its attributes can be read.
 */
#include "path_tests.h"

#include "ansi_text.h"
#include "wow64_guard.h"

#include <QtConcurrent>

#include <windows.h>

bool pathExists(const QString& windowsPath) {
    return GetFileAttributesA(toAnsi(windowsPath).constData()) != INVALID_FILE_ATTRIBUTES;
}

bool isRegularFile(const QString& windowsPath) {
    const DWORD attributes = GetFileAttributesA(toAnsi(windowsPath).constData());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

QVector<bool> existWithoutRedirection(const QStringList& windowsPaths) {
    // Splits the paths into shares of 1024 that are tested in parallel, each under its own
    // redirection guard. For example, 2500 paths give shares starting at 0, 1024 and 2048, and the
    // last one ends at 2500.
    constexpr int share = 1024;
    QVector<int> firsts;
    for (int first = 0; first < windowsPaths.size(); first += share)
        firsts << first;
    QVector<bool> exists(windowsPaths.size());
    bool* answers = exists.data();
    QtConcurrent::blockingMap(firsts, [&](int first) {
        Wow64FsRedirectionGuard guard;
        const int end = qMin(first + share, windowsPaths.size());
        for (int i = first; i < end; ++i)
            answers[i] = pathExists(windowsPaths[i]);
    });
    return exists;
}

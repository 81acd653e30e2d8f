// Where a Windows path of the PC meets Qt's file classes. On Windows both functions return the
// path itself; here they map between the simulated PC's drives and their host folders.
#ifndef HOST_FILE_H
#define HOST_FILE_H

#include <QString>

// The host file that a Windows path names; a local path with a doubled backslash behind the
// mount point ("C:\\Windows\x.exe") names the same file as the single one.
QString hostFile(const QString& windowsPath);

// The Windows path of a host file on one of the PC's drives; empty when the file lies elsewhere.
QString windowsFile(const QString& hostPath);

// One of Qt's file classes (QFile, QSaveFile, QDir, QFileInfo) made on a Windows path of the PC,
// e.g. PcFile<QFile> list("C:\\lists\\a.fdb").
template <class QtFile> class PcFile : public QtFile {
public:
    explicit PcFile(const QString& windowsPath) : QtFile(hostFile(windowsPath)) {}
};

#endif

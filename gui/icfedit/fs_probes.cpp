// The file-system probes of the tree and the file pane: subdirectories of a directory, and the
// alternate data streams of a file or directory.
#include "FMain.h"

#include "ansi_text.h"

#include <windows.h>

#include <cstring>

namespace {

bool isSubdirectory(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0;
}

// The backup stream of an open file, read with BackupRead and skipped with BackupSeek.
class FileBackupStream : public BackupStreamSource {
public:
    explicit FileBackupStream(HANDLE file) : file(file) {}
    ~FileBackupStream() override {
        DWORD bytesRead = 0;
        BackupRead(file, nullptr, 0, &bytesRead, TRUE, TRUE, &context);
    }
    FileBackupStream(const FileBackupStream&) = delete;
    FileBackupStream& operator=(const FileBackupStream&) = delete;

    bool read(void* buffer, quint32 size, quint32* bytesRead) override {
        DWORD count = 0;
        const BOOL done =
            BackupRead(file, static_cast<LPBYTE>(buffer), size, &count, FALSE, TRUE, &context);
        *bytesRead = count;
        return done;
    }
    void skip(quint64 size) override {
        DWORD low = 0;
        DWORD high = 0;
        BackupSeek(file, static_cast<DWORD>(size), static_cast<DWORD>(size >> 32), &low, &high,
                   &context);
    }

private:
    HANDLE file;
    LPVOID context = nullptr;
};

} // namespace

bool FMain::hasSubdirectories(const QString& path) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(toAnsi(path + "\\*").constData(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do {
        found = isSubdirectory(entry);
    } while (!found && FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

StreamList FMain::ntfsStreams(const QString& path) {
    // Shared with every other opener, so that listing streams never stands in another program's
    // way.
    HANDLE file =
        CreateFileA(toAnsi(path).constData(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_POSIX_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return StreamList();
    StreamList streams;
    {
        FileBackupStream stream(file);
        streams = alternateStreams(stream);
    }
    CloseHandle(file);
    return streams;
}

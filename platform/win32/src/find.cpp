// FindFirstFileA / FindNextFileA / FindClose over a folder of the PC.
#include "handles.hpp"
#include "paths.hpp"
#include "win32_files.h"
#include "win32_text.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace win32 {
namespace {

// Every match is gathered when FindFirstFileA runs, and each later call hands out one. next is the
// index of the entry the following call returns. The handle table owns the search through its
// shared_ptr.
struct Search : Object {
    std::vector<WIN32_FIND_DATAA> found;
    size_t next = 0;
};

char fold(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// '*' matches any run of characters, '?' any one; letters match without regard to case. Only the
// last '*' is ever retried, so a pattern of many stars costs no more than the name's length times
// the pattern's.
bool matches(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || fold(*pattern) == fold(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // Only the last star is retried: it swallows one more character of the name. For
            // example, "*.TXT" against "a.b.txt" tries to resume at "a", then ".b.txt", then
            // "b.txt", then ".txt", and the last one matches because letters are folded.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty remainder, so "abc*" matches "abc".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::string to_ansi(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
    int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), size, nullptr, nullptr);
    // Drops the terminator that the -1 lengths count, along with anything after an embedded NUL.
    ansi.resize(std::strlen(ansi.c_str()));
    return ansi;
}

// Fails when the name cannot fit cFileName with its terminator, or when the host path cannot be
// stat'ed. Links are followed.
bool describe(const fs::path& host, const std::string& name, WIN32_FIND_DATAA& data) {
    struct stat st {};
    if (name.size() >= MAX_PATH || ::stat(host.c_str(), &st) != 0)
        return false;
    data = WIN32_FIND_DATAA{};
    data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    // The size is split into 32-bit halves. For example, 5 GiB (0x140000000) gives a high part of
    // 1 and a low part of 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    return true;
}

} // namespace
} // namespace win32

using namespace win32;

extern "C" HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    auto full = pattern ? full_path(pattern) : std::nullopt;
    // A trailing backslash leaves no name to search for, so it is reported as not found. A name
    // that cannot be made full is reported as invalid.
    if (!full || !data || full->back() == '\\') {
        SetLastError(full ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // The folder keeps its backslash: "C:\A\*.txt" gives "C:\A\" and "*.txt". With no backslash,
    // npos + 1 wraps to 0, so folder is empty and wanted is the whole path.
    const size_t cut = full->find_last_of('\\');
    const std::string folder = full->substr(0, cut + 1);
    const std::string wanted = full->substr(cut + 1);
    const fs::path host = to_host(folder);
    std::error_code error;
    if (host.empty() || !fs::is_directory(host, error)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<Search>();
    WIN32_FIND_DATAA entry;
    // Every folder but a drive's root lists itself and its parent first.
    if (folder.size() > 3)
        for (const char* dot : {".", ".."})
            if (matches(wanted.c_str(), dot) && describe(host, dot, entry))
                search->found.push_back(entry);
    // directory_iterator never yields "." or "..", which is why they are added above using the
    // folder's own stat. Entries come in the iterator's order, unsorted.
    for (const auto& item : fs::directory_iterator(host, error)) {
        const std::string name = to_ansi(item.path().filename().string());
        if (matches(wanted.c_str(), name.c_str()) && describe(item.path(), name, entry))
            search->found.push_back(entry);
    }
    if (search->found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search->found[search->next++];
    // The handle is registered only once the first entry has been copied out, and next already
    // points past it.
    return add_handle(search);
}

extern "C" BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    auto search = handle_of<Search>(find);
    if (!search)
        return FALSE;
    // Once every entry is used, each call keeps failing this way. The entries remain until
    // FindClose.
    if (search->next >= search->found.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->found[search->next++];
    return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE find) {
    // The type check keeps FindClose from closing a handle that is not a search.
    if (!handle_of<Search>(find))
        return FALSE;
    return remove_handle(find) ? TRUE : FALSE;
}

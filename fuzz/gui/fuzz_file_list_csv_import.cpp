// Files that the file list editor imports as a CSV list: arbitrary bytes behind the header line
// (or instead of it). A file either reads or is refused as of another format; every path read
// is a local path with a backslash behind its first three characters, and a local path that
// the export writes as a line comes back from that line unchanged.
#include "file_list_csv.h"

#include <win32_testing.hpp>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// A drive path whose parts are each named: the form an export writes and an import gives.
bool isPlainLocalPath(const QString& path) {
    return path.size() > 3 && path[0].isLetter() && path[1] == ':' && path[2] == '\\' &&
           path[3] != '\\' && !path.contains(QLatin1String("\\\\")) && !path.contains('\n') &&
           !path.contains('\r');
}

void checkPath(const QString& path) {
    if (path.size() < 1 || path[qMin(3, path.size() - 1)] != '\\')
        __builtin_trap();
    if (isPlainLocalPath(path) && FileListCsv::importedPath(FileListCsv::line(path)) != path)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static win32::TemporaryPc pc;
    if (size < 1)
        return 0;
    // The first byte chooses whether the file starts with the header line.
    std::string content;
    if (data[0] & 1)
        content = std::string(FileListCsv::header) + (data[0] & 2 ? "\r\n" : "\n");
    content.append(reinterpret_cast<const char*>(data + 1), size - 1);
    std::ofstream(pc.host('C', "import.csv"), std::ios::binary | std::ios::trunc) << content;
    QStringList paths;
    const FileListCsv::ReadResult result = FileListCsv::read("C:\\import.csv", &paths);
    if (result == FileListCsv::ReadResult::CannotOpen)
        __builtin_trap();
    for (const QString& path : paths)
        checkPath(path);
    return 0;
}

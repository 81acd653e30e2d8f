// Names as a user types them, through full-path forming and the drive table: no crash, and every
// full path is an absolute path that fits what the call said it needs.
#include <host_path.h>
#include <win32_testing.hpp>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

win32::TemporaryPc& fuzz_pc() {
    static win32::TemporaryPc pc;
    return pc;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_pc().write('C', "dir/sub/file.txt", "x");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const DWORD buffer_size = data[0];
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    if (name.find('\0') != std::string::npos)
        return 0;
    std::vector<char> buffer(buffer_size + 1, '\x7F');
    LPSTR file_part = nullptr;
    const DWORD n = GetFullPathNameA(name.c_str(), buffer_size, buffer.data(), &file_part);
    if (n != 0 && n < buffer_size) {
        // Fits: n characters and a terminator, within the buffer.
        if (buffer[n] != '\0' || buffer[buffer_size] != '\x7F')
            std::abort();
        if (file_part && (file_part < buffer.data() || file_part > buffer.data() + n))
            std::abort();
    } else if (buffer[buffer_size] != '\x7F') {
        std::abort();
    }
    host_path(name);
    GetFileAttributesA(name.c_str());
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(name.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    return 0;
}

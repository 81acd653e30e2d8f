// Arbitrary bytes through every code page and back: no crash, sizes agree with what was asked, and
// single-byte text comes back byte for byte.
#include <win32_testing.hpp>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

win32::TemporaryPc& fuzz_pc() {
    static win32::TemporaryPc pc;
    return pc;
}

const UINT code_pages[] = {866, 1251, 20866, CP_UTF8, CP_ACP, CP_OEMCP};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_pc();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // One byte picks both: 0x83 gives 131 % 6 = 5, the OEM code page, and its set bit 7 asks for
    // invalid characters to fail the conversion.
    const UINT cp = code_pages[data[0] % 6];
    const DWORD flags = data[0] & 0x80 ? MB_ERR_INVALID_CHARS : 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    const int needed = MultiByteToWideChar(cp, flags, text, length, nullptr, 0);
    // With at least one byte given, zero means failure, such as bytes rejected under
    // MB_ERR_INVALID_CHARS, so there is nothing to round-trip.
    if (needed == 0)
        return 0;
    std::vector<WCHAR> wide(static_cast<size_t>(needed));
    if (MultiByteToWideChar(cp, flags, text, length, wide.data(), needed) != needed)
        std::abort();
    // No default character is passed, so characters without a mapping take the code page's own
    // default.
    const int back = WideCharToMultiByte(cp, 0, wide.data(), needed, nullptr, 0, nullptr, nullptr);
    std::vector<char> again(static_cast<size_t>(back) + 1);
    if (WideCharToMultiByte(cp, 0, wide.data(), needed, again.data(), back, nullptr, nullptr) !=
        back)
        std::abort();
    // UTF-8 is left out of the byte comparison: ill-formed input decodes to replacement characters
    // that encode back as other bytes.
    if (cp != CP_UTF8 && (back != length || std::memcmp(again.data(), text, size - 1) != 0))
        std::abort();
    return 0;
}

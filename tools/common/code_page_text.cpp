/*
 * Converts narrow text between code pages by way of UTF-16, and decides once per process whether
 * CP866 text needs converting before it is shown. Every public conversion goes through convert(),
 * which builds the result in its own buffers and assigns out only as its last step, so a failure
 * leaves out untouched and out may be the same string as in.
 */
#include "code_page_text.h"

#include <windows.h>

#include <vector>

namespace {

// exact: a character the target code page lacks fails the conversion instead of becoming the
// default character.
bool convert(std::string& out, const std::string& in, UINT from, UINT to, bool exact = false) {
    // This call only measures; with -1 the count includes the terminating NUL, so 0 always means
    // failure, even for empty input.
    int wide_size = MultiByteToWideChar(from, 0, in.c_str(), -1, nullptr, 0);
    if (wide_size == 0)
        return false;
    std::vector<WCHAR> wide(static_cast<size_t>(wide_size));
    // Invalid input bytes are rejected only here, since the measuring call above ran without
    // MB_ERR_INVALID_CHARS.
    if (MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.c_str(), -1, wide.data(), wide_size) ==
        0)
        return false;
    int size = WideCharToMultiByte(to, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return false;
    std::vector<char> text(static_cast<size_t>(size));
    // defaulted is passed only in exact mode, so it stays FALSE otherwise and a character with no
    // form in the target quietly becomes the default character.
    BOOL defaulted = FALSE;
    if (WideCharToMultiByte(to, 0, wide.data(), -1, text.data(), size, nullptr,
                            exact ? &defaulted : nullptr) == 0 ||
        defaulted)
        return false;
    // The buffer ends in the converted NUL, so assigning from data() takes exactly the text before
    // it.
    out.assign(text.data());
    return true;
}

bool vista_computed = false;
bool vista_answer = false;

} // namespace

bool is_vista_or_later() {
    if (!vista_computed) {
        OSVERSIONINFOA info = {};
        info.dwOSVersionInfoSize = sizeof info;
        // Major version 6 is Vista, so anything above 5 counts; a failed GetVersionExA counts as
        // earlier.
        vista_answer = GetVersionExA(&info) && info.dwMajorVersion > 5;
        vista_computed = true;
    }
    return vista_answer;
}

bool cp866_to_ansi(std::string& out, const std::string& in) {
    if (!is_vista_or_later()) {
        out = in;
        return true;
    }
    return convert(out, in, 866, CP_ACP);
}

bool ansi_to_cp866(std::string& out, const std::string& in) {
    return convert(out, in, CP_ACP, 866);
}

bool ansi_to_cp866_exact(std::string& out, const std::string& in) {
    return convert(out, in, CP_ACP, 866, true);
}

bool oem_to_ansi(std::string& out, const std::string& in) {
    return convert(out, in, CP_OEMCP, CP_ACP);
}

std::string display_name(const std::string& ansi_name) {
    std::string cp866;
    if (!ansi_to_cp866(cp866, ansi_name))
        return std::string();
    std::string shown;
    cp866_to_ansi(shown, cp866);
    return shown;
}

/*
 * Converts text between code sets with iconv, so that test expectations come from a converter
 * other than the product's own. utf8, cp866 and cp1251 are fixed-direction wrappers over recode,
 * which throws on any failure.
 */
#include "code_set_text.hpp"

#include <iconv.h>

#include <stdexcept>
#include <vector>

std::string recode(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv_open");
    // Allows four output bytes per input byte plus four, so even an empty text gets a non-empty
    // buffer.
    std::vector<char> out(text.size() * 4 + 4);
    char* in_ptr = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    // The descriptor is closed before the result is checked, so a throw below does not leak it.
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    // iconv has moved out_ptr past the last byte it wrote, so this range holds exactly the
    // converted bytes.
    return std::string(out.data(), out_ptr);
}

std::string utf8(const std::string& cp866_text) {
    return recode("UTF-8", "CP866", cp866_text);
}

std::string cp866(const std::string& utf8_text) {
    return recode("CP866", "UTF-8", utf8_text);
}

std::string cp1251(const std::string& utf8_text) {
    return recode("CP1251", "UTF-8", utf8_text);
}

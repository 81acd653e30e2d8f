#include "record_builder.h"

#include <iconv.h>

#include <stdexcept>
#include <vector>

MainRecord main_record(uint16_t code, uint16_t session, std::initializer_list<uint8_t> params) {
    MainRecord record{};
    write_u16(record.data(), kMainLogCode, code);
    write_u16(record.data(), kMainLogSession, session);
    std::size_t at = kMainLogParams;
    for (uint8_t byte : params)
        record.at(at++) = byte;
    return record;
}

IntegrityRecord integrity_record(uint16_t code, uint16_t session, uint16_t object) {
    IntegrityRecord record{};
    write_u16(record.data(), kIntegrityLogSession, session);
    write_u16(record.data(), kIntegrityLogCode, code);
    write_u16(record.data(), kIntegrityLogObject, object);
    return record;
}

namespace {

std::string convert(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv_open");
    std::vector<char> out(text.size() * 4 + 4);
    char* in_ptr = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    return std::string(out.data(), out_ptr);
}

} // namespace

std::string utf8(const std::string& cp866_text) {
    return convert("UTF-8", "CP866", cp866_text);
}

std::string cp866(const std::string& utf8_text) {
    return convert("CP866", "UTF-8", utf8_text);
}

std::string cp1251(const std::string& utf8_text) {
    return convert("CP1251", "UTF-8", utf8_text);
}

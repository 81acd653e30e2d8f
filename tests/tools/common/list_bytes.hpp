// Byte images of list-file parts, built the way the on-disk form is described, for tests.
#pragma once

#include <cstdint>
#include <string>

inline std::string le_bytes(uint64_t value, unsigned size) {
    std::string bytes;
    for (unsigned i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string volume_bytes(uint8_t type, uint8_t codepage, uint64_t serial) {
    return le_bytes(type, 1) + le_bytes(codepage, 1) + le_bytes(serial, 8);
}

inline std::string volume_end_bytes() {
    return volume_bytes(250, 250, 0);
}

inline std::string file_bytes(uint8_t volume, const std::string& name, uint32_t tag = 0xBAADF00D) {
    return le_bytes(volume, 1) + le_bytes(name.size(), 2) + le_bytes(tag, 4) + name;
}

inline std::string file_end_bytes() {
    return file_bytes(0, "");
}

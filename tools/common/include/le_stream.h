// Little-endian integers in the binary list files. A short read leaves the stream failed.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

template <typename T> void write_le(std::ostream& out, T value) {
    char bytes[sizeof(T)];
    for (unsigned i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    out.write(bytes, sizeof bytes);
}

template <typename T> T read_le(std::istream& in) {
    unsigned char bytes[sizeof(T)] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    uint64_t value = 0;
    for (unsigned i = 0; i < sizeof(T); ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<T>(value);
}

/*
 * Describes each card profile by a constant table and builds the register contents a card of that
 * profile reports. Lookups walk the table by profile or by name, and sd_size_problem decides
 * whether a size can be encoded; make_csd relies on that check having passed. The CID and CSD are
 * assembled field by field with put, then seal adds the checksum over all other bits, so it must
 * run last.
 */
#include "sd_profiles.hpp"

#include <stdexcept>

namespace card_model {

namespace {

constexpr uint64_t mib = 1024 * 1024;

const SdProfileTraits all_profile_traits[] = {
    {SdProfile::sd_v1, "sd-v1", false, false, false, false, 0, 0x26, 0x00, 4, 0, 0x1234, 64 * mib,
     2048 * mib, 0x00000101, "TVSD1"},
    {SdProfile::sdsc, "sdsc", false, true, false, true, 2, 0x0E, 0x00, 2, 0, 0xB368, 64 * mib,
     2048 * mib, 0x00000202, "TVSDS"},
    {SdProfile::sdhc, "sdhc", false, true, true, true, 2, 0x0E, 0x00, 2, 0, 0xE624, 64 * mib,
     32768 * mib, 0x00000303, "TVSDH"},
    {SdProfile::sdsc_4g, "sdsc-4g", false, true, false, true, 2, 0x32, 0x01, 3, 11, 0x59B4,
     4096 * mib, 4096 * mib, 0x00000404, "TVS4G"},
    {SdProfile::mmc, "mmc", true, false, false, false, 0, 0x27, 0x01, 5, 0, 0x0001, 64 * mib,
     2048 * mib, 0x00000505, "TVMMC"},
};

// Sets bits hi..lo of the 128-bit register (bit 127 is the top bit of word 0).
void put(Register128& r, unsigned hi, unsigned lo, uint64_t value) {
    // Walks from lo upwards, taking the value's lowest bit at each step, so value bits above the
    // field's width are ignored. Bit 127 lands in word 0 under mask 1u << 31, and bit 8 in word 3
    // under 1u << 8.
    for (unsigned bit = lo; bit <= hi; ++bit, value >>= 1) {
        const unsigned word = 3 - bit / 32;
        const uint32_t mask = 1u << (bit % 32);
        r[word] = (value & 1) ? (r[word] | mask) : (r[word] & ~mask);
    }
}

// Bit-serial checksum over whole bytes, most significant bit first, kept in 7 bits; when the
// incoming bit differs from the register's top bit, the shifted register takes feedback into bits
// 3 and 0.
uint8_t crc7(const uint8_t* bytes, size_t size) {
    uint8_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((bytes[i] >> bit) & 1) != 0;
            const bool top = (crc & 0x40) != 0;
            crc = static_cast<uint8_t>((crc << 1) & 0x7F);
            if (in != top)
                crc ^= 0x09;
        }
    return crc;
}

// The CRC7 of bits 127:8 and the end bit.
void seal(Register128& r) {
    // Byte i is word i / 4 shifted right by 24, 16, 8 or 0, so the 15 bytes are bits 127:8 in
    // sending order; the checksum fills bits 7:1 and the end bit 0 is always 1.
    uint8_t bytes[15];
    for (size_t i = 0; i < 15; ++i)
        bytes[i] = static_cast<uint8_t>(r[i / 4] >> (24 - 8 * (i % 4)));
    put(r, 7, 0, static_cast<uint64_t>(crc7(bytes, sizeof(bytes)) << 1) | 1);
}

// Packs count characters big-endian with the first one highest: chars("TV", 2) is 'T' << 8 | 'V'.
uint64_t chars(const char* text, size_t count) {
    uint64_t v = 0;
    for (size_t i = 0; i < count; ++i)
        v = (v << 8) | static_cast<uint8_t>(text[i]);
    return v;
}

// READ_BL_LEN of a standard-capacity card: C_SIZE_MULT is 7, so a C_SIZE unit is 2^(9 + len).
std::optional<unsigned> read_bl_len(const SdProfileTraits& traits, uint64_t size) {
    // A profile with a fixed length tries only that length; otherwise lengths 9 to 11 are tried,
    // smallest first. For 2048 MiB, length 9 gives 8192 units, which is over 4096, and length 10
    // gives 4096, so 10 is chosen. A size that is not a multiple of any tried unit gets no length.
    const unsigned first = traits.fixed_read_bl_len ? traits.fixed_read_bl_len : 9;
    const unsigned last = traits.fixed_read_bl_len ? traits.fixed_read_bl_len : 11;
    for (unsigned len = first; len <= last; ++len) {
        const uint64_t unit = uint64_t{1} << (9 + len);
        if (size % unit == 0 && size / unit >= 1 && size / unit <= 4096)
            return len;
    }
    return std::nullopt;
}

} // namespace

// Linear search of the table; a profile without an entry throws invalid_argument.
const SdProfileTraits& sd_profile_traits(SdProfile profile) {
    for (const SdProfileTraits& s : all_profile_traits)
        if (s.profile == profile)
            return s;
    throw std::invalid_argument("unknown card profile");
}

const char* sd_profile_name(SdProfile profile) {
    return sd_profile_traits(profile).name;
}

std::optional<SdProfile> sd_profile_from_name(const std::string& name) {
    for (const SdProfileTraits& s : all_profile_traits)
        if (name == s.name)
            return s.profile;
    return std::nullopt;
}

uint64_t sd_default_size(SdProfile profile) {
    return sd_profile_traits(profile).default_size;
}

// An empty string means the size is acceptable. A zero size, or one over the profile's maximum,
// fails first whatever the capacity kind.
std::string sd_size_problem(SdProfile profile, uint64_t bytes) {
    const SdProfileTraits& traits = sd_profile_traits(profile);
    if (bytes == 0 || bytes > traits.max_size)
        return std::string("a card of profile ") + traits.name + " holds 1 to " +
               std::to_string(traits.max_size / mib) + " MiB";
    if (traits.high_capacity)
        return bytes % (512 * 1024) == 0 ? "" : "an SDHC card's size is a multiple of 512 KiB";
    return read_bl_len(traits, bytes)
               ? ""
               : std::string("the size of a card of profile ") + traits.name +
                     " is not a whole number of its capacity units";
}

Register128 make_cid(const SdProfileTraits& traits) {
    Register128 r{};
    if (traits.mmc) {
        put(r, 127, 120, 0x15);
        put(r, 111, 104, 0x54);
        // Five name characters shifted up a byte with a space appended fill the 48-bit field.
        put(r, 103, 56, chars(traits.product_name, 5) << 8 | ' ');
        put(r, 55, 48, 0x10);
        put(r, 47, 16, traits.product_serial);
        put(r, 15, 8, 0x3C); // March 2009
    } else {
        put(r, 127, 120, 0x1D);
        put(r, 119, 104, chars("TV", 2));
        put(r, 103, 64, chars(traits.product_name, 5));
        put(r, 63, 56, 0x10);
        put(r, 55, 24, traits.product_serial);
        put(r, 19, 8, 0x0A3); // March 2010
    }
    seal(r);
    return r;
}

Register128 make_csd(const SdProfileTraits& traits, uint64_t size) {
    Register128 r{};
    put(r, 119, 112, traits.taac);
    put(r, 111, 104, traits.nsac);
    put(r, 103, 96, traits.mmc ? 0x2A : 0x32); // 20 or 25 MHz
    put(r, 95, 84, 0x5B5);
    put(r, 46, 46, 1);
    put(r, 45, 39, 0x7F);
    put(r, 28, 26, traits.r2w_factor);
    if (traits.high_capacity) {
        put(r, 127, 126, 1);
        put(r, 83, 80, 9);
        // C_SIZE counts 512 KiB units minus one: 32768 MiB is 65536 units, so the field holds
        // 65535.
        put(r, 69, 48, size / (512 * 1024) - 1);
        put(r, 25, 22, 9);
    } else {
        // With a checked size this finds the same length that sd_size_problem found. For 64 MiB
        // with length 9 the unit is 256 KiB, so C_SIZE is 255.
        const unsigned len = read_bl_len(traits, size).value_or(9);
        put(r, 127, 126, traits.mmc ? 2 : 0);
        if (traits.mmc)
            put(r, 125, 122, 3);
        put(r, 83, 80, len);
        put(r, 79, 79, 1);
        put(r, 73, 62, size / (uint64_t{1} << (9 + len)) - 1);
        put(r, 61, 50, 0xDB6); // read and write currents
        put(r, 49, 47, 7);
        put(r, 25, 22, len);
    }
    seal(r);
    return r;
}

std::array<uint8_t, 8> make_scr(const SdProfileTraits& traits) {
    // Byte 0 is the profile's version, and byte 1 carries the security value in its high nibble;
    // the other six bytes are zero.
    const uint8_t security = traits.high_capacity ? 3 : traits.sd_version ? 2 : 0;
    return {traits.sd_version, static_cast<uint8_t>(security << 4 | 0x05), 0, 0, 0, 0, 0, 0};
}

std::array<uint8_t, 64> make_switch_status(const SdProfileTraits& traits, uint32_t argument,
                                           bool high_speed_now) {
    std::array<uint8_t, 64> s{};
    s[1] = 0x64; // 100 mA
    for (size_t group = 0; group < 5; ++group) {
        s[2 + 2 * group] = 0x80;
        s[3 + 2 * group] = 0x01;
    }
    s[12] = 0x80;
    // Only a high-speed card adds bit 1 to the group 1 support byte.
    s[13] = traits.high_speed ? 0x03 : 0x01;
    // Function chosen per group, group 6 first: 0xF keeps the current one; only group 1
    // function 1 (high speed) exists beside the defaults.
    uint8_t chosen[6];
    for (unsigned group = 0; group < 6; ++group) {
        // Each group asks with one nibble, group 1 in the lowest. An argument of 0x00FFFFF1 asks
        // for high speed in group 1 and keeps the rest, giving 1 there on a high-speed card and
        // 0xF (refused) otherwise, and 0 in every other group.
        const unsigned asked = (argument >> (4 * group)) & 0xF;
        const unsigned current = group == 0 && high_speed_now ? 1 : 0;
        unsigned result = 0xF;
        if (asked == 0xF)
            result = current;
        else if (asked == 0 || (group == 0 && asked == 1 && traits.high_speed))
            result = asked;
        chosen[5 - group] = static_cast<uint8_t>(result);
    }
    // chosen is filled backwards, so byte 14's high nibble is group 6 and byte 16's low nibble is
    // group 1.
    s[14] = static_cast<uint8_t>(chosen[0] << 4 | chosen[1]);
    s[15] = static_cast<uint8_t>(chosen[2] << 4 | chosen[3]);
    s[16] = static_cast<uint8_t>(chosen[4] << 4 | chosen[5]);
    s[17] = 0x01;
    return s;
}

SdClockLimits profile_clock_limits(const SdProfileTraits& traits) {
    SdClockLimits l;
    l.transfer_ns = traits.mmc ? 50 : 40;
    l.high_speed_ns = traits.high_speed ? 20 : l.transfer_ns;
    return l;
}

} // namespace card_model

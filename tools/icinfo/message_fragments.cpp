/*
 * Provides format_number and the PieceWriter that the log-message formatters chain together.
 * format_number finds the power of the base that width digits can hold, keeps value modulo it, and
 * takes digits from the highest position down. The numeric helpers of PieceWriter format into a
 * 16-byte stack buffer through format_number and then append the result like any other piece.
 * Every append goes through add, which keeps the buffer NUL-terminated after each piece and sets
 * cut_ once a piece is truncated.
 */
#include "message_fragments.h"

#include <cstring>
#include <string>

#include "card_records.h"

namespace {

// Digit characters indexed by digit value. The base is capped at 16, so every digit lands inside
// this table.
constexpr char kDigits[] = "0123456789ABCDEF";

// base to the power width, or 0 when that does not fit in 64 bits.
uint64_t checked_power(unsigned base, unsigned width) {
    // Multiplies width times and checks before each step that the product stays within 64 bits.
    // Base 10 with width 5 gives 100000, width 0 gives 1, and base 16 with width 16 gives 0
    // because 16^16 exceeds UINT64_MAX.
    uint64_t power = 1;
    for (unsigned i = 0; i < width; ++i) {
        if (power > UINT64_MAX / base)
            return 0;
        power *= base;
    }
    return power;
}

} // namespace

bool format_number(char* buffer, std::size_t size, uint32_t value, unsigned width, unsigned base,
                   bool pad) {
    if (!buffer || size == 0 || base < 2 || base > 16)
        return false;
    // Width 0 gives a power of 1, so the loop produces no digits and the result is "0".
    uint64_t power = checked_power(base, width);
    if (power == 0)
        return false;
    // Taking value modulo base^width drops the digits above width: 1234 with width 3 leaves 234.
    uint64_t rest = value % power;
    std::string digits;
    // Zeros are skipped without pad only until the first non-zero digit, so 5 with width 3 gives
    // "5", with pad "005", and 105 gives "105" either way.
    for (unsigned position = width; position > 0; --position) {
        power /= base;
        const uint64_t digit = rest / power;
        rest %= power;
        if (digit != 0 || !digits.empty() || pad)
            digits.push_back(kDigits[digit]);
    }
    if (digits.empty())
        digits = "0";
    // Written through PieceWriter, so a text longer than size - 1 is cut and still ends in a NUL.
    PieceWriter(buffer, size).add(digits);
    return true;
}

PieceWriter::PieceWriter(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {
    // A new writer already holds an empty string, so result() is 1 even when nothing is added.
    buffer_[0] = '\0';
}

PieceWriter& PieceWriter::add(std::string_view piece) {
    if (cut_)
        return *this;
    // The room keeps one byte for the NUL, so length_ never passes size_ - 1; size_ must be at
    // least 1.
    std::size_t room = size_ - 1 - length_;
    std::size_t copied = piece.size();
    // The first piece that does not fit is copied up to the room and sets cut_. Later pieces are
    // then ignored, so the text never resumes after a gap.
    if (copied > room) {
        copied = room;
        cut_ = true;
    }
    std::memcpy(buffer_ + length_, piece.data(), copied);
    length_ += copied;
    buffer_[length_] = '\0';
    return *this;
}

PieceWriter& PieceWriter::add_number(uint32_t value, unsigned width, unsigned base, bool pad) {
    char digits[16];
    format_number(digits, sizeof digits, value, width, base, pad);
    return add(digits);
}

PieceWriter& PieceWriter::number(uint32_t value, unsigned width) {
    return add_number(value, width, 10, false);
}

PieceWriter& PieceWriter::padded(uint32_t value, unsigned width) {
    return add_number(value, width, 10, true);
}

PieceWriter& PieceWriter::date_time(const uint8_t* record, std::size_t offset) {
    // Each field is zero-padded, so 9 hours and 5 minutes on 3 July 2021 print as "09:05
    // 03/07/2021".
    padded(record[offset + 1], 2).add(":").padded(record[offset], 2).add(" ");
    padded(record[offset + 2], 2).add("/").padded(record[offset + 3], 2).add("/");
    return padded(read_u16(record, offset + 4), 4);
}

PieceWriter& PieceWriter::hex8(const uint8_t* record, std::size_t offset) {
    // A dot goes only between bytes, and each byte is two hexadecimal digits with a leading zero.
    for (std::size_t i = 0; i < kAumIdSize; ++i) {
        if (i > 0)
            add(".");
        add_number(record[offset + i], 2, 16, true);
    }
    return *this;
}

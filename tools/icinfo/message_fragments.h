// The fragments from which the formatters build a message, and format_number beneath them.
#ifndef ICINFO_MESSAGE_FRAGMENTS_H
#define ICINFO_MESSAGE_FRAGMENTS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

// Writes value in base (2 to 16) with width digits at most: only the last width digits count.
// pad keeps leading zeros; without it they are left out and 0 gives "0". The text is cut to
// size (NUL included). false, and nothing written, for no buffer, size 0, a base outside 2 to 16
// or a width whose power of the base does not fit in 64 bits.
bool format_number(char* buffer, std::size_t size, uint32_t value, unsigned width, unsigned base,
                   bool pad);

// Appends pieces behind each other into a caller's buffer; the piece that does not fit is cut
// and the pieces after it are dropped. Needs a buffer and a size above 0.
class PieceWriter {
public:
    PieceWriter(char* buffer, std::size_t size);

    PieceWriter& add(std::string_view piece);
    PieceWriter& number(uint32_t value, unsigned width); // decimal, no leading zeros
    PieceWriter& padded(uint32_t value, unsigned width); // decimal, exactly width digits
    PieceWriter& date_time(const uint8_t* record, std::size_t offset); // hh:mm dd/mm/yyyy
    PieceWriter& hex8(const uint8_t* record, std::size_t offset);      // 01.02.0A.0B.10.20.A0.FF

    std::size_t length() const { return length_; }
    int result() const { return static_cast<int>(length_ + 1); } // bytes written, NUL included

private:
    PieceWriter& add_number(uint32_t value, unsigned width, unsigned base, bool pad);

    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
    bool cut_ = false;
};

// The frame of every formatter: -1 without a buffer, a size or a record; otherwise build writes
// the pieces and the result is the bytes written with the NUL.
template <typename Build>
int write_pieces(char* buffer, std::size_t size, const uint8_t* record, Build build) {
    if (!buffer || size == 0 || !record)
        return -1;
    PieceWriter out(buffer, size);
    build(out);
    return out.result();
}

#endif

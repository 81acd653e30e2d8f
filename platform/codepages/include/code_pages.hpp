// The single-byte code pages the stand-ins know (the simulated Windows and the card), as tables
// of their upper halves.
#ifndef CODE_PAGES_HPP
#define CODE_PAGES_HPP

#include <cstdint>

namespace code_pages {

// The table of bytes 0x80 to 0xFF of a single-byte code page (866, 1251, 20866, and the Western
// 1252 with its OEM code pages 437 and 850), or nullptr.
const uint16_t* single_byte_table(unsigned code_page);

} // namespace code_pages

#endif

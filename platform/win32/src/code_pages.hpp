// The single-byte code pages the stand-in knows, as tables of their upper halves.
#ifndef WIN32_CODE_PAGES_HPP
#define WIN32_CODE_PAGES_HPP

#include <cstdint>

namespace win32 {

// The table of bytes 0x80 to 0xFF of a single-byte code page (866, 1251, 20866), or nullptr.
const uint16_t* single_byte_table(unsigned code_page);

} // namespace win32

#endif

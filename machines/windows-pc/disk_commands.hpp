// The disk commands of tavrel-windows: what a Windows program does with "\\.\PhysicalDrive1".
#pragma once

#include <cstdint>
#include <iosfwd>

namespace windows_pc {

// Each returns the program's exit status; a failure is a message with the Win32 error on err.
int disk_info(std::ostream& out, std::ostream& err);
int disk_read(uint64_t lba, uint64_t count, std::ostream& out, std::ostream& err);
int disk_write(uint64_t lba, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace windows_pc

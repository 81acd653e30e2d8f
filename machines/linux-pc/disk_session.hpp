// What a Linux user does with the microSD card's disk, /dev/tvrl_sd of the loaded module: its
// size, geometry and read-only state, and its sectors read to a stream or written from one.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace linux_pc {

// Each runs one command on the loaded, settled module; the messages of a failure go to err. True
// when it succeeded.
bool disk_info(std::ostream& out, std::ostream& err);
bool disk_read(uint64_t lba, uint64_t count, std::ostream& out, std::ostream& err);
// Standard input must hold a whole number of sectors.
bool disk_write(uint64_t lba, std::istream& in, std::ostream& err);

} // namespace linux_pc

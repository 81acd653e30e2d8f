// What a fresh PC holds. Each part of the system that keeps state on the PC adds its own step to
// write_default_content.
#ifndef MACHINE_DEFAULT_PC_HPP
#define MACHINE_DEFAULT_PC_HPP

#include "machine.hpp"

namespace machine {

Config default_config();
// Fills the folders of a fresh PC whose configuration is pc.config().
void write_default_content(const Machine& pc);

} // namespace machine

#endif

// What a Linux user does with the card's devices: the control device's identification, user and
// log requests, 32 bytes of the random-number device and the text of /proc/hw_tpm.
#pragma once

#include <ostream>

namespace linux_pc {

// Writes what each step gave; true when every step succeeded.
bool run_tpm_session(std::ostream& out);

} // namespace linux_pc

// The simulated PC as this process sees it, loaded on first use.
#ifndef WIN32_PC_HPP
#define WIN32_PC_HPP

#include "machine.hpp"
#include "win32_base.h"

#include <functional>

namespace win32 {

const machine::Machine& pc();

// True when the PC's configuration makes the named call fail; the last error is then set to the
// configured code.
bool call_fails(const char* name);

// Lets a unit forget what it keeps of the PC when the process state is reset.
void on_reset(std::function<void()> forget);

} // namespace win32

#endif

// The kernel's debugging checks, as a developer turns them on, for every unit of the stand-in:
// a broken rule stops the test with the kernel's kind of message instead of going on.
#pragma once

#include <string>

namespace lsim {

// Prints "BUG: " and what, and stops the machine.
[[noreturn]] void kernel_bug(const std::string& what);

// The calling task holds a spin lock, runs an interrupt handler or has interrupts disabled:
// it may not sleep.
bool in_atomic_context();

// What every call that may sleep does first: in atomic context, a BUG naming the call.
void assert_may_sleep(const char* call);

} // namespace lsim

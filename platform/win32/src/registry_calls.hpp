// Recording of registry calls (include/registry_record.hpp) for the Reg* functions.
#pragma once

#include "registry_record.hpp"

// The error that the PC's configuration makes the named call fail with, or 0.
long registry_injected_fault(const char* function);
// Records a finished call and passes its result through.
long registry_record(RegistryCall call);

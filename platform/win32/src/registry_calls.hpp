// Recording of registry calls (include/registry_record.hpp) for the Reg* functions.
#pragma once

#include "registry_record.hpp"

// Records the call and returns the error injected for it, or 0.
long registry_injected_fault(const std::string& function);
// Records a finished call and passes its result through.
long registry_record(RegistryCall call);

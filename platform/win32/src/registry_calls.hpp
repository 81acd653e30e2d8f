// Recording of registry calls (include/registry_record.hpp) for the Reg* functions.
#pragma once

#include "registry_record.hpp"
#include "registry_store.hpp"

#include "windows.h"

#include <string>

// The error that the PC's configuration makes the named call fail with, or 0.
long registry_injected_fault(const char* function);
// Records a finished call, once a test asked for the record, and passes its result through.
long registry_record(const RegistryCall& call);

// The full path a handle stands for and the access it was opened with (predefined keys: every
// access); false for a handle this process did not open.
bool registry_handle_path(HKEY hkey, std::string& path, REGSAM* access = nullptr);
// Looks up the key of a handle: ERROR_INVALID_HANDLE for a handle this process did not open,
// ERROR_KEY_DELETED when its key is gone (its hive was unloaded).
long registry_handle_lookup(HKEY hkey, std::string& path, RegistryKeyLookup& lookup);

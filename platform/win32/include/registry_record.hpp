// What the product did with the registry stand-in, for tests, and faults they can inject.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegistryCall {
    std::string function; // "RegOpenKeyExA", "RegLoadKeyA", ...
    std::string key;      // full key path the call named (for RegOpenKeyExA the opened key)
    std::string argument; // the value name or hive file name, when the call has one
    uint32_t access = 0;  // RegOpenKeyExA's access mask
    long result = 0;
};

std::vector<RegistryCall> registry_calls();
void registry_calls_clear();
// The next call of function fails with error, before it does anything.
void registry_fail_next(const std::string& function, long error);
// Handles this process holds open (predefined root keys not counted).
size_t registry_open_handles();

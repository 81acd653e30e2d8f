// What the product did with the registry stand-in, for tests. Faults are injected like those of
// every other call: the PC configuration's failing_calls names the Reg* function.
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

// The calls recorded since the last registry_calls_clear().
std::vector<RegistryCall> registry_calls();
// Empties the record and records every later call. Nothing is recorded before a test first asks
// for it here: a program that runs for long would otherwise keep every call it ever made.
void registry_calls_clear();
// Handles this process holds open (predefined root keys not counted).
size_t registry_open_handles();

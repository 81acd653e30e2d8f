// The SOFTWARE hive of a simulated PC made as large as the registry benchmarks need: the PC's
// default keys and, below HKLM\SOFTWARE\bench, keys and values enough to reach a given total.
#pragma once

#include <win32_testing.hpp>

#include <string>

namespace bench {

// Below HKLM\SOFTWARE: a key of 100 subkeys, each with 3 values and 2 subkeys of 3 values.
extern const char hundred_key[];
// Below HKLM\SOFTWARE: a key of 10,000 subkeys with 3 values each, and one of 10,000 values.
extern const char wide_key[];
extern const char many_values_key[];
constexpr int wide_subkeys = 10000;
constexpr int many_values = 10000;

struct HiveSize {
    int keys;   // every key of the hive, its root and the default keys included
    int values; // every value of the hive
    bool large; // whether the hive holds the key of 10,000 subkeys and the one of 10,000 values
};

// Writes the PC's SOFTWARE hive file whole: the default keys, the hundred key, the large keys
// when asked, and filler keys below HKLM\SOFTWARE\bench\fill up to the totals, 1,000 a folder.
// Returns the number of filler keys.
int write_software_hive(const win32::TemporaryPc& pc, const HiveSize& size);

// The path of filler key i below HKLM\SOFTWARE ("bench\fill\g012\k0345").
std::string filler_key(int i);

} // namespace bench

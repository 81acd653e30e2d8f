// What the product asked of the drive, volume and environment calls, for tests. Faults are
// injected like those of every other call: the PC configuration's failing_calls names the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RecordedCall {
    std::string function; // "FindFirstVolumeA", "ExpandEnvironmentStringsA", ...
    std::string argument; // the mount point, volume name or text the call took or gave
    uint32_t result = 0;  // the call's return value (a search handle as its number)
    uint32_t error = 0;   // the last error it set on failure, else 0
};

std::vector<RecordedCall> recorded_calls();
void recorded_calls_clear();

// Whether the files a cache was read from may have changed since, as the kernel's change
// notification tells it: a cache that asks before each use costs one read of a descriptor (none in
// the thread the kernel signals, while no change came), where a stat of every file it depends on
// costs a system call and a path walk each.
#pragma once

#include <cstdint>
#include <string>

namespace win32 {

// A count of the changes seen in the watched folders; never equal to a count() result.
constexpr uint64_t UNWATCHED_FILE = UINT64_MAX;

// Starts watching the folder of the host file path (a change, creation, removal or rename of
// any entry of the folder counts) and returns the count of changes seen so far, after reading
// what is pending; UNWATCHED_FILE when the kernel cannot watch it. What a cache reads of the file
// after this call is current while count() returns the same number.
uint64_t watch_file(const std::string& path);

// The count of changes seen so far, after reading what is pending.
uint64_t file_changes();

// Called after this process changed a watched file itself: the next count of every thread
// comes from a read, whichever thread the kernel's notice of the change goes to.
void note_file_change();

} // namespace win32

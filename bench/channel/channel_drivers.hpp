// The transactions the benchmark counts, run by each driver against a card that answers at once,
// so that every wait of the driver ends at its first poll and what is counted is the driver's
// own doing.
#pragma once

#include <cstddef>

namespace bench {

enum class ChannelTransaction { short_command, write_1034, read_1034 };

// Register accesses the card saw during one transaction of each driver; exits the benchmark
// when the transaction failed.
size_t linux_channel_accesses(ChannelTransaction transaction);
size_t windows_channel_accesses(ChannelTransaction transaction);

} // namespace bench

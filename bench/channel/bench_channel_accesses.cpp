// Register accesses of one command-channel transaction of each driver, counted at the card's
// register interface, beside the fewest the channel's protocol allows: a short command (the
// check of the authenticated user, status only), a write of the 1,034-byte list location and its
// read. Goal: at most 1.05 times the minimum.
#include "bench_report.hpp"
#include "channel_drivers.hpp"
#include "channel_minimum.hpp"

#include <cstdio>

int main() {
    using bench::ChannelTransaction;
    struct Case {
        ChannelTransaction transaction;
        bench::ChannelShape shape;
    };
    const Case cases[] = {
        {ChannelTransaction::short_command, {"short command, status only", 2, 0, 0, 0}},
        {ChannelTransaction::write_1034, {"1,034-byte write", 3, 0, 1034, 0}},
        {ChannelTransaction::read_1034, {"1,034-byte read", 3, 0, 0, 1034}},
    };
    std::printf("  minimum: %s; the card answers at once, so each wait is one poll\n",
                bench::channel_minimum_derivation().c_str());
    for (const Case& c : cases) {
        bench::report_channel_accesses("Linux", c.shape,
                                       bench::linux_channel_accesses(c.transaction));
        bench::report_channel_accesses("Windows", c.shape,
                                       bench::windows_channel_accesses(c.transaction));
    }
    return bench::exit_status();
}

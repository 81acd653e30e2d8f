// icregs adding every key of a hive of 300 and of 3,000 keys below HKLM\SOFTWARE, in command
// mode as one process, the list's save included. Goal: the cost per key at 3,000 within 1.5x of
// the cost at 300.
#include "bench_process.hpp"
#include "bench_report.hpp"

#include <win32_testing.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string key_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "key%04d", i);
    return name;
}

// Seconds icregs takes to add count keys of a SOFTWARE hive that holds them and little else.
double icregs_seconds(int count) {
    win32::TemporaryPc pc;
    {
        std::ofstream hive(pc.host('C', "Windows/System32/config/SOFTWARE"),
                           std::ios::binary | std::ios::app);
        for (int i = 0; i < count; ++i)
            hive << "[\\bench\\" << key_name(i) << "]\n\"Value\"=dword:00000001\n";
    }
    std::string input;
    for (int i = 0; i < count; ++i)
        input += "kHKLM\\SOFTWARE\\bench\\" + key_name(i) + "\n+\n";
    input += "q\n";
    const std::string dir = pc.machine().dir();
    bench::write_file(dir + "/keys.txt", input);
    const double seconds = bench::run_seconds(
        {{ICREGS_PROGRAM, "-o", "C:\\bench.rdb", "-"}, dir + "/keys.txt", dir + "/out.txt"});
    std::ifstream out(dir + "/out.txt");
    int successes = 0;
    for (std::string line; std::getline(out, line);)
        successes += line.rfind("Success", 0) == 0;
    if (successes != 2 * count) {
        std::fprintf(stderr, "icregs did not add every key\n");
        std::exit(2);
    }
    return seconds;
}

} // namespace

int main() {
    const int small = 300;
    const int large = 3000;
    const double small_per_key = icregs_seconds(small) / small;
    const double large_per_key = icregs_seconds(large) / large;
    bench::note("icregs, 300 keys", bench::figure(small_per_key * 1e3, "ms per key", 3));
    bench::note("icregs, 3,000 keys", bench::figure(large_per_key * 1e3, "ms per key", 3));
    const double growth = large_per_key / small_per_key;
    bench::report("icregs cost per key, 3,000 against 300 keys", bench::figure(growth, "x"),
                  "at most 1.5x", growth <= 1.5);
    return bench::exit_status();
}

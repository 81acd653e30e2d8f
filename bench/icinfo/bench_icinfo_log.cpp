// icinfo reading a whole main log of 100, 1,000 and 10,000 records, each read a process of its
// own on a simulated PC, beside a program that sends the same seek and read requests through the
// driver from one open handle. Goals: the cost per record at 10,000 within 1.3x of the cost at
// 100, and icinfo within 3x of the program at 10,000.
//
// bench_icinfo_log [SIZES...] runs the given log sizes instead (the first and the last are
// compared); bench_icinfo_log read N is the program that reads N records.
#include "bench_process.hpp"
#include "bench_report.hpp"
#include "card_log.hpp"
#include "card_records.h"

#include <win32_testing.hpp>

// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <tavrel_ioctl.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

bool request(HANDLE device, DWORD code, void* buffer, DWORD in_size, DWORD out_size) {
    DWORD returned = 0;
    return DeviceIoControl(device, code, in_size ? buffer : nullptr, in_size, buffer, out_size,
                           &returned, nullptr) != FALSE;
}

// The program beside icinfo: one open handle, a seek to the first record and a read per record.
int read_records(int records) {
    HANDLE device =
        CreateFileA("\\\\.\\hw_tpm_0", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return 1;
    uint8_t seek[kLogSeekRequestSize] = {0, 0, 1, 0}; // offset 0 from the first record
    if (!request(device, IOCTL_HW_TPM_MAINLOG_SEEK_RECORD, seek, sizeof seek, 2))
        return 1;
    uint8_t record[kMainLogRecordSize];
    for (int i = 0; i < records; ++i)
        if (!request(device, IOCTL_HW_TPM_MAINLOG_READ_RECORD, record, 0, sizeof record))
            return 1;
    CloseHandle(device);
    return 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Figures {
    int records;
    double icinfo; // seconds per record
    double program;
};

Figures measure(const win32::TemporaryPc& pc, const std::string& self, int records) {
    bench::set_main_log(pc, records);
    const std::string output = pc.machine().dir() + "/icinfo-m.txt";
    const int runs = records >= 10000 ? 1 : 3;
    const double icinfo = bench::best_of(runs, [&] {
        return bench::run_seconds({{ICINFO_PROGRAM, "-m"}, "/dev/null", output});
    });
    char last[16];
    std::snprintf(last, sizeof last, "<%04d>", records - 1);
    if (read_file(output).find(last) == std::string::npos) {
        std::fprintf(stderr, "icinfo did not print record %d\n", records - 1);
        std::exit(2);
    }
    const double program = bench::best_of(runs, [&] {
        return bench::run_seconds({{self, "read", std::to_string(records)}});
    });
    const Figures f{records, icinfo / records, program / records};
    bench::note("icinfo -m, " + std::to_string(records) + " records",
                bench::figure(f.icinfo * 1e6, "us per record"));
    bench::note("one-process reader, " + std::to_string(records) + " records",
                bench::figure(f.program * 1e6, "us per record"));
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "read")
        return read_records(std::atoi(argv[2]));
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100, 1000, 10000};
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 2;

    win32::TemporaryPc pc;
    std::vector<Figures> figures;
    for (int size : sizes)
        figures.push_back(measure(pc, self, size));
    const Figures& small = figures.front();
    const Figures& large = figures.back();
    const double growth = large.icinfo / small.icinfo;
    bench::report("icinfo cost per record, " + std::to_string(large.records) + " against " +
                      std::to_string(small.records) + " records",
                  bench::figure(growth, "x"), "at most 1.3x", growth <= 1.3);
    const double against_program = large.icinfo / large.program;
    bench::report("icinfo against the one-process reader, " + std::to_string(large.records) +
                      " records",
                  bench::figure(against_program, "x"), "at most 3x", against_program <= 3.0);
    return bench::exit_status();
}

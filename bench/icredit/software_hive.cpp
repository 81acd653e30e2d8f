/*
 * Builds the SOFTWARE hive of a simulated PC as text: the default hive is read and written out
 * first, then HiveWriter appends the bench keys and keeps running totals that start from the
 * defaults' own counts. The hundred key and, when asked, the large keys go in first. Filler keys
 * then take up whatever keys and values remain. The file is overwritten only when both totals
 * match the requested size exactly.
 */
#include "software_hive.hpp"

#include <registry_hive.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {

const char hundred_key[] = "bench\\hundred";
const char wide_key[] = "bench\\wide";
const char many_values_key[] = "bench\\many";

namespace {

constexpr int filler_per_folder = 1000;

// Exits with status 2 after one line on stderr, so no failure below returns to the caller.
[[noreturn]] void stop(const std::string& what) {
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::exit(2);
}

struct Counts {
    int keys = 0;
    int values = 0;
};

// Counts the key itself and its values, then adds each subtree, so the root of the defaults is one
// of the keys.
Counts count(const HiveKey& key) {
    Counts counts{1, static_cast<int>(key.values.size())};
    for (const HiveKey& subkey : key.subkeys) {
        const Counts below = count(subkey);
        counts.keys += below.keys;
        counts.values += below.values;
    }
    return counts;
}

// snprintf cuts a name longer than 31 characters.
std::string numbered(const char* format, int i) {
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// Writes the hive's text of keys and values, keeping the count of each.
class HiveWriter {
public:
    explicit HiveWriter(std::ostream& out) : out_(out) {}
    void key(const std::string& path) {
        out_ << "[\\" << path << "]\n";
        ++counts.keys;
    }
    void value(int i) {
        out_ << "\"Value" << i << "\"=sz:\"data of value " << i << "\"\n";
        ++counts.values;
    }
    void values(int n) {
        for (int i = 0; i < n; ++i)
            value(i);
    }
    Counts counts;

private:
    std::ostream& out_;
};

// Adds 301 keys and 900 values: the hundred key, then 100 keys of 3 values, each with 2 subkeys of
// 3 values.
void write_hundred(HiveWriter& hive) {
    hive.key(hundred_key);
    for (int i = 0; i < 100; ++i) {
        const std::string key = std::string(hundred_key) + numbered("\\key%03d", i);
        hive.key(key);
        hive.values(3);
        for (int j = 0; j < 2; ++j) {
            hive.key(key + numbered("\\sub%d", j));
            hive.values(3);
        }
    }
}

// Adds 10,002 keys and 40,000 values.
void write_large(HiveWriter& hive) {
    hive.key(wide_key);
    for (int i = 0; i < wide_subkeys; ++i) {
        hive.key(std::string(wide_key) + numbered("\\key%05d", i));
        hive.values(3);
    }
    hive.key(many_values_key);
    hive.values(many_values);
}

} // namespace

std::string filler_key(int i) {
    // For example, i 1345 gives bench\fill\g001\k1345.
    return numbered("bench\\fill\\g%03d", i / filler_per_folder) + numbered("\\k%04d", i);
}

int write_software_hive(const win32::TemporaryPc& pc, const HiveSize& size) {
    const std::string path = pc.host('C', "Windows/System32/config/SOFTWARE");
    HiveKey defaults;
    if (read_hive_file(path, defaults) != HiveFileStatus::ok)
        stop("cannot read the default SOFTWARE hive");
    std::ostringstream text;
    write_hive_text(text, defaults);
    HiveWriter hive(text);
    // Seeded with the defaults so that the totals checked against size cover the whole hive.
    hive.counts = count(defaults);
    hive.key("bench");
    write_hundred(hive);
    if (size.large)
        write_large(hive);
    hive.key("bench\\fill");
    // Each folder of filler keys is a key too; a key left over goes below the folders.
    const int left = size.keys - hive.counts.keys;
    auto folders = [](int fillers) {
        return (fillers + filler_per_folder - 1) / filler_per_folder;
    };
    // The first guess is left·1000/1001, since each 1,000 fillers bring one folder; the loop then
    // lowers it until fillers and folders fit. For left 2,003: 2,001 fillers need 3 folders, which
    // is one too many, so 2,000 fillers with 2 folders are used and bench\fill\last fills the last
    // key.
    int fillers = static_cast<int>(static_cast<long long>(left) * filler_per_folder /
                                   (filler_per_folder + 1));
    while (fillers > 0 && fillers + folders(fillers) > left)
        --fillers;
    if (fillers + folders(fillers) < left)
        hive.key("bench\\fill\\last");
    // Negative when the fixed keys already hold more values than asked; that case stops below.
    const int values = size.values - hive.counts.values;
    if (fillers <= 0 || values < 0)
        stop("a hive of this size cannot hold the benchmark's keys");
    // Filler i gets values·(i+1)/fillers minus values·i/fillers, so the shares differ by at most
    // one and sum to values exactly: 5 values over 2 fillers give 2, then 3.
    for (int i = 0; i < fillers; ++i) {
        // A folder key opens before fillers 0, 1,000, 2,000 and so on.
        if (i % filler_per_folder == 0)
            hive.key(numbered("bench\\fill\\g%03d", i / filler_per_folder));
        hive.key(filler_key(i));
        // The values spread evenly over the filler keys.
        hive.values(static_cast<int>((static_cast<long long>(values) * (i + 1)) / fillers -
                                     (static_cast<long long>(values) * i) / fillers));
    }
    // Checked before the file is opened, so a hive that misses its totals leaves the default file
    // untouched.
    if (hive.counts.keys != size.keys || hive.counts.values != size.values)
        stop("the hive holds " + std::to_string(hive.counts.keys) + " keys and " +
             std::to_string(hive.counts.values) + " values");
    // Truncates the default hive read above; the text already begins with its keys.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text.str();
    if (!out.flush())
        stop("cannot write " + path);
    return fillers;
}

} // namespace bench

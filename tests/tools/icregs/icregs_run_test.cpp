/*
 * Drives icregs end to end on a fresh test PC through run_arguments and finish_run, checking exit
 * status, standard output, standard error and the key records left afterwards. Command mode starts
 * at a "-" argument and reads one request per line from the given input. A key or value that
 * cannot be found, a list that fails to load and a record number not found each give status -2.
 */
#include "argument_vector.hpp"
#include "icregs_run.h"
#include "icregs_test_pc.hpp"

#include <sstream>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class IcregsRunTest : public IcregsTestPc {
protected:
    // Runs the arguments and command input; returns the exit status.
    int run(std::vector<std::string> arguments, const std::string& input = "") {
        ArgumentVector command_line("icregs", std::move(arguments));
        std::istringstream in(input);
        std::ostringstream out;
        ::testing::internal::CaptureStderr();
        // A fresh state per call, so values_ shows only this run's records; standard error is
        // captured across finish_run too.
        IcregsRun state;
        run_arguments(state, command_line.argc(), command_line.argv(), in, out);
        const int status = finish_run(state);
        errors_ = ::testing::internal::GetCapturedStderr();
        output_ = out.str();
        values_.clear();
        // Each record becomes "key|value", with the key stored without its HKLM\SOFTWARE root.
        for (const RegistryKeyRecord& record : state.db.keys().records())
            values_.push_back(record.key_name + "|" + record.value_name);
        return status;
    }

    std::string output_, errors_;
    std::vector<std::string> values_;
};

const std::string ZURUZ = "HKLM\\SOFTWARE\\velmarion\\ZURUZ";

// -a takes a value only when attached, as -aName or --add=Name; a bare -a adds the key with an
// empty value, and the loose "InstallPath" adds nothing.
TEST_F(IcregsRunTest, TakesAddArgumentsOnlyWhenAttached) {
    EXPECT_EQ(run({"-k", ZURUZ, "-a", "-aInstallPath", "--add=InstallPath", "-a", "InstallPath"}),
              0);
    EXPECT_EQ(values_,
              (std::vector<std::string>{"velmarion\\ZURUZ|", "velmarion\\ZURUZ|InstallPath",
                                        "velmarion\\ZURUZ|InstallPath", "velmarion\\ZURUZ|"}));
}

TEST_F(IcregsRunTest, AddWithoutAKeyIsToldAndChangesNothing) {
    // The -a before any -k and the -v before any -h are each refused with a message, yet the
    // status stays 0; only the last -a adds.
    EXPECT_EQ(run({"-a", "-v", "-k", ZURUZ, "-a"}), 0);
    EXPECT_EQ(errors_, "Error: registry key name wasn't specified.\n"
                       "Error: hive filename wasn't specified.\n");
    EXPECT_EQ(values_.size(), 1u);
}

TEST_F(IcregsRunTest, InsertsHiveKeysWithTheCurrentHiveAndKey) {
    // The value Missing is not in the hive, so it adds nothing and makes the status -2.
    EXPECT_EQ(run({"-h", "C:\\Users\\Default\\NTUSER.DAT", "-k", "Control Panel\\Desktop", "-v",
                   "-vWallpaper", "--insert=Missing"}),
              -2);
    EXPECT_EQ(values_, (std::vector<std::string>{"Control Panel\\Desktop|",
                                                 "Control Panel\\Desktop|Wallpaper"}));
}

TEST_F(IcregsRunTest, CommandModeSessionAndItsDump) {
    // k sets the key, + adds a value, = sets the hive file, * adds a hive value, -N removes record
    // N, # prints the dump and q quits, so the last + is never read. Three adds and one removal
    // leave two records.
    const std::string input =
        "k" + ZURUZ +
        "\n+\n+InstallPath\n+Missing\n"
        "=C:\\Users\\Default\\NTUSER.DAT\nkControl Panel\\Desktop\n*Wallpaper\n"
        "-0\n-x\n-7\n#\nq\n+\n";
    EXPECT_EQ(run({"-f", "C:\\new.rdb", "-"}, input), -2);
    EXPECT_EQ(output_, "Success: assigned key name.\n"
                       "Success: record added.\n"
                       "Success: record added.\n"
                       "Failure: no record added.\n"
                       "Success: assigned hive filename.\n"
                       "Success: assigned key name.\n"
                       "Success: record added.\n"
                       "Success: record removed.\n"
                       "Error: wrong argument specified.\n"
                       "Failure: no record removed.\n" +
                           golden("two_hives.csv"));
    EXPECT_THAT(errors_, HasSubstr("Error: record with index 7 wasn't found.\n"));
    EXPECT_EQ(values_.size(), 2u);
    EXPECT_EQ(read_c("new.rdb").substr(0, 8), "REGISTRY");
}

TEST_F(IcregsRunTest, RefusesCommandsWithoutTheirSettings) {
    // Refusals and unknown requests keep status 0. Only the first character picks the request, so
    // "xyz" reads as 'x'; a bare "k" succeeds but leaves no key, so "+Name" is refused.
    EXPECT_EQ(run({"-"}, "+\n*\n\nxyz\nk\n+Name\n"), 0);
    std::vector<std::string> lines;
    std::istringstream replies(output_);
    for (std::string line; std::getline(replies, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << output_;
    EXPECT_EQ(lines[0], "Failure: registry key name wasn't specified.");
    EXPECT_EQ(lines[1], "Failure: hive filename wasn't specified, no record added.");
    EXPECT_THAT(lines[2], StartsWith("Error: unknown request '")); // the empty line's character 0
    EXPECT_EQ(lines[3], "Error: unknown request 'x'.");
    EXPECT_EQ(lines[4], "Success: assigned key name.");
    EXPECT_EQ(lines[5], "Failure: registry key name wasn't specified.");
}

TEST_F(IcregsRunTest, QEndsEveryRunOfCommandMode) {
    // q ends both "-" sessions, so the trailing "+" is never read, and text after q is ignored; in
    // the second run, end of input ends both.
    EXPECT_EQ(run({"-", "-"}, "k" + ZURUZ + "\nq and more\n+\n"), 0);
    EXPECT_EQ(output_, "Success: assigned key name.\n");
    EXPECT_EQ(run({"-", "-"}, "k" + ZURUZ + "\n"), 0);
    EXPECT_EQ(output_, "Success: assigned key name.\n");
}

TEST_F(IcregsRunTest, AWrongRemoveArgumentEndsTheOptionsButStillSaves) {
    // A trailing letter, a sign or no digits each fail as a record number and stop option
    // processing, so -t and command mode never run. The one record is still saved: the 28-byte
    // empty list plus a 10-byte volume record, a 35-byte hive file record and a 23-byte key
    // record.
    for (const char* argument : {"12x", "-1", ""}) {
        EXPECT_EQ(run({"-o", "C:\\out.rdb", "-k", ZURUZ, "-a", "-r", argument, "-t", "-"}, "+\n"),
                  0)
            << argument;
        EXPECT_EQ(output_, "Error: wrong argument specified to -r option.\n") << argument;
        EXPECT_EQ(values_.size(), 1u);
        EXPECT_EQ(read_c("out.rdb").size(), 28u + 10 + 35 + 23) << argument;
    }
}

TEST_F(IcregsRunTest, RecordNumbersBeyondTheRangeAreNotFound) {
    // 4294967296 is 2^32 and must not wrap to record 0; command mode likewise refuses it, and a
    // number beyond 64 bits too.
    EXPECT_EQ(run({"-k", ZURUZ, "-a", "-r", "4294967296"}, ""), -2);
    EXPECT_EQ(values_.size(), 1u);
    EXPECT_THAT(errors_, HasSubstr("wasn't found."));
    EXPECT_EQ(run({"-k", ZURUZ, "-a", "-"}, "-4294967296\n-99999999999999999999999\n"), -2);
    EXPECT_EQ(output_, "Failure: no record removed.\nFailure: no record removed.\n");
    EXPECT_EQ(values_.size(), 1u);
}

TEST_F(IcregsRunTest, ARunThatChangesNothingWritesNothing) {
    EXPECT_EQ(run({"-f", "C:\\none.rdb", "-c", "-k", ZURUZ, "-aMissing"}), -2);
    EXPECT_FALSE(std::ifstream(pc().host('C', "none.rdb")).is_open());
}

TEST_F(IcregsRunTest, AListThatCouldNotBeReadWholeIsNeverSavedOver) {
    std::string broken = golden("software_key_and_value.rdb");
    broken[0x59] = 5; // the second key record names a hive file the list does not have
    // Each content fails to load, and the file must then stay byte for byte as it was rather than
    // be saved with the added record.
    for (const std::string& content : {broken, std::string("registry"), std::string("REGIS")}) {
        write_c("list.rdb", content);
        EXPECT_EQ(run({"-f", "C:\\list.rdb", "-k", ZURUZ, "-aInstallPath"}), -2);
        EXPECT_FALSE(errors_.empty());
        EXPECT_EQ(read_c("list.rdb"), content);
    }
}

// A list that does not load is an error for every option that would read it: the run stops with
// -2, prints nothing and writes no list without the records it could not read.
TEST_F(IcregsRunTest, AListThatFailsToLoadEndsTheRunWithNothingWritten) {
    const std::string whole = golden("software_key_and_value.rdb");
    write_c("short.rdb", whole.substr(0, whole.size() - 3));
    write_c("header.rdb", "registry");
    for (const char* list : {"C:\\missing.rdb", "C:\\short.rdb", "C:\\header.rdb"}) {
        for (bool input_first : {true, false}) {
            std::vector<std::string> args = {"-o", "C:\\out.rdb", "-k", ZURUZ, "-a", "-t"};
            // -i goes either first or after -k and -a, just before -t.
            args.insert(input_first ? args.begin() : args.end() - 1, {"-i", list});
            EXPECT_EQ(run(args, ""), -2) << list;
            EXPECT_EQ(output_, "") << list;
            EXPECT_FALSE(errors_.empty()) << list;
            EXPECT_FALSE(std::ifstream(pc().host('C', "out.rdb")).is_open()) << list;
        }
    }
}

TEST_F(IcregsRunTest, LoadsAListAndRemovesByItsNumbers) {
    write_c("list.rdb", golden("software_key_and_value.rdb"));
    // Removal does not renumber, so -r 1 still names the second loaded record; removing both
    // leaves the golden empty list.
    EXPECT_EQ(run({"-f", "C:\\list.rdb", "-r", "0", "-r", "1", "-t"}), 0);
    EXPECT_THAT(output_, HasSubstr("                   Registry keys table                    \n"));
    EXPECT_EQ(read_c("list.rdb"), golden("empty.rdb"));
}

} // namespace

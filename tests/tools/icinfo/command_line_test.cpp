// The command line without a card: usage, option order and the requests' open failure.
#include <gtest/gtest.h>
#include <win32_testing.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "run_icinfo.h"

namespace {

std::size_t count_lines(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// A PC on which the control device cannot be opened, as when its driver is not loaded.
class NoDriverPc {
public:
    NoDriverPc()
    {
        pc_.config().failing_calls["CreateFileA"] = 2;  // ERROR_FILE_NOT_FOUND
        pc_.apply();
    }

private:
    win32::TemporaryPc pc_;
};

const std::string kOpenFailure =
    "Error: Tavrel's driver could not be opened, error code: 00000002\n";

} // namespace

TEST(IcinfoCommandLine, WithoutArgumentsPrintsTheUsageAndExitsWithMinusOne) {
    const IcinfoRun run = run_icinfo_with({});
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(count_lines(run.out), 25u);
    EXPECT_EQ(run.out.substr(0, 24), "Usage: icinfo <options>\n");
    EXPECT_NE(run.out.find("  -? | --help        View this usage information.\n"),
              std::string::npos);
}

TEST(IcinfoCommandLine, HelpAndUnknownOptionsPrintTheUsageAndGoOn) {
    NoDriverPc pc;
    const IcinfoRun run = run_icinfo_with({"-?", "-x", "--help", "-d"});
    EXPECT_EQ(count_lines(run.out), 3 * 25u + 1);
    EXPECT_EQ(run.out.substr(run.out.size() - kOpenFailure.size()), kOpenFailure);
    EXPECT_EQ(run.status, 1);
}

TEST(IcinfoCommandLine, ArgumentsThatAreNoOptionsChangeNothing) {
    win32::TemporaryPc pc;
    const IcinfoRun run = run_icinfo_with({"-s", "3", "word", "-t", "other"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
}

// Without the driver every request reports the open failure with the code of a missing device.
TEST(IcinfoCommandLine, EveryRequestReportsAMissingDriver) {
    NoDriverPc pc;
    struct Case {
        const char* option;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"-d", kOpenFailure},
        {"-w", kOpenFailure},
        {"-n", kOpenFailure + kOpenFailure},
        {"-m", kOpenFailure},
        {"-i", kOpenFailure},
        {"-u", "Record number;AUM ID;Initialization Date;Last name;First name;Fathers name;Login;"
               "User role;Password expiry (days);Password expiry (count);IK expiry (days);"
               "Password\n" +
                   kOpenFailure},
        {"-k", "Checking connected AUM ... " + kOpenFailure + "\n"},
    };
    for (const Case& c : cases) {
        const IcinfoRun run = run_icinfo_with({"-p", c.option});
        EXPECT_EQ(run.out, c.out) << c.option;
        EXPECT_EQ(run.err, "") << c.option;
        EXPECT_EQ(run.status, 1) << c.option;
    }
}

/*
 * Exercises the icfiles run loop end to end on a shared simulated PC. run_arguments handles the
 * command-line options strictly in order: a "-" option reads one-line commands from the input
 * stream until "q" or the end of the input. finish_run then yields the exit status, and a list
 * changed during the run is saved only at that point. The run helper captures standard output in a
 * string stream and standard error through gtest. The custom stream buffers show when replies are
 * flushed, and they let a test act between a session's first command and the rest.
 */
#include "argument_vector.hpp"
#include "golden.hpp"
#include "icfiles_run.h"
#include "list_lock_probe.hpp"
#include "shared_test_pc.hpp"

#include <gtest/gtest.h>

#include "host_path.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

// What the "#" command prints for a list with no records: the volume table header and the file
// table header, each followed by a blank line.
const char* const EMPTY_DUMP = "VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n\n"
                               "FileNo;VolNo;Filename\n\n";

class IcfilesRunTest : public ::testing::Test {
protected:
    // Calling shared_test_pc before each test makes sure the shared PC exists before icfiles
    // touches any of its paths; pc() hands out that same instance.
    void SetUp() override { shared_test_pc(); }

    static const TestPc& pc() { return shared_test_pc(); }

    struct Result {
        std::string out;
        std::string err;
        int status;
    };

    // Runs icfiles with the arguments and the input, up to its exit status.
    static Result run(std::vector<std::string> args, const std::string& input = "") {
        // "icfiles" becomes argv[0], so the test's arguments start at argv[1] as on a real command
        // line.
        ArgumentVector command_line("icfiles", std::move(args));
        std::istringstream in(input);
        std::ostringstream out;
        IcfilesRun state;
        ::testing::internal::CaptureStderr();
        run_arguments(state, command_line.argc(), command_line.argv(), in, out);
        // Capture spans finish_run as well as run_arguments, so errors raised while saving the
        // list appear in err, and the status is the one finish_run returns.
        const int status = finish_run(state);
        return Result{out.str(), ::testing::internal::GetCapturedStderr(), status};
    }
};

// Output that a reader sees only once the stream is flushed.
class FlushedText : public std::stringbuf {
public:
    std::string seen;

protected:
    // seen is refreshed only here, so it holds just what was flushed, not what sits unflushed in
    // the buffer; returning 0 reports a successful flush.
    int sync() override {
        seen = str();
        return 0;
    }
};

// Input that hands out one line at a time, as a front end waiting for each reply does; notes
// what had reached the reader each time a line was asked for.
class LinePerRead : public std::streambuf {
public:
    LinePerRead(std::vector<std::string> lines, const FlushedText& out)
        : lines_(std::move(lines)), out_(out) {}
    std::vector<std::string> seen_at_read;

protected:
    // Each call hands out the whole next line as the get area and returns its first character;
    // once all lines are used, the reader sees end of file.
    int_type underflow() override {
        if (next_ == lines_.size())
            return traits_type::eof();
        seen_at_read.push_back(out_.seen);
        std::string& line = lines_[next_++];
        setg(line.data(), line.data(), line.data() + line.size());
        return traits_type::to_int_type(line[0]);
    }

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
    const FlushedText& out_;
};

// Input of a session that stays open: between its first line and the rest, something else
// happens, as another program may run while an editor keeps its session.
class PausingInput : public std::streambuf {
public:
    PausingInput(std::string first, std::string rest, std::function<void()> meanwhile)
        : first_(std::move(first)), rest_(std::move(rest)), meanwhile_(std::move(meanwhile)) {
        // The first chunk is readable at once; underflow is reached only after the reader has
        // consumed all of it.
        setg(first_.data(), first_.data(), first_.data() + first_.size());
    }

protected:
    // The first exhaustion runs meanwhile and switches to rest; any later exhaustion ends the
    // input, and an empty rest ends it without ever running meanwhile.
    int_type underflow() override {
        if (resumed_ || rest_.empty())
            return traits_type::eof();
        resumed_ = true;
        meanwhile_();
        setg(rest_.data(), rest_.data(), rest_.data() + rest_.size());
        return traits_type::to_int_type(rest_[0]);
    }

private:
    std::string first_;
    std::string rest_;
    std::function<void()> meanwhile_;
    bool resumed_ = false;
};

} // namespace

// Expected reads: nothing before the first line, the add's reply before "-5", and both replies
// before "q". Buffered but unflushed replies would leave these entries short; stderr is captured
// only to drop the index error.
TEST_F(IcfilesRunTest, EachReplyReachesTheReaderBeforeTheNextCommandIsAwaited) {
    FlushedText output;
    LinePerRead input({"+C:\\Windows\\notepad.exe\n", "-5\n", "q\n"}, output);
    std::istream in(&input);
    std::ostream out(&output);
    ArgumentVector command_line("icfiles", {"-"});
    IcfilesRun state;
    ::testing::internal::CaptureStderr();
    run_arguments(state, command_line.argc(), command_line.argv(), in, out);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(input.seen_at_read,
              (std::vector<std::string>{"", "Success: record added.\n",
                                        "Success: record added.\nFailure: no record removed.\n"}));
}

TEST_F(IcfilesRunTest, DumpOfAnEmptyList) {
    const Result result = run({"-"}, "#\n");
    EXPECT_EQ(result.out, EMPTY_DUMP);
    EXPECT_EQ(result.status, 0);
}

// The path containing ';' (the CSV separator) is still added. "+C:\none" fails with a message on
// stderr, and "-7" fails because only records 0 and 1 exist, while "-1" removes record 1. The
// empty line's reply stops after the opening quote. The "#" after "q" is never read, so no dump
// appears, and the status stays -2 from the failed add even though later commands succeed.
TEST_F(IcfilesRunTest, CommandModeRepliesToEveryCommand) {
    pc().write_file("C:\\lists\\x;y.txt", "x");
    const Result result = run(
        {"-"}, "+C:\\Windows\\notepad.exe\n+C:\\lists\\x;y.txt\n+C:\\none\n-7\n-1\n!\n\nq\n#\n");
    EXPECT_EQ(result.out,
              "Success: record added.\nSuccess: record added.\nFailure: no record added.\n"
              "Failure: no record removed.\nSuccess: record removed.\n"
              "Error: unknown request '!'.\nError: unknown request '\n");
    EXPECT_EQ(result.err, "Error: can't resolve file path.\n"
                          "Error: file record with specified index (7) wasn't found.\n");
    EXPECT_EQ(result.status, -2); // the failed add
}

// In the second run no "q" is sent: the first "-" answers "#" and reaches the end of the input, so
// the second "-" reads nothing.
TEST_F(IcfilesRunTest, QuitEndsEveryFurtherCommandMode) {
    const Result result = run({"-", "-"}, "q\n#\n");
    EXPECT_EQ(result.out, "");
    const Result ended = run({"-", "-"}, "#\n");
    EXPECT_EQ(ended.out, EMPTY_DUMP); // the second "-" finds the input at its end
}

// An empty argument after "-" reads as record 0, which is the record just added, so the dump that
// follows is empty.
TEST_F(IcfilesRunTest, RemoveWithoutDigitsRemovesRecordZero) {
    const Result result = run({"-"}, "+C:\\Windows\\notepad.exe\n-\n#\n");
    EXPECT_EQ(result.out,
              std::string("Success: record added.\nSuccess: record removed.\n") + EMPTY_DUMP);
}

// The CSV output comes before the text output because -c precedes --text in the arguments.
TEST_F(IcfilesRunTest, OptionsRunInCommandLineOrder) {
    pc().write_file("C:\\lists\\mixed.fdb", golden("mixed.fdb"));
    const Result result = run({"-i", "C:\\lists\\mixed.fdb", "-c", "--text"});
    EXPECT_EQ(result.out, golden("mixed.csv") + golden("mixed.txt"));
    EXPECT_EQ(result.status, 0);
}

// -f names a file that does not exist yet; adding a record makes the run create it with the same
// bytes as the one-record golden list, and a second run reads it back.
TEST_F(IcfilesRunTest, FileOptionCreatesAListOnceSomethingWasAdded) {
    const Result result = run({"-f", "C:\\lists\\new.fdb", "-a", "C:\\Windows\\notepad.exe"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(pc().read_file("C:\\lists\\new.fdb"), golden("one_ntfs_file.fdb"));
    const Result again = run({"-f", "C:\\lists\\new.fdb", "-t"});
    EXPECT_NE(again.out.find("Windows\\notepad.exe"), std::string::npos);
    EXPECT_EQ(again.status, 0);
}

TEST_F(IcfilesRunTest, NothingIsWrittenWithoutAChange) {
    pc().write_file("C:\\lists\\kept.fdb", golden("mixed.fdb"));
    // -r 99 names no record, so nothing changes: the status is -2 and the file keeps its bytes.
    const Result result = run({"-f", "C:\\lists\\kept.fdb", "-r", "99", "-t"});
    EXPECT_EQ(result.status, -2);
    EXPECT_EQ(pc().read_file("C:\\lists\\kept.fdb"), golden("mixed.fdb"));
}

TEST_F(IcfilesRunTest, AFileThatIsNoListIsNeverSavedOver) {
    // Plain text, a bare eight-byte header-like string and the first 30 bytes of a valid list are
    // each refused as a list, and each file keeps its content.
    for (const std::string& content : {std::string("not a list at all"), std::string("FILETSIL"),
                                       golden("mixed.fdb").substr(0, 30)}) {
        pc().write_file("C:\\lists\\notes.txt", content);
        const Result result = run({"-f", "C:\\lists\\notes.txt", "-a", "C:\\Windows\\notepad.exe"});
        EXPECT_FALSE(result.err.empty());
        EXPECT_EQ(result.status, -2);
        EXPECT_EQ(pc().read_file("C:\\lists\\notes.txt"), content);
    }
}

// A list that does not load is an error for every option that would read it: the run stops with
// -2, prints nothing and writes no list without the records it could not read.
TEST_F(IcfilesRunTest, AListThatFailsToLoadEndsTheRunWithNothingWritten) {
    // Three failing lists are tried: a missing file, an eight-byte file and a list cut to 40
    // bytes. Each is tried once with -i before the options that print, add and save, and once with
    // -i after -o and -a.
    pc().write_file("C:\\lists\\header.fdb", "filetsil");
    pc().write_file("C:\\lists\\short.fdb", golden("mixed.fdb").substr(0, 40));
    int n = 0;
    for (const std::string& list :
         {"C:\\lists\\missing.fdb", "C:\\lists\\header.fdb", "C:\\lists\\short.fdb"}) {
        const std::vector<std::vector<std::string>> runs = {
            {"-i", list, "-o", "OUT", "-a", "C:\\Windows\\notepad.exe", "-t", "-"},
            {"-o", "OUT", "-a", "C:\\Windows\\notepad.exe", "-i", list, "-c"},
        };
        for (std::vector<std::string> args : runs) {
            // Each run writes to its own numbered output path, so a file left by an earlier run
            // cannot affect this run's existence check.
            const std::string out = "C:\\lists\\out" + std::to_string(n++) + ".fdb";
            std::replace(args.begin(), args.end(), std::string("OUT"), out);
            const Result result = run(args, "#\n");
            EXPECT_EQ(result.status, -2) << list;
            EXPECT_EQ(result.out, "") << list;
            EXPECT_FALSE(result.err.empty()) << list;
            // The simulated path is checked on the host through host_path, so the assertion holds
            // only if no output file was created at all.
            EXPECT_FALSE(std::filesystem::exists(host_path(out))) << list << " " << args[0];
        }
    }
}

TEST_F(IcfilesRunTest, OutputOntoAFileThatIsNoListKeepsIt) {
    pc().write_file("C:\\lists\\readme.txt", "read me");
    // -o onto an existing file that is not a list: the run reports this exact error and keeps the
    // file's text.
    const Result result = run({"-o", "C:\\lists\\readme.txt", "-a", "C:\\Windows\\notepad.exe"});
    EXPECT_EQ(result.status, -2);
    EXPECT_EQ(result.err,
              "Error: C:\\lists\\readme.txt is not a file list, it is left as it is.\n");
    EXPECT_EQ(pc().read_file("C:\\lists\\readme.txt"), "read me");
}

TEST_F(IcfilesRunTest, OneFailedAddStillSavesTheOthers) {
    // The first -a fails but the second still adds notepad.exe; the list is saved with only that
    // record, while the status stays -2.
    const Result result = run({"-o", "C:\\lists\\partial.fdb", "-a", "C:\\missing.exe", "-a",
                               "C:\\Windows\\notepad.exe"});
    EXPECT_EQ(result.status, -2);
    EXPECT_EQ(pc().read_file("C:\\lists\\partial.fdb"), golden("one_ntfs_file.fdb"));
}

TEST_F(IcfilesRunTest, BadRemoveArgumentEndsOptionProcessing) {
    // "1a" is not digits only, so -r is rejected and the -t and "-" options after it never run
    // (out stays empty). The record added before it is still saved to bad.fdb, and the status is
    // 0.
    const Result result =
        run({"-a", "C:\\Windows\\notepad.exe", "-o", "C:\\lists\\bad.fdb", "-r", "1a", "-t", "-"},
            "#\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: wrong argument specified to -r option.\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(pc().read_file("C:\\lists\\bad.fdb"), golden("one_ntfs_file.fdb"));
}

TEST_F(IcfilesRunTest, HelpAndUnknownOptionsPrintTheUsageAndGoOn) {
    const Result result = run({"-?", "-x", "--csv"});
    const std::string usage_start = "Usage: icfiles <options>\nOptions:\n";
    ASSERT_EQ(result.out.substr(0, usage_start.size()), usage_start);
    // The usage is U bytes long, so its second copy starts at U and the two copies fill the first
    // 2U bytes; what follows them is the --csv output. Unlike EMPTY_DUMP, that output ends without
    // the final blank line.
    const std::size_t second = result.out.find(usage_start, 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(result.out.substr(2 * second),
              "VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n\n"
              "FileNo;VolNo;Filename\n");
    EXPECT_NE(result.err.find("x"), std::string::npos); // the parser's own word on -x
}

// A session leaves the list unlocked while it waits for commands, and saves only over the list
// it read: a list that another program changed or created meanwhile keeps that program's work.
TEST_F(IcfilesRunTest, ASessionDoesNotSaveOverAListChangedMeanwhile) {
    // at_start is the list's content before the run, meanwhile is what another program writes
    // while the session waits, and status and err are the expected outcome.
    struct Case {
        std::string at_start; // empty: no list file
        std::string meanwhile;
        int status;
        std::string err;
    };
    const std::string refusal = "Error: C:\\lists\\session.fdb was changed by another program "
                                "meanwhile, the changes are not saved.\n";
    // A list replaced by different bytes is refused, and so is a list created where none existed
    // at the start. A rewrite with identical bytes is not treated as a change, so the session
    // saves over it.
    const std::vector<Case> cases = {
        {golden("mixed.fdb"), golden("one_ntfs_file.fdb"), -2, refusal},
        {"", golden("empty.fdb"), -2, refusal},
        {golden("mixed.fdb"), golden("mixed.fdb"), 0, ""},
    };
    const std::string list = "C:\\lists\\session.fdb";
    for (const Case& c : cases) {
        // Each case starts from no file, so the "no list at start" case is not affected by the
        // previous case's file.
        std::filesystem::remove(host_path(list));
        if (!c.at_start.empty())
            pc().write_file(list, c.at_start);
        bool free_while_idle = false;
        // The callback runs once the session has consumed its first command and waits for more. It
        // checks the list's lock at that moment and then plays the other program's write.
        PausingInput input("+C:\\Windows\\notepad.exe\n", "#\n", [&] {
            free_while_idle = list_lock_is_free(list);
            pc().write_file(list, c.meanwhile);
        });
        std::istream in(&input);
        std::ostringstream out;
        ArgumentVector command_line("icfiles", {"-f", list, "-"});
        IcfilesRun state;
        ::testing::internal::CaptureStderr();
        run_arguments(state, command_line.argc(), command_line.argv(), in, out);
        const int status = finish_run(state);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(free_while_idle);
        if (c.status == 0)
            EXPECT_NE(pc().read_file(list), c.meanwhile); // saved with the added record
        else
            EXPECT_EQ(pc().read_file(list), c.meanwhile);
    }
}

#include "list_file_writer.h"

#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ListFileWriterTest : public ::testing::Test {
protected:
    win32::TemporaryPc pc;

    std::string content(const std::string& relative) const {
        std::ifstream in(pc.host('C', relative), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Writes the bytes through a writer for C:\lists\<file>; the result of its commit.
    static bool write_list(const std::string& file, const std::string& bytes) {
        ListFileWriter writer("C:\\lists\\" + file);
        if (!writer.opened())
            return false;
        writer.stream() << bytes;
        return writer.commit();
    }

    // The names in C:\lists, so a test sees every temporary file left behind.
    std::vector<std::string> lists_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(pc.host('C', "lists")))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(ListFileWriterTest, ReplacesAnExistingListWhole) {
    pc.write('C', "lists/LIST.FDB", "old list");
    EXPECT_TRUE(write_list("list.fdb", "new list"));
    EXPECT_EQ(content("lists/LIST.FDB"), "new list");
    EXPECT_EQ(lists_folder(), std::vector<std::string>{"LIST.FDB"});
}

TEST_F(ListFileWriterTest, FailedReplacementKeepsTheOldListAndNoTemporaryFile) {
    pc.write('C', "lists/list.fdb", "old list");
    pc.config().failing_calls = {{"MoveFileExA", ERROR_SHARING_VIOLATION}};
    pc.apply();
    EXPECT_FALSE(write_list("list.fdb", "new list"));
    EXPECT_EQ(content("lists/list.fdb"), "old list");
    EXPECT_EQ(lists_folder(), std::vector<std::string>{"list.fdb"});
}

// Two saves of one list under way at once, as two tools saving it together: each writes its own
// temporary file, so the list ends as one of the two whole and nothing else is left.
TEST_F(ListFileWriterTest, TwoSavesAtOnceEachPublishAWholeList) {
    pc.write('C', "lists/list.fdb", "old list");
    const std::string first(5000, 'a');
    const std::string second(3000, 'b');
    ListFileWriter one("C:\\lists\\list.fdb");
    ListFileWriter two("C:\\lists\\list.fdb");
    ASSERT_TRUE(one.opened() && two.opened());
    one.stream() << first;
    two.stream() << second;
    EXPECT_TRUE(one.commit());
    EXPECT_EQ(content("lists/list.fdb"), first);
    EXPECT_TRUE(two.commit());
    EXPECT_EQ(content("lists/list.fdb"), second);
    EXPECT_EQ(lists_folder(), std::vector<std::string>{"list.fdb"});
}

TEST_F(ListFileWriterTest, AWriterThatNeverCommitsLeavesNothing) {
    std::filesystem::create_directories(pc.host('C', "lists"));
    {
        ListFileWriter abandoned("C:\\lists\\list.fdb");
        ASSERT_TRUE(abandoned.opened());
        abandoned.stream() << "half";
    }
    EXPECT_TRUE(lists_folder().empty());
}

} // namespace

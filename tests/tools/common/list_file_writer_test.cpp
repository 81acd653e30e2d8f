#include "list_file_writer.h"

#include <win32_testing.hpp>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
};

TEST_F(ListFileWriterTest, ReplacesAnExistingListWhole) {
    pc.write('C', "lists/LIST.FDB", "old list");
    EXPECT_TRUE(write_list("list.fdb", "new list"));
    EXPECT_EQ(content("lists/LIST.FDB"), "new list");
    EXPECT_FALSE(std::filesystem::exists(pc.host('C', "lists/list.fdb.tmp")));
}

TEST_F(ListFileWriterTest, FailedReplacementKeepsTheOldListAndNoTemporaryFile) {
    pc.write('C', "lists/list.fdb", "old list");
    pc.config().failing_calls = {{"MoveFileExA", ERROR_SHARING_VIOLATION}};
    pc.apply();
    EXPECT_FALSE(write_list("list.fdb", "new list"));
    EXPECT_EQ(content("lists/list.fdb"), "old list");
    EXPECT_FALSE(std::filesystem::exists(pc.host('C', "lists/list.fdb.tmp")));
}

} // namespace

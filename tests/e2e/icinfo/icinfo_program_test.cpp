// The icinfo program as the viewer runs it: its own process, text-mode streams, its catalogue.
#include <gtest/gtest.h>
#include <win32_testing.hpp>

#include <string>

#include "run_program.h"

TEST(IcinfoProgram, WithoutArgumentsPrintsTheUsageWithCrLfAndExitsWithMinusOne) {
    win32::TemporaryPc pc;
    const ProgramRun run = run_icinfo_program({});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out.substr(0, 25), "Usage: icinfo <options>\r\n");
    EXPECT_EQ(run.err, "");
}

TEST(IcinfoProgram, SpeaksRussianWithTheCatalogue) {
    win32::TemporaryPc pc;
    const ProgramRun run = run_icinfo_program({"-t", "-?"}, {"LANGUAGE=ru", "LC_ALL=C.UTF-8"});
    const std::string first_line = "Использование: icinfo <параметры>\r\n";
    EXPECT_EQ(run.out.substr(0, first_line.size()), first_line);
}

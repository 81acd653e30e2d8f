/*
 * Tests how the tools find their message catalogue folder and set up gettext. find_locale_dir
 * picks a shared folder under C: first, then a locale folder beside the program, and otherwise
 * .\\locale. setup_message_catalogue binds the domain to that folder and, on an OS major version
 * of 5, to the console's code set. Each test runs on its own simulated PC, whose C: folders are
 * made through host paths.
 */
#include "message_catalogue.h"

#include <host_path.h>
#include <win32_testing.hpp>

#include <gtest/gtest.h>
#include <libintl.h>

#include <filesystem>

namespace {

class FindLocaleDir : public ::testing::Test {
protected:
    win32::TemporaryPc pc;
    void make_dir(const std::string& relative) {
        std::filesystem::create_directories(pc.host('C', relative));
    }
};

TEST_F(FindLocaleDir, SharedFolderComesFirst) {
    make_dir("velmarion/share/locale");
    make_dir("Tools/locale");
    // Both folders exist; the shared one wins and comes back as a forward-slash path, not as a
    // path under C:.
    EXPECT_EQ("/velmarion/share/locale", find_locale_dir("C:\\Tools\\icfiles.exe"));
}

TEST_F(FindLocaleDir, EmptyProgramNameGivesTheCurrentFolder) {
    EXPECT_EQ(".\\locale", find_locale_dir(""));
}

TEST_F(FindLocaleDir, LocaleFolderBesideTheProgram) {
    make_dir("Tools/locale");
    // The full path keeps the case of the parts as typed; the folder is found without regard to it.
    EXPECT_EQ("C:\\tools\\locale", find_locale_dir("c:\\tools\\icfiles.exe"));
}

TEST_F(FindLocaleDir, NoLocaleFolderBesideTheProgram) {
    make_dir("Tools");
    EXPECT_EQ(".\\locale", find_locale_dir("C:\\Tools\\icfiles.exe"));
    // A program folder that doesn't exist at all falls back the same way.
    EXPECT_EQ(".\\locale", find_locale_dir("C:\\Missing\\icfiles.exe"));
}

struct CodeSetCase {
    unsigned major;
    unsigned console_cp;
    const char* code_set; // nullptr: none bound
};

const CodeSetCase code_sets[] = {
    {5, 866, "CP866"}, {5, 1251, "CP1251"}, {5, 65001, "UTF-8"},
    {5, 437, nullptr}, {6, 866, nullptr},
};

TEST(SetupMessageCatalogue, BindsTheConsoleCodeSetOnlyBeforeVista) {
    win32::TemporaryPc pc;
    std::filesystem::create_directories(pc.host('C', "Tools/locale"));
    int n = 0;
    for (const CodeSetCase& c : code_sets) {
        pc.config().os.major = c.major;
        pc.config().console_output_code_page = c.console_cp;
        // apply pushes the changed OS version and console code page into the simulated PC before
        // setup_message_catalogue reads them.
        pc.apply();
        // Each pass uses a new domain because gettext keeps bindings for the whole process, so a
        // reused name would still report the code set bound by an earlier pass. With a fresh
        // domain, a nullptr from bind_textdomain_codeset means nothing was bound.
        const std::string domain = "tool" + std::to_string(n++);
        setup_message_catalogue(domain.c_str(), "C:\\Tools\\tool.exe");
        const char* bound = bind_textdomain_codeset(domain.c_str(), nullptr);
        if (c.code_set)
            EXPECT_STREQ(c.code_set, bound) << c.console_cp;
        else
            EXPECT_EQ(nullptr, bound) << c.major << " " << c.console_cp;
        EXPECT_STREQ(domain.c_str(), textdomain(nullptr));
        // The catalogue folder is bound in its host form, not as the Windows path found for the
        // program.
        EXPECT_EQ(host_path("C:\\Tools\\locale"), bindtextdomain(domain.c_str(), nullptr));
    }
}

} // namespace

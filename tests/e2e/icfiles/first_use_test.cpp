// The three console tools as a new user first meets them: no PC yet, an empty PC folder, or no
// TAVREL_MACHINE at all with a fresh home folder. The first run makes the default PC whole and
// answers; the next run finds that PC and answers the same.
#include "tool_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A temporary folder that a test's PC and home live in.
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/tavrel-first-use-XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("can't make a temporary folder");
        path_ = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Tool {
    const char* name;
    const char* program;
    std::vector<std::string> args; // a request that succeeds on a fresh PC
};

const std::vector<Tool> kTools = {
    {"icfiles", ICFILES_PATH, {"-t"}},
    {"icregs", ICREGS_PATH, {"-t"}},
    {"icinfo", ICINFO_PATH, {"-p", "-n"}},
};

enum class Place { missing_folder, empty_folder, home_folder };

struct PlaceCase {
    const char* name;
    Place place;
};

const std::vector<PlaceCase> kPlaces = {
    {"missing TAVREL_MACHINE folder", Place::missing_folder},
    {"empty TAVREL_MACHINE folder", Place::empty_folder},
    {"TAVREL_MACHINE unset, fresh HOME", Place::home_folder},
};

// Runs of a tool on one place, and where that place's PC folder is.
struct FirstUse {
    explicit FirstUse(Place place) {
        if (place == Place::home_folder) {
            pc = scratch.path() / "home" / ".local" / "share" / "tavrel" / "machine";
            fs::create_directories(scratch.path() / "home");
            return;
        }
        pc = scratch.path() / "pc";
        if (place == Place::empty_folder)
            fs::create_directories(pc);
        else
            pc = scratch.path() / "not" / "yet" / "pc";
        env_on_place = true;
    }

    ToolInvocation invocation(const Tool& tool) const {
        ToolInvocation run{tool.program, "", tool.args, "", {}, false, {"XDG_DATA_HOME"}};
        if (env_on_place) {
            run.env["TAVREL_MACHINE"] = pc.string();
        } else {
            run.unset_env.push_back("TAVREL_MACHINE");
            run.env["HOME"] = (scratch.path() / "home").string();
        }
        return run;
    }

    ScratchFolder scratch;
    fs::path pc;
    bool env_on_place = false;
};

// Nothing but the whole PC is left behind: no folder the PC was built in.
void expect_whole_pc(const FirstUse& use, const std::string& what) {
    EXPECT_TRUE(fs::exists(use.pc / "config.json")) << what;
    EXPECT_TRUE(fs::exists(use.pc / "card")) << what;
    for (const auto& entry : fs::directory_iterator(use.pc.parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == use.pc.filename().string() ||
                    name == use.pc.filename().string() + ".lock")
            << what << ": " << name << " left beside the PC";
    }
}

} // namespace

TEST(FirstUse, EachToolMakesTheDefaultPcAndAnswers) {
    for (const Tool& tool : kTools) {
        for (const PlaceCase& place : kPlaces) {
            const std::string what = std::string(tool.name) + " on a " + place.name;
            FirstUse use(place.place);
            const ToolRun first = run_tool(use.invocation(tool));
            EXPECT_EQ(first.status, 0) << what << "\n" << first.out << first.err;
            expect_whole_pc(use, what);
            const ToolRun again = run_tool(use.invocation(tool));
            EXPECT_EQ(again.status, 0) << what << ", second run\n" << again.out << again.err;
            EXPECT_EQ(again.out, first.out) << what;
        }
    }
}

TEST(FirstUse, TwoToolsStartingTogetherMakeOnePc) {
    FirstUse use(Place::missing_folder);
    const std::vector<ToolRun> runs =
        run_tools_together({use.invocation(kTools[0]), use.invocation(kTools[2])});
    for (const ToolRun& run : runs)
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_whole_pc(use, "two tools at once");
    EXPECT_EQ(run_tool(use.invocation(kTools[1])).status, 0);
}

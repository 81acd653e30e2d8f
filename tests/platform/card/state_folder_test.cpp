// The state folder shared by several cards (processes): each reads what another changed since,
// writes only what it changed itself, and a save cut short leaves the last whole state.
#include "fixture.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Card = std::unique_ptr<card, decltype(&card_destroy)>;

// The seven files of a state folder; inodes() stats each one, so a missing file fails there.
const char* const state_files[] = {"device.json",   "users.json",         "ibutton.json",
                                   "main_log.json", "integrity_log.json", "read_positions.json",
                                   "lists.json"};

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A failed stat is reported with the path, and the zeroed st_ino is returned.
ino_t inode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

// Passes a C++ callable through the C callback. The context is the address of fn, a copy local to
// this call, and the captureless lambda casts it back and calls it. The result of card_use_state
// comes back as it is: 0 on success, CARD_STATE_UNREADABLE when a file cannot be read.
template <class Fn> int use(struct card* c, const fs::path& dir, Fn fn) {
    return card_use_state(
        c, dir.c_str(), [](void* context) { (*static_cast<Fn*>(context))(); }, &fn);
}

} // namespace

class StateFolderTest : public CardTest {
protected:
    StateFolderTest() {
        // The pid and test name keep concurrent test processes and tests out of each other's
        // folder.
        dir = fs::temp_directory_path() /
              ("card_folder_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // Each test starts from a folder holding the fixture card's whole state.
        EXPECT_EQ(card_save_state(card, dir.c_str()), 0);
    }
    ~StateFolderTest() override { fs::remove_all(dir); }

    std::map<std::string, ino_t> inodes() const {
        std::map<std::string, ino_t> all;
        for (const char* name : state_files)
            all[name] = inode(dir / name);
        return all;
    }

    // The files whose inode differs from before: the ones written anew.
    std::vector<std::string> rewritten(const std::map<std::string, ino_t>& before) const {
        // Relies on each changed file being written as a new file with a new inode. The names come
        // out in map order, which the expected lists below follow.
        std::vector<std::string> names;
        for (const auto& [name, number] : inodes())
            if (before.at(name) != number)
                names.push_back(name);
        return names;
    }

    fs::path dir;
};

TEST_F(StateFolderTest, AUseWritesOnlyThePartsItChanged) {
    Card other(card_create(), card_destroy);
    // The first use reads the whole folder, so later uses start from current state.
    ASSERT_EQ(use(other.get(), dir, [] {}), 0);
    auto& f = card_model::firmware(other.get());
    struct Case {
        std::function<void()> change;
        std::vector<std::string> written;
    };
    // Each change is paired with the files it must rewrite. main_log.position lives in
    // read_positions.json and os_integrity in device.json. A change to two parts rewrites both
    // files.
    const Case cases[] = {
        {[] {}, {}},
        {[&] { ++f.main_log.position; }, {"read_positions.json"}},
        {[&] { f.ibutton.pages[3][0] = 0x5A; }, {"ibutton.json"}},
        {[&] { ++f.os_integrity.cmd2_runs; }, {"device.json"}},
        {[&] { f.users[7] = f.users[1]; }, {"users.json"}},
        {[&] { f.main_log.records.push_back(f.main_log.records.front()); }, {"main_log.json"}},
        {[&] {
             f.file_list.fs_type = 3;
             ++f.integrity_log.position;
         },
         {"lists.json", "read_positions.json"}},
    };
    for (const Case& c : cases) {
        const auto before = inodes();
        // The change runs inside the use, after the folder is read and before it is written.
        ASSERT_EQ(use(other.get(), dir, c.change), 0);
        EXPECT_EQ(rewritten(before), c.written);
    }
    // The fixture's card loading the folder shows the changes were saved, not only kept in memory.
    ASSERT_EQ(card_load_state(card, dir.c_str()), 0);
    EXPECT_EQ(fw().ibutton.pages[3][0], 0x5A);
    EXPECT_EQ(fw().main_log.position, 1);
    EXPECT_EQ(fw().file_list.fs_type, 3);
    EXPECT_EQ(fw().main_log.records.size(), f.main_log.records.size());
    EXPECT_FALSE(fw().users[7].is_free());
}

// A file whose stamp is unchanged is not read again; an edit by hand is seen by the next use.
TEST_F(StateFolderTest, AUseReadsOnlyTheFilesChangedSince) {
    Card other(card_create(), card_destroy);
    ASSERT_EQ(use(other.get(), dir, [] {}), 0);

    // Garbage of the same size and modification time: only a full load notices it.
    const fs::path log = dir / "main_log.json";
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // This is garbage of the same size, and the old access and modification times are restored
    // next, so the stamp looks unchanged.
    std::ofstream(log) << std::string(static_cast<size_t>(st.st_size), '?');
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
    // The use still succeeds because it does not read the file again; a full load does read it and
    // fails.
    EXPECT_EQ(use(other.get(), dir, [] {}), 0);
    EXPECT_EQ(card_load_state(card, dir.c_str()), -1);

    const std::string users = read_file(dir / "users.json");
    // A shorter name replaces another, changing size and time. The next use therefore reads
    // users.json again, even though main_log.json still holds garbage under its old stamp.
    std::ofstream(dir / "users.json")
        << std::string(users).replace(users.find("Корнилов"), strlen("Корнилов"), "Орлов");
    EXPECT_EQ(use(other.get(), dir, [] {}), 0);
    EXPECT_EQ(card_model::firmware(other.get()).users[0].names.last[0], 0x8E); // 'О' in CP866
}

// Two cards taking turns: neither loses what the other saved, even when a file comes back with
// the inode, size and time of an earlier one.
TEST_F(StateFolderTest, CardsTakingTurnsLoseNothing) {
    Card first(card_create(), card_destroy);
    Card second(card_create(), card_destroy);
    // Each card adds one to the same counter 50 times. A total of 100 means every use read what
    // the other had just saved before adding.
    for (int i = 0; i < 50; ++i)
        for (struct card* c : {first.get(), second.get()})
            ASSERT_EQ(use(c, dir, [c] { ++card_model::firmware(c).os_integrity.cmd2_runs; }), 0);
    ASSERT_EQ(card_load_state(card, dir.c_str()), 0);
    EXPECT_EQ(fw().os_integrity.cmd2_runs, 100u);
}

TEST_F(StateFolderTest, AFailedReadChangesNothingAndIsTriedAgain) {
    Card other(card_create(), card_destroy);
    ASSERT_EQ(use(other.get(), dir, [] {}), 0);
    const std::string lists = read_file(dir / "lists.json");
    const std::string ibutton = read_file(dir / "ibutton.json");
    // lists.json becomes unreadable, while ibutton.json only gains a trailing space, so both have
    // changed since the last read.
    std::ofstream(dir / "lists.json") << "{";
    std::ofstream(dir / "ibutton.json") << ibutton << " ";
    bool ran = false;
    EXPECT_EQ(use(other.get(), dir, [&] { ran = true; }), CARD_STATE_UNREADABLE);
    // A use whose read fails does not run the change.
    EXPECT_FALSE(ran);
    std::ofstream(dir / "lists.json") << lists;
    // With lists.json restored, the retry reads the changed files and runs the change.
    EXPECT_EQ(use(other.get(), dir, [&] { ran = true; }), 0);
    EXPECT_TRUE(ran);
}

// A kill -9 at any step of a save of three files leaves the state of before or of after it,
// never a mix, and no leftovers once the folder is read again.
TEST_F(StateFolderTest, AKillAtAnyStepOfASaveLeavesTheLastWholeState) {
    bool completed = false;
    // Each step kills the save at a later point. The loop stops at the first step the save
    // outlives, and 40 bounds it.
    for (int step = 1; !completed && step < 40; ++step) {
        // Resets the folder to the old state before each attempt.
        ASSERT_EQ(card_save_state(card, dir.c_str()), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Card child(card_create(), card_destroy);
            // The child's use changes three parts, so its save writes ibutton.json, lists.json and
            // read_positions.json.
            card_model::kill_saves_at_step(step);
            auto& f = card_model::firmware(child.get());
            // A finished use exits with 0 and a failed one with 1; a kill during the save ends the
            // child before either.
            const int used = use(child.get(), dir, [&] {
                f.ibutton.pages[0][0] = 0x11;
                f.file_list.fs_type = 7;
                f.main_log.position = 2;
            });
            ::_exit(used == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A normal exit means the kill step lay past the end of the save; otherwise the child must
        // have died by SIGKILL.
        completed = WIFEXITED(status);
        if (completed)
            EXPECT_EQ(WEXITSTATUS(status), 0);
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        Card after(card_create(), card_destroy);
        // A fresh card must load the folder after every step.
        ASSERT_EQ(card_load_state(after.get(), dir.c_str()), 0) << "step " << step;
        const auto& g = card_model::firmware(after.get());
        // The old state is the fixture card's ibutton byte with fs_type 0; the new state carries
        // the child's values.
        const bool old_state =
            g.ibutton.pages[0][0] == fw().ibutton.pages[0][0] && g.file_list.fs_type == 0;
        const bool new_state = g.ibutton.pages[0][0] == 0x11 && g.file_list.fs_type == 7;
        EXPECT_TRUE(old_state || new_state) << "step " << step;
        if (completed)
            EXPECT_TRUE(new_state && g.main_log.position == 2);
        // After a load only the lock and the state files may remain, so the temporary files of a
        // cut save are gone.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == ".lock" || name.find(".json") + 5 == name.size())
                << name << " after step " << step;
        }
    }
    EXPECT_TRUE(completed);
}

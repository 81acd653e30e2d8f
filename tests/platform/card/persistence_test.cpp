// The card's state folder.
#include "fixture.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace host;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, which the non-empty check below treats as
// a failure.
std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a 1034-byte record: fs_type in byte 0, fixed bytes at offsets 2 and 9, and the path from
// offset 10, with zeros after it.
Bytes list_record(const std::string& path, uint8_t fs_type) {
    Bytes r(1034, 0);
    r[0] = fs_type;
    r[2] = 0x78;
    r[9] = 0x12;
    std::copy(path.begin(), path.end(), r.begin() + 10);
    return r;
}

} // namespace

class PersistenceTest : public CardTest {
protected:
    // Names the folder after the run's random seed and the test's name and removes any leftover,
    // so each test starts with no folder.
    PersistenceTest() {
        dir = fs::temp_directory_path() /
              ("card_state_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    ~PersistenceTest() override { fs::remove_all(dir); }

    // Loads the saved folder into a second, separate card, which the caller must destroy.
    struct card* reloaded() {
        struct card* other = card_create();
        EXPECT_EQ(card_load_state(other, dir.c_str()), 0);
        return other;
    }

    fs::path dir;
};

TEST_F(PersistenceTest, ListLocationsSurviveAReloadPerLetter) {
    const Bytes files = list_record("lists/\xA0\xA1.fdb", 3);
    const Bytes registry = list_record("reg/r.rdb", 1);
    // The letter is the set-list command's parameter, so each letter keeps its own record, and
    // each must come back unchanged for its own letter after the reload.
    ASSERT_EQ(host.write_command(cmd_set_list, {'K'}, files).status, 0);
    ASSERT_EQ(host.write_command(cmd_set_list, {'*'}, registry).status, 0);
    ASSERT_EQ(card_save_state(card, dir.c_str()), 0);

    struct card* other = reloaded();
    Host other_host(other);
    // The whole data of the read command must equal the record that was written, byte for byte.
    EXPECT_EQ(other_host.read_command(cmd_get_list, {'K'}).data, files);
    EXPECT_EQ(other_host.read_command(cmd_get_list, {'*'}).data, registry);
    card_destroy(other);
}

TEST_F(PersistenceTest, WholeStateRoundTripsUnchanged) {
    auto& f = fw();
    // Moves many parts of the state away from their defaults, so any field that the save or load
    // drops shows up as a difference.
    f.users[999] = f.users[1];
    f.users[999].password = card_model::Text{'p', 'w'};
    f.current.slot = 999;
    f.current.blocked = true;
    f.ibutton.medium = card_model::Medium::cdm;
    f.ibutton.reader = card_model::Reader::crc_error;
    f.ibutton.pages[15][31] = 0xEE;
    f.main_log.position = 3;
    f.integrity_log.position = 2;
    f.settings.disabled_handlers = {0x0F02, 0x0003};
    f.settings.os_mode = false;
    f.os_integrity.configured = true;
    f.os_integrity.entries = {{1, 2, 3, 4, 5, 6, 7, 8}};
    f.device.status_letter = 'a';
    ASSERT_EQ(card_save_state(card, dir.c_str()), 0);

    struct card* other = reloaded();
    const fs::path again = dir / "again";
    // Saves the reloaded card into a subfolder. Comparing the two saves file by file checks that a
    // load followed by a save writes every file again byte for byte.
    ASSERT_EQ(card_save_state(other, again.c_str()), 0);
    for (const char* name : {"device.json", "users.json", "ibutton.json", "main_log.json",
                             "integrity_log.json", "read_positions.json", "lists.json"}) {
        EXPECT_FALSE(read_file(dir / name).empty()) << name;
        EXPECT_EQ(read_file(dir / name), read_file(again / name)) << name;
    }
    const auto& g = card_model::firmware(other);
    EXPECT_EQ(g.current.slot, 999);
    EXPECT_EQ(g.users[999].aum_id, f.users[1].aum_id);
    EXPECT_EQ(g.main_log.position, 3);
    EXPECT_EQ(g.main_log.records.size(), f.main_log.records.size());
    EXPECT_EQ(g.ibutton.reader, card_model::Reader::crc_error);
    EXPECT_EQ(g.settings.disabled_handlers, f.settings.disabled_handlers);
    card_destroy(other);
}

TEST_F(PersistenceTest, TextFieldsAreUtf8AndEveryCp866ByteSurvives) {
    auto& path = fw().file_list.file_path;
    // Fills the first 255 bytes of the path with every value from 1 to 255, so each non-zero byte
    // must go through the UTF-8 text and come back.
    for (size_t i = 0; i < 255; ++i)
        path[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(card_save_state(card, dir.c_str()), 0);
    // The default user's last name must appear as UTF-8 text in the saved users file.
    EXPECT_NE(read_file(dir / "users.json").find("Корнилов"), std::string::npos);

    struct card* other = reloaded();
    EXPECT_EQ(card_model::firmware(other).file_list.file_path, path);
    card_destroy(other);
}

TEST_F(PersistenceTest, FailedLoadLeavesTheCardUnchanged) {
    fw().device.serial = 77;
    // A folder that does not exist fails with -1 and changes nothing.
    EXPECT_EQ(card_load_state(card, (dir / "missing").c_str()), -1);
    EXPECT_EQ(fw().device.serial, 77);

    ASSERT_EQ(card_save_state(card, dir.c_str()), 0);
    const std::string users = read_file(dir / "users.json");
    struct Case {
        const char* file;
        std::string content;
    };
    // Three ways to break one file: a cut-off JSON text, a slot of 1000, and a list entry that is
    // an empty object.
    const Case cases[] = {
        {"users.json", "{"},
        {"users.json", std::string(users).replace(users.find("\"slot\": 0"), 9, "\"slot\": 1000")},
        {"lists.json", "{\"K\": {}}"},
    };
    // Each case breaks one file and checks that the marker serial survives the failed load. It
    // then writes the saved text back, so the next case breaks only its own file.
    for (const Case& c : cases) {
        const std::string saved = read_file(dir / c.file);
        std::ofstream(dir / c.file) << c.content;
        fw().device.serial = 78;
        EXPECT_EQ(card_load_state(card, dir.c_str()), -1) << c.content.substr(0, 40);
        EXPECT_EQ(fw().device.serial, 78);
        std::ofstream(dir / c.file) << saved;
    }
    // With every file restored the load succeeds and brings back the serial 77, the value saved
    // above.
    EXPECT_EQ(card_load_state(card, dir.c_str()), 0);
    EXPECT_EQ(fw().device.serial, 77);
}

// A number the field cannot hold is refused, not cut to the field's width.
TEST_F(PersistenceTest, ValueOutsideItsFieldsRangeFailsTheLoad) {
    ASSERT_EQ(card_save_state(card, dir.c_str()), 0);
    struct Case {
        const char* file;
        const char* field;
        const char* value;
    };
    const Case cases[] = {
        {"device.json", "\"serial\": 1042", "\"serial\": 70000"},
        {"device.json", "\"serial\": 1042", "\"serial\": -1"},
        {"device.json", "\"serial\": 1042", "\"serial\": 1042.5"},
        {"device.json", "\"period\": 0", "\"period\": 4294967296"},
        {"device.json", "\"os_integrity_capacity\": 1024", "\"os_integrity_capacity\": -5"},
        {"users.json", "\"slot\": 0,", "\"slot\": 65537,"},
        {"users.json", "\"failed_logons\": 2", "\"failed_logons\": 65536"},
        {"read_positions.json", "\"main_log\": 0", "\"main_log\": 65536"},
        {"lists.json", "\"fs_type\": 0", "\"fs_type\": 256"},
    };
    // Each case finds the saved field text and swaps in a value the field cannot hold. If the
    // field text is not found, the ASSERT stops the test instead of letting the case pass
    // unchecked.
    for (const Case& c : cases) {
        const std::string saved = read_file(dir / c.file);
        const size_t at = saved.find(c.field);
        ASSERT_NE(at, std::string::npos) << c.file << " " << c.field;
        std::ofstream(dir / c.file) << std::string(saved).replace(at, strlen(c.field), c.value);
        fw().device.serial = 78;
        EXPECT_EQ(card_load_state(card, dir.c_str()), -1) << c.value;
        EXPECT_EQ(fw().device.serial, 78);
        std::ofstream(dir / c.file) << saved;
    }
    // Each field's own limits still load.
    const std::string device = read_file(dir / "device.json");
    // 65535 must load where 70000 was refused above.
    std::ofstream(dir / "device.json")
        << std::string(device).replace(device.find("\"serial\": 1042"), 14, "\"serial\": 65535");
    ASSERT_EQ(card_load_state(card, dir.c_str()), 0);
    EXPECT_EQ(fw().device.serial, 65535);
}

// Renaming the settings key shows that the object is required. An empty settings object then
// loads, and each setting takes its default.
TEST_F(PersistenceTest, SettingsMissingFromTheFolderKeepTheirDefaults) {
    fw().settings.nv_memory_error = true;
    ASSERT_EQ(card_save_state(card, dir.c_str()), 0);
    const std::string device = read_file(dir / "device.json");
    // Each replacement below covers the 10 characters of the quoted key.
    const size_t settings = device.find("\"settings\"");
    ASSERT_NE(settings, std::string::npos);
    fw().settings.nv_memory_error = false;
    fw().device.serial = 5;

    std::ofstream(dir / "device.json") << std::string(device).replace(settings, 10, "\"ignored\"");
    EXPECT_EQ(card_load_state(card, dir.c_str()), -1) << "no settings object at all";
    EXPECT_EQ(fw().device.serial, 5);

    // The original object stays in the file as the unknown member old, and an empty settings
    // object takes its place.
    std::ofstream(dir / "device.json")
        << std::string(device).replace(settings, 10, "\"settings\": {}, \"old\"");
    ASSERT_EQ(card_load_state(card, dir.c_str()), 0);
    // The file's settings sit under the renamed key and are ignored: nv_memory_error is false
    // although it was saved true.
    EXPECT_FALSE(fw().settings.nv_memory_error);
    EXPECT_TRUE(fw().settings.mode_ok);
    EXPECT_EQ(fw().device.serial, 1042);
}

// A regular file stands where a folder is needed, so the subfolder cannot be created and the save
// returns -1.
TEST_F(PersistenceTest, SaveIntoAnUnwritablePlaceFails) {
    const fs::path file = dir / "a-file";
    fs::create_directories(dir);
    std::ofstream(file) << "x";
    EXPECT_EQ(card_save_state(card, (file / "sub").c_str()), -1);
}

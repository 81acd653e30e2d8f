#include "sd_fixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace sdhost;
using card_model::SdProfile;
using card_model::SdSlot;

namespace fs = std::filesystem;

namespace {

constexpr uint64_t mib = 1024 * 1024;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "card-sd-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another process of the PC: its own card, loaded from the folder.
struct OtherProcess {
    explicit OtherProcess(const std::string& dir) : card(card_create()) {
        EXPECT_EQ(card_load_state(card, dir.c_str()), 0);
    }
    ~OtherProcess() { card_destroy(card); }
    struct card* card;
};

} // namespace

class SdStateTest : public SdTest {
protected:
    TempDir dir;
};

TEST_F(SdStateTest, SlotAndBlocksSurviveInTheFolder) {
    card_model::sd_insert(card, SdProfile::sdsc, 8 * mib);
    card_model::sd_set_write_protect(card, true);
    card_model::sd_write_image(card, 5 * 512, Bytes(512, 0x5A));
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    EXPECT_EQ(card_model::sd_image_path(card), dir / "microsd.img") << "the blocks live there now";
    EXPECT_EQ(read_file(dir / "microsd.json"),
              "{\n  \"inserted\": true,\n  \"profile\": \"sdsc\",\n"
              "  \"size_bytes\": 8388608,\n"
              "  \"write_protect\": true\n}\n");
    struct stat st {};
    ASSERT_EQ(stat((dir / "microsd.img").c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), 8 * mib);
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, 1 * mib) << "sparse";

    OtherProcess other(dir.str());
    EXPECT_EQ(card_model::sd_slot(other.card), (SdSlot{true, SdProfile::sdsc, 8 * mib, true}));
    EXPECT_EQ(card_model::sd_read_image(other.card, 5 * 512, 512), Bytes(512, 0x5A));
    // Blocks one process writes, the other reads: both use the one image file.
    card_model::sd_write_image(other.card, 6 * 512, Bytes(512, 0x66));
    EXPECT_EQ(card_model::sd_read_image(card, 6 * 512, 512), Bytes(512, 0x66));
}

TEST_F(SdStateTest, AFolderThatSaysNothingOfTheSlotHasAnEmptyOne) {
    card_model::sd_insert(card, SdProfile::sdhc);
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    fs::remove(dir / "microsd.json");
    OtherProcess other(dir.str());
    EXPECT_FALSE(card_model::sd_slot(other.card).inserted);
}

TEST_F(SdStateTest, AMalformedSlotOrMissingImageLoadsNothing) {
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    struct Case {
        const char* json;
        bool image;
    } cases[] = {
        {"{", false},
        {R"({"inserted": true, "profile": "sdxc", "size_bytes": 1048576, "write_protect": false})",
         true},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1000, "write_protect": false})",
         true},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1048576})", true},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1048576, "write_protect": false})",
         false},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "microsd.json") << c.json;
        fs::remove(dir / "microsd.img");
        if (c.image)
            std::ofstream(dir / "microsd.img").close(), fs::resize_file(dir / "microsd.img", mib);
        struct card* other = card_create();
        card_model::firmware(other).device.serial = 7;
        EXPECT_EQ(card_load_state(other, dir.str().c_str()), -1) << c.json;
        EXPECT_EQ(card_model::firmware(other).device.serial, 7) << "firmware left as it was";
        card_destroy(other);
    }
}

TEST_F(SdStateTest, ChangesMadeElsewhereShowAtTheNextLookAsCardChanges) {
    card_model::sd_insert(card, SdProfile::sdhc);
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    Identity id;
    ASSERT_TRUE(host.identify(id));
    host.set(reg_int_enable, st_card_absent);

    card_model::sd_folder_remove(dir.str());
    EXPECT_EQ(host.status() & (st_card_present | st_card_absent), st_card_absent);
    EXPECT_EQ(card_irq_line(card), 0) << "the control block's mask is off";
    EXPECT_TRUE(host.reg(reg_status) & host.reg(reg_int_enable)) << "SD interrupt raised";

    card_model::sd_folder_insert(dir.str(), SdProfile::mmc, 16 * mib);
    EXPECT_EQ(host.status() & st_card_present, st_card_present);
    EXPECT_EQ(card_model::sd_slot(card).profile, SdProfile::mmc);
    Identity mmc;
    ASSERT_TRUE(host.identify(mmc));
    EXPECT_TRUE(mmc.mmc);

    // The switch moved on a card in the slot: out now, in again a little later.
    card_model::sd_folder_protect(dir.str(), true);
    EXPECT_EQ(host.status() & (st_card_present | st_card_absent), st_card_absent);
    vclock_advance_ns(100 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(host.status() & (st_card_present | st_write_protect),
              st_card_present | st_write_protect);
}

TEST_F(SdStateTest, LoadingTheFolderAgainSeesAnotherProcessesCardChange) {
    card_model::sd_insert(card, SdProfile::sdhc);
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    const uint64_t before = card_model::sd_commands(card).size();
    {
        OtherProcess other(dir.str());
        card_model::sd_remove(other.card);
        ASSERT_EQ(card_save_state(other.card, dir.str().c_str()), 0);
    }
    ASSERT_EQ(card_load_state(card, dir.str().c_str()), 0);
    EXPECT_FALSE(card_model::sd_slot(card).inserted);
    EXPECT_EQ(card_model::sd_commands(card).size(), before);
}

TEST_F(SdStateTest, AProcessThatMissedAnInsertionDoesNotSaveItsOldCardOverIt) {
    card_model::sd_insert(card, SdProfile::sdhc);
    card_model::sd_write_image(card, 0, Bytes(512, 0x11));
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    card_model::sd_folder_remove(dir.str());
    card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 4 * mib);
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    EXPECT_EQ(card_model::sd_folder_slot(dir.str()),
              (SdSlot{true, SdProfile::sdsc, 4 * mib, false}));
    EXPECT_EQ(fs::file_size(dir / "microsd.img"), 4 * mib);
}

TEST_F(SdStateTest, FolderCommandsRefuseWhatTheSlotCannotDo) {
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    EXPECT_THROW(card_model::sd_folder_remove(dir.str()), std::runtime_error);
    EXPECT_THROW(card_model::sd_folder_protect(dir.str(), true), std::runtime_error);
    EXPECT_THROW(card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 4096 * mib),
                 std::runtime_error);
    card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 2 * mib);
    EXPECT_THROW(card_model::sd_folder_insert(dir.str(), SdProfile::sdhc, 2 * mib),
                 std::runtime_error);
    EXPECT_EQ(card_model::sd_folder_slot(dir.str()).profile, SdProfile::sdsc);
}

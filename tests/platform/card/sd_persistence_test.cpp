/*
 * Tests how the microSD slot is stored in a card's state folder, with microsd.json holding the
 * slot and microsd.img a sparse image of the blocks. A second card object loaded from the same
 * folder stands in for another process; both share the one image file. Other tests cover faults
 * that malformed or unusable files leave while the rest of the card still loads, and the folder
 * commands (sd_folder_*). Slot changes made there show at a card's next status read, are refused
 * when the slot cannot make them, and are not overwritten when a process saves.
 */
#include "sd_fixture.hpp"
#include "temp_dir.hpp"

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

// A missing file reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another process of the PC: its own card, loaded from the folder.
struct OtherProcess {
    // EXPECT rather than ASSERT, so a failed load still leaves a card for the destructor to free.
    explicit OtherProcess(const std::string& dir) : card(card_create()) {
        EXPECT_EQ(card_load_state(card, dir.c_str()), 0);
    }
    ~OtherProcess() { card_destroy(card); }
    struct card* card;
};

} // namespace

class SdStateTest : public SdTest {
protected:
    card_test::TempDir dir{"card-sd"};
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
    // st_blocks counts 512-byte units, so an 8 MiB image with under 1 MiB allocated is mostly
    // holes.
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

// The slot is one part of the card: a broken slot leaves the firmware's state loaded and says
// why the microSD cannot be used.
TEST_F(SdStateTest, AMalformedSlotOrUnusableImageLeavesTheRestOfTheCardWorking) {
    // A firmware field set before saving shows that the rest of the card still loads when the slot
    // does not.
    card_model::firmware(card).device.serial = 4321;
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    struct Case {
        const char* json;
        enum { none, fits, small, folder } image;
        bool present;      // the slot shows a card
        const char* fault; // a part of the fault's text
    } cases[] = {
        {"{", Case::none, false, "microsd.json is malformed"},
        {R"({"inserted": true, "profile": "sdxc", "size_bytes": 1048576, "write_protect": false})",
         Case::fits, false, "unknown card profile sdxc"},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1000, "write_protect": false})",
         Case::fits, false, "microsd.json is malformed"},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1048576})", Case::fits, false,
         "microsd.json is malformed"},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1048576, "write_protect": false})",
         Case::none, true, "can't open the card image "},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1048576, "write_protect": false})",
         Case::small, true, "microsd.img holds 4096 bytes, not the card's 1048576"},
        {R"({"inserted": true, "profile": "sdhc", "size_bytes": 1048576, "write_protect": false})",
         Case::folder, true, "microsd.img: Is a directory"},
    };
    // Bad JSON shows no card, whereas a good slot with a missing, short or directory image shows a
    // card that never answers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case rewrites the slot file and replaces the image, and remove_all also clears a
        // directory left by an earlier case, so cases do not affect each other.
        std::ofstream(dir / "microsd.json") << c.json;
        fs::remove_all(dir / "microsd.img");
        if (c.image == Case::folder)
            fs::create_directory(dir / "microsd.img");
        else if (c.image != Case::none)
            std::ofstream(dir / "microsd.img").close(),
                fs::resize_file(dir / "microsd.img", c.image == Case::fits ? mib : 4096);
        // Each case uses a fresh card on a reset clock with its own started host.
        vclock_reset();
        struct card* other = card_create();
        sdhost::Host other_host(other);
        other_host.start();
        ASSERT_EQ(card_load_state(other, dir.str().c_str()), 0);
        EXPECT_EQ(card_model::firmware(other).device.serial, 4321);
        EXPECT_NE(card_model::sd_fault(other).find(c.fault), std::string::npos)
            << card_model::sd_fault(other);
        // sd_folder_fault must report the same text read from the folder alone.
        EXPECT_EQ(card_model::sd_folder_fault(dir.str()), card_model::sd_fault(other))
            << "told without a card object alike";
        EXPECT_EQ(other_host.status() & (st_card_present | st_card_absent),
                  c.present ? st_card_present : st_card_absent);
        EXPECT_EQ(other_host.command(55, 0, sdhost::short_response).status, st_cmd_timeout)
            << "no card answers";
        EXPECT_EQ(card_save_state(other, dir.str().c_str()), 0);
        // Saving a card whose slot failed to load leaves microsd.json exactly as it was written.
        EXPECT_EQ(read_file(dir / "microsd.json"), c.json)
            << "the slot's file is left for a person";
        card_destroy(other);
    }
}

TEST_F(SdStateTest, AnImageThatCannotBeWrittenLeavesACardThatNeverAnswers) {
    card_model::sd_insert(card, SdProfile::sdhc);
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    EXPECT_EQ(card_model::sd_fault(card), "");
    fs::permissions(dir / "microsd.img", fs::perms::owner_read | fs::perms::group_read);
    // Checked after the permission change, since root can write a read-only file and the open
    // would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "the owner of every file may write it";
    OtherProcess other(dir.str());
    EXPECT_TRUE(card_model::sd_slot(other.card).inserted);
    EXPECT_EQ(card_model::sd_fault(other.card),
              "can't open the card image " + (dir / "microsd.img") + ": Permission denied");
}

TEST_F(SdStateTest, ChangesMadeElsewhereShowAtTheNextLookAsCardChanges) {
    card_model::sd_insert(card, SdProfile::sdhc);
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    Identity id;
    ASSERT_TRUE(host.identify(id));
    // Enabling only the absent bit lets the removal below show as an SD interrupt.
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
    // A write-protect change reads as a removal at once and a reinsertion with the protect bit 100
    // ms later.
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
    // Reloading the folder adds nothing to the card's command log.
    EXPECT_EQ(card_model::sd_commands(card).size(), before);
}

TEST_F(SdStateTest, AProcessThatMissedAnInsertionDoesNotSaveItsOldCardOverIt) {
    card_model::sd_insert(card, SdProfile::sdhc);
    card_model::sd_write_image(card, 0, Bytes(512, 0x11));
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    card_model::sd_folder_remove(dir.str());
    card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 4 * mib);
    // The saving process had the old SDHC card, yet the folder keeps the 4 MiB SDSC slot and image
    // inserted behind its back.
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    EXPECT_EQ(card_model::sd_folder_slot(dir.str()),
              (SdSlot{true, SdProfile::sdsc, 4 * mib, false}));
    EXPECT_EQ(fs::file_size(dir / "microsd.img"), 4 * mib);
}

TEST_F(SdStateTest, FolderCommandsRefuseWhatTheSlotCannotDo) {
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    // With an empty slot, removing or protecting is refused, and so is an SDSC of 4096 MiB.
    EXPECT_THROW(card_model::sd_folder_remove(dir.str()), std::runtime_error);
    EXPECT_THROW(card_model::sd_folder_protect(dir.str(), true), std::runtime_error);
    EXPECT_THROW(card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 4096 * mib),
                 std::runtime_error);
    card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 2 * mib);
    // A second insertion into an occupied slot is refused and leaves the first card's profile.
    EXPECT_THROW(card_model::sd_folder_insert(dir.str(), SdProfile::sdhc, 2 * mib),
                 std::runtime_error);
    EXPECT_EQ(card_model::sd_folder_slot(dir.str()).profile, SdProfile::sdsc);
}

TEST_F(SdStateTest, ACardCanBePulledOutOfASlotWhoseFileIsMalformed) {
    ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
    std::ofstream(dir / "microsd.json") << R"({"inserted": true, "profile": "sdhc"})";
    // With a malformed slot file, only removal is accepted; after it, a new card can go in.
    EXPECT_THROW(card_model::sd_folder_protect(dir.str(), true), std::runtime_error);
    EXPECT_THROW(card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 2 * mib),
                 std::runtime_error)
        << "the card the file meant may still be in the slot";
    card_model::sd_folder_remove(dir.str());
    EXPECT_FALSE(card_model::sd_folder_slot(dir.str()).inserted);
    card_model::sd_folder_insert(dir.str(), SdProfile::sdsc, 2 * mib);
    EXPECT_EQ(card_model::sd_folder_slot(dir.str()),
              (SdSlot{true, SdProfile::sdsc, 2 * mib, false}));
}

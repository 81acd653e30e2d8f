/*
 * Checks the helpers that choose reply letters, the contents of the route-test block, and the byte
 * offsets of the card record structures.
 */
#include "tvrl_params.h"
#include "tvrl_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

TEST(ListLetter, OnlySelectorZeroIsTheFileList) {
    const struct {
        uint8_t selector;
        char letter;
    } cases[] = {{0, 'K'}, {1, '*'}, {254, '*'}, {255, '*'}};
    // Selector 0 gives 'K'; 1, 254 and 255 all give '*'.
    for (const auto& c : cases)
        EXPECT_EQ(tvrl_list_letter(c.selector), c.letter) << int(c.selector);
}

TEST(HrngTestLetter, OnlyTheLowTwoBitsOfTheModeCount) {
    const struct {
        uint32_t mode;
        char letter;
    } cases[] = {{0, 'a'}, {1, 'K'}, {2, '*'}, {3, 'a'}, {5, 'K'}, {6, '*'}, {0xFFFFFFFF, 'a'}};
    for (const auto& c : cases)
        EXPECT_EQ(tvrl_hrng_test_letter(c.mode), c.letter) << c.mode;
}

TEST(RouteTest, BlockIsTheTextThenZeroBytes) {
    uint8_t block[LPC_MAX_PARAMS];
    // Filling with 0xAA first means any byte the helper fails to write shows up in the zero check
    // below.
    std::memset(block, 0xAA, sizeof(block));
    tvrl_route_test_block(block);
    const std::string text =
        "Hello, dear Device! This is Tavrel-PCI Linux driver. Answer me, please...";
    // The text is pinned at 73 bytes so the zero check starts right after its last character.
    ASSERT_EQ(text.size(), 73u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), text.size()), text);
    for (size_t i = text.size(); i < sizeof(block); ++i)
        EXPECT_EQ(block[i], 0) << i;
}

// These offsets fix each record's layout byte by byte; a change of field order, size or packing
// fails here.
TEST(Records, FieldsSitAtTheirCardOffsets) {
    EXPECT_EQ(offsetof(cur_userinfo_rec, aum_type), 136u);
    EXPECT_EQ(offsetof(cur_userinfo_rec, successful_logons), 138u);
    EXPECT_EQ(offsetof(cur_userinfo_rec, blocked), 142u);
    EXPECT_EQ(offsetof(cur_userinfo_rec, autologon_enabled), 145u);
    EXPECT_EQ(offsetof(device_id_data, installation_date), 10u);
    EXPECT_EQ(offsetof(device_id_data, status), 14u);
    EXPECT_EQ(offsetof(device_id_data, device_id), 15u);
    EXPECT_EQ(offsetof(mainlog_record, event_code), 142u);
    EXPECT_EQ(offsetof(mainlog_record, params), 146u);
    EXPECT_EQ(offsetof(integritylog_record, object_number), 4u);
    EXPECT_EQ(offsetof(userdb_rec, role), 136u);
    EXPECT_EQ(offsetof(userdb_rec, ik_expiry_days), 146u);
    EXPECT_EQ(offsetof(userdb_rec, password), 148u);
    EXPECT_EQ(offsetof(integrity_control_params, fs_serial), 2u);
    EXPECT_EQ(offsetof(integrity_control_params, file_path), 10u);
    EXPECT_EQ(offsetof(integrity_control_request, params), 1u);
    EXPECT_EQ(offsetof(ibutton_page, data), 2u);
    EXPECT_EQ(offsetof(os_integrity_update, entries), 2u);
}

} // namespace

/*
 * Checks that the simulated printk stores each message as a level and its text without the
 * trailing newline, that KERN_CONT appends to the previous entry, and that clearing empties the
 * log.
 */
#include <linux/kernel.h>

#include "lsim/printk_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Printk : public ::testing::Test {
protected:
    // The log is shared, so clearing it makes indexes 0, 1 and 2 refer only to this test's lines.
    void SetUp() override { lsim_printk_clear(); }
};

TEST_F(Printk, KeepsEachLineWithItsLevel) {
    printk(KERN_ERR "tvrl_tpm: unsupported FPGA revision (0x%04X).\n", 0xD003);
    printk(KERN_NOTICE "notice %d\n", 5);
    printk("no level\n");
    ASSERT_EQ(lsim_printk_count(), 3u);
    EXPECT_EQ(lsim_printk_level(0), 3);
    EXPECT_STREQ(lsim_printk_text(0), "tvrl_tpm: unsupported FPGA revision (0xD003).");
    EXPECT_EQ(lsim_printk_level(1), 5);
    EXPECT_STREQ(lsim_printk_text(1), "notice 5");
    // A message with no level prefix is stored at LOGLEVEL_DEFAULT.
    EXPECT_EQ(lsim_printk_level(2), LOGLEVEL_DEFAULT);
}

TEST_F(Printk, ContinuationJoinsThePreviousLine) {
    printk(KERN_INFO "first");
    printk(KERN_CONT " and more\n");
    ASSERT_EQ(lsim_printk_count(), 1u);
    EXPECT_STREQ(lsim_printk_text(0), "first and more");
    EXPECT_EQ(lsim_printk_level(0), 6);
}

TEST_F(Printk, ClearEmptiesTheLog) {
    pr_warn("x\n");
    lsim_printk_clear();
    EXPECT_EQ(lsim_printk_count(), 0u);
    // Asking for an index past the end gives a null text.
    EXPECT_EQ(lsim_printk_text(0), nullptr);
}

} // namespace

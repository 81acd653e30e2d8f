// The kernel's debugging checks: each rule a driver breaks stops the test with the kernel's kind
// of message, and the same work done by the rules passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lsim/user_buffer.hpp"

extern "C" {
#include <linux/dma-mapping.h>
#include <linux/pci.h>
#include <linux/slab.h>
}

#include "card_model.h"
#include "vclock.h"

extern "C" {
#include "faulty_driver.h"
#include "lsim/dma_host.h"
#include "lsim/pci_host.h"
}

namespace {

// Interrupt line that the two in-handler faults request, raise and free again through
// run_in_interrupt.
constexpr unsigned int kIrq = 77;

// One broken rule: a name that labels a failed expectation, a call that breaks the rule, and a
// regular expression that the dying process's output must match.
struct Fault {
    const char* name;
    std::function<void()> run;
    const char* message;
};

TEST(DebugChecksDeathTest, EachBrokenRuleStopsTheTestWithAMessage) {
    // The threadsafe style re-executes the test binary for each death statement instead of forking
    // the current process as it stands.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Four bytes of simulated user space, captured by reference by the two faults that need a user
    // pointer.
    lsim::UserBuffer user(4);
    // The messages are regular expressions, so literal parentheses are escaped, and ".*" skips
    // text such as the faulting address.
    const Fault faults[] = {
        {"msleep under a spin lock", faulty_msleep_under_spin_lock,
         "BUG: sleeping function called from invalid context: msleep \\(in_atomic\\(\\): 1"},
        {"down with interrupts saved", faulty_down_with_irqs_saved,
         "BUG: sleeping function called from invalid context: down \\(in_atomic\\(\\): 1, "
         "irqs_disabled\\(\\): 1"},
        {"GFP_KERNEL under a spin lock", faulty_gfp_kernel_under_spin_lock,
         "invalid context: kmalloc with GFP_KERNEL"},
        {"copy_to_user under a spin lock",
         [&] { faulty_copy_to_user_under_spin_lock(user.user()); },
         "invalid context: copy_to_user"},
        {"a wait under a spin lock", faulty_wait_under_spin_lock,
         "invalid context: wait_event_interruptible_timeout"},
        {"schedule in an interrupt handler", [] { faulty_schedule_in_interrupt(kIrq); },
         "invalid context: schedule \\(in_atomic\\(\\): 0, irqs_disabled\\(\\): 1, in_irq\\(\\): "
         "1"},
        {"copy_from_user in an interrupt handler", [] { faulty_copy_in_interrupt(kIrq); },
         "invalid context: copy_from_user .*in_irq\\(\\): 1"},
        {"a user pointer read directly", [&] { faulty_read_user_pointer(user.user()); },
         "BUG: unable to handle kernel paging request at .*: the kernel touched a user address "
         "directly"},
        {"unlock of a free lock", faulty_unlock_of_a_free_lock,
         "BUG: spin_unlock of a lock that is not held"},
        {"a lock taken twice", faulty_lock_taken_twice, "BUG: spinlock recursion"},
        {"flags restored out of order", faulty_restore_out_of_order,
         "BUG: local_irq_restore out of order"},
        {"made-up flags restored", faulty_restore_of_made_up_flags,
         "BUG: local_irq_restore with flags that no save returned"},
    };
    // Each fault runs in its own child process, so a lock left held by one fault does not affect
    // the next; a mismatch is reported under the fault's name.
    for (const Fault& f : faults)
        EXPECT_DEATH(f.run(), f.message) << f.name;
}

// The card's function on the bus, its driver not yet started.
class CardFunction : public ::testing::Test {
protected:
    // Adds a card built from the default configuration for the two given ids; dev_ is the pci_dev
    // that the driver functions receive.
    void SetUp() override {
        lsim_pci_card_config cfg;
        lsim_pci_default_config(&cfg, 0x1234, 0x5678);
        dev_ = lsim_pci_add_card(card_, &cfg);
    }
    // The bus functions are removed before the card they were added for is destroyed.
    void TearDown() override {
        lsim_pci_remove_all();
        card_destroy(card_);
    }
    // Created when the fixture is constructed, so the card already exists when SetUp adds it to
    // the bus.
    struct card* card_ = card_create();
    pci_dev* dev_ = nullptr;
};

using CardFunctionDeathTest = CardFunction;

TEST_F(CardFunctionDeathTest, BarsAreUsedOnlyEnabledAndRequested) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Each statement runs in a child process, so the device enabled by the later faults stays
    // disabled in the parent and for the next check.
    EXPECT_DEATH(faulty_read_bar_before_enable(dev_),
                 "BUG: PCI BAR access before pci_enable_device: inw at 0xE000");
    EXPECT_DEATH(faulty_read_unrequested_ports(dev_),
                 "BUG: access to a region that was not requested: inw at 0xE000");
    EXPECT_DEATH(faulty_read_unrequested_window(dev_),
                 "BUG: access to a region that was not requested: ioread32 at 0xFEB00000");
}

// The done-right path must leave the bus as it found it: no port claims remain and the device is
// disabled again. Only the port word is compared with the card's register.
TEST_F(CardFunction, BarsUsedByTheRulesReachTheCard) {
    uint16_t port_word = 0;
    uint32_t window_word = 0;
    ASSERT_EQ(faulty_bar_reads_done_right(dev_, &port_word, &window_word), 0);
    EXPECT_EQ(port_word, card_ctrl_read16(card_, 0));
    EXPECT_EQ(lsim_ioport_claims(), 0);
    EXPECT_EQ(lsim_pci_is_enabled(dev_), 0);
}

// Starts a one-block DMA segment from host memory to the card and lets the bus run; true when the
// segment ended (its interrupt is up) and the block reached the SD-master's transmit FIFO.
bool dma_block_to_card(struct card* card, pci_dev* dev, std::vector<uint8_t>& block) {
    // The page only wraps the vector's bytes; 512 bytes of it form the single segment.
    struct page page = {block.data()};
    struct scatterlist sg[1];
    sg_init_table(sg, 1);
    sg_set_page(&sg[0], &page, 512, 0);
    // A mapping that does not yield exactly one entry ends the attempt before anything is written
    // to the card.
    if (dma_map_sg(&dev->dev, sg, 1, DMA_TO_DEVICE) != 1)
        return false;
    // The bus address is truncated to 32 bits for the register write.
    card_ctrl_write32(card, 40, uint32_t(sg_dma_address(&sg[0])));
    card_ctrl_write16(card, 44, 1);
    card_ctrl_write16(card, 4, 0x0500);
    // One virtual millisecond gives the card time to run the transfer before its state is read.
    vclock_advance_ns(VCLOCK_NS_PER_MS);
    const bool ended = (card_ctrl_read16(card, 4) & 0x1000) != 0;
    const bool arrived = (card_sd_read32(card, 52) & 0x200000) != 0;
    card_ctrl_write16(card, 4, 0x0600);
    card_ctrl_write16(card, 4, 0x0204);
    // Unmapping happens whether or not the transfer worked, so repeated calls leave no live
    // mapping behind; the test checks this afterward.
    dma_unmap_sg(&dev->dev, sg, 1, DMA_TO_DEVICE);
    return ended && arrived;
}

// Both the virtual clock and the DMA bookkeeping are reset, so no earlier mapping or scheduled
// event can change the result.
TEST_F(CardFunction, TheCardReachesMappedMemoryOnlyAsBusMaster) {
    vclock_reset();
    lsim_dma_reset();
    std::vector<uint8_t> block(512, 0x5A);
    // The first attempt fails only because bus mastering is still off; the same block then
    // succeeds after pci_set_master.
    EXPECT_FALSE(dma_block_to_card(card_, dev_, block)) << "not yet a bus master";
    pci_set_master(dev_);
    EXPECT_TRUE(dma_block_to_card(card_, dev_, block));
    EXPECT_EQ(lsim_dma_live_mappings(), 0u);
}

TEST(DebugChecks, AtomicWorkDoneByTheRulesPasses) {
    lsim::UserBuffer user(1);
    faulty_atomic_work_done_right(user.user());
    // The driver copies an unzeroed GFP_ATOMIC byte out, so the user sees the allocation poison.
    EXPECT_EQ(user[0], POISON_INUSE) << "an atomic allocation is poisoned too";
}

} // namespace

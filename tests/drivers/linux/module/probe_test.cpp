// Probe, remove and suspend of the PCI binding over the card model: the failure of each step
// with its one log line, result and clean-up; revisions and BAR2; the bridge; the loopback
// interrupt; one card only; the shared interrupt handler.
#include <functional>

#include "module_fixture.hpp"

extern "C" {
#include "hw_tpm_exports.h"
#include "lsim/io_bus.h"
#include "tvrl_blkdev.h"
#include "tvrl_fpga_io.h"
#include "tvrl_pci.h"
#include "tvrl_sd_master.h"
#include "tvrl_sdm_regs.h"
#include <linux/ioport.h>
}

namespace {

// Log lines of a successful probe, at notice (5) and info (6) level, repeated in most expected-log
// lists below.
const std::string using_line =
    "5 tvrl_tpm: using I/O at (0xE000, 0xE100), MEM at 0xFEB00000, IRQ 300.";
const std::string prefetch_line =
    "6 tvrl_tpm: PCI blind prefetch enabled for PEX811x at 0xFEA00000.";

// Port handler for the second loopback case: every read returns 0xDEAD and drop discards every
// write, so the 0xBEEF written never comes back.
uint32_t echo_dead(void*, uint32_t, unsigned) {
    return 0xDEAD;
}
void drop(void*, uint32_t, uint32_t, unsigned) {}

class ProbeTest : public ModuleTest {
protected:
    // Checks each resource a probe can take: the binding, the enabled device, port and memory
    // claims, remaps, the IRQ handler, the char-device region, both nodes and tvrl_dev_found.
    void expect_nothing_held() {
        EXPECT_FALSE(lsim_pci_is_bound(dev_));
        EXPECT_FALSE(lsim_pci_is_enabled(dev_));
        EXPECT_EQ(lsim_ioport_claims(), 0);
        EXPECT_EQ(lsim_iomem_claims(), 0);
        EXPECT_EQ(lsim_io_remapped_count(), 0u);
        EXPECT_EQ(lsim_irq_handler_count(cfg_.irq), 0);
        EXPECT_EQ(lsim_chrdev_regions(), 0);
        EXPECT_FALSE(lsim_path_exists("/dev/hw_tpm"));
        EXPECT_FALSE(lsim_path_exists("/proc/hw_tpm"));
        EXPECT_FALSE(tvrl_dev_found);
    }
};

// One probe step made to fail. arrange runs before plug to change the config or inject a fault;
// after_plug changes mappings that only exist once the card is plugged.
struct FailureRow {
    std::string step;
    std::function<void(ProbeTest&, lsim_pci_card_config&)> arrange; // before plugging
    std::function<void(ProbeTest&)> after_plug;
    int result;
    std::vector<std::string> lines;
};

// Another owner claims ports inside BAR0 (0xE000 plus 0x40), so the module's request_region fails
// with -16.
void claim_ports(unsigned long start, unsigned long n) {
    ASSERT_NE(request_region(start, n, "other"), nullptr);
}

// In the loopback rows an unmapped range reads back 0xFFFF, as their expected lines show. In the
// bridge rows the PCIBIOS codes 0x86 and 0x87 come back as -19 and -14. The class_create row
// expects -16 even though the injected error is -12.
std::vector<FailureRow> failure_rows() {
    auto none = [](ProbeTest&, lsim_pci_card_config&) {};
    auto nothing = [](ProbeTest&) {};
    return {
        {"enable",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_fail_enable_device(-5); },
         nothing,
         -5,
         {}},
        {"bar0_type",
         [](ProbeTest&, lsim_pci_card_config& c) { c.bar[0].kind = LSIM_BAR_MEM; },
         nothing,
         -19,
         {"3 tvrl_tpm: can't find device IO resources (BAR0)."}},
        {"bar0_claimed",
         [](ProbeTest&, lsim_pci_card_config&) { claim_ports(0xE020, 4); },
         nothing,
         -16,
         {"3 tvrl_tpm: request_region failed for main I/O region (BAR0=0xE000,0x0040)."}},
        {"bar1_type",
         [](ProbeTest&, lsim_pci_card_config& c) { c.bar[1].kind = LSIM_BAR_NONE; },
         nothing,
         -19,
         {"3 tvrl_tpm: can't find device IO resources (BAR1)."}},
        {"bar1_claimed",
         [](ProbeTest&, lsim_pci_card_config&) { claim_ports(0xE100, 1); },
         nothing,
         -16,
         {"3 tvrl_tpm: request_region failed for SD-master I/O region (BAR1=0xE100,0x0080)."}},
        {"bar2_claimed",
         [](ProbeTest&, lsim_pci_card_config&) {
             ASSERT_NE(request_mem_region(0xFEB00100, 16, "other"), nullptr);
         },
         nothing,
         -16,
         {"3 tvrl_tpm: request_region failed for device I/O region (BAR2=0xFEB00000,0x0200)."}},
        {"port_loopback_1",
         none,
         [](ProbeTest&) { lsim_io_unmap_ports(0xE000); },
         -5,
         {using_line, "3 tvrl_tpm: loopback I/O #1 error(W:0xDEAD,R:0xFFFF)."}},
        {"port_loopback_2",
         none,
         [](ProbeTest&) {
             lsim_io_unmap_ports(0xE000);
             lsim_io_handler h{echo_dead, drop, nullptr};
             lsim_io_map_ports(0xE000, 0x40, &h);
         },
         -5,
         {using_line, "3 tvrl_tpm: loopback I/O #2 error(W:0xBEEF,R:0xDEAD)."}},
        {"revision",
         [](ProbeTest& t, lsim_pci_card_config&) { card_set_revision(t.card_, 0xD003); },
         nothing,
         -19,
         {using_line, "3 tvrl_tpm: unsupported FPGA revision (0xD003)."}},
        {"window_loopback",
         none,
         [](ProbeTest&) { lsim_io_unmap_memory(0xFEB00000); },
         -5,
         {using_line, "3 tvrl_tpm: loopback I/O #1 error(W:0xDEAD,R:0xFFFF)."}},
        {"bridge_vid",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_pci_fail_config_read(0, 0x86); },
         nothing,
         -19,
         {using_line,
          "3 tvrl_tpm: Failed to read VID from bridge device configuration space (-19)."}},
        {"bridge_did",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_pci_fail_config_read(2, 0x87); },
         nothing,
         -14,
         {using_line,
          "3 tvrl_tpm: Failed to read DID from bridge device configuration space (-14)."}},
        {"sd_master",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_fail_dma_mask(-5); },
         nothing,
         -19,
         {using_line, prefetch_line, "3 tvrl_tpm: No usable DMA configuration, aborting.",
          "3 tvrl_tpm: SD-master initialization failure."}},
        {"request_irq",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_fail_request_irq(-22); },
         nothing,
         -22,
         {using_line, prefetch_line, "3 tvrl_tpm: can't get assigned irq 300."}},
        {"loopback_irq",
         [](ProbeTest& t, lsim_pci_card_config&) {
             card_model::hardware_faults(t.card_).loopback_irq_suppressed = true;
         },
         nothing,
         -5,
         {using_line, prefetch_line, "3 tvrl_tpm: loopback interrupt timeout."}},
        {"route_test",
         [](ProbeTest& t, lsim_pci_card_config&) {
             card_model::TransactionFaults f;
             f.status = 0x0008;
             card_model::queue_faults(t.card_, f);
         },
         nothing,
         -19,
         {using_line, prefetch_line, "3 tvrl_tpm: Device<->Host route test failed."}},
        {"procfs",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_fail_proc_create(); },
         nothing,
         -12,
         {using_line, prefetch_line}},
        {"chrdev_region",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_fail_chrdev_region(-16); },
         nothing,
         -16,
         {using_line, prefetch_line, "3 tvrl_tpm: can't get major number (0,2)."}},
        {"cdev_add",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_fail_cdev_add(-17); },
         nothing,
         -17,
         {using_line, prefetch_line, "3 tvrl_tpm: can't add character device (0,2)."}},
        {"class_create",
         [](ProbeTest&, lsim_pci_card_config&) { lsim_fail_class_create(-12); },
         nothing,
         -16,
         {using_line, prefetch_line,
          "3 tvrl_tpm: can't register class hardware_tpm for device driver."}},
    };
}

// Combines ProbeTest's helpers with a FailureRow parameter.
class ProbeFailure : public ProbeTest, public ::testing::WithParamInterface<FailureRow> {};

// After a failed probe, checks that the module holds no resource and that the exported HRNG read
// gives -19. A rebuilt card must then probe cleanly and get the memory accessors again.
TEST_P(ProbeFailure, LogsItsLineReleasesEverythingAndLetsTheNextProbeSucceed) {
    const FailureRow& row = GetParam();
    row.arrange(*this, cfg_);
    plug();
    row.after_plug(*this);
    // The log is cleared after plugging, so only the probe's own lines are compared.
    lsim_printk_clear();
    EXPECT_EQ(load(), row.result);
    EXPECT_EQ(log_lines(), row.lines);
    // Whatever others hold is theirs; the module holds nothing.
    release_region(0xE020, 4);
    release_region(0xE100, 1);
    release_mem_region(0xFEB00100, 16);
    expect_nothing_held();
    uint8_t bytes[2];
    EXPECT_EQ(hw_tpm_read_hrng_data(bytes, 2), -19);

    // A clean start: the next probe of a working card succeeds.
    unload();
    // Everything is rebuilt as in SetUp, with faults reset, so the second probe sees a working
    // card.
    lsim_pci_remove_all();
    lsim_reset_faults();
    card_destroy(card_);
    card_ = card_create();
    lsim_pci_default_config(&cfg_, TVRL_PCI_VENDOR_ID, TVRL_PCI_DEVICE_ID);
    dev_ = nullptr;
    EXPECT_EQ(load(), 0);
    EXPECT_TRUE(tvrl_dev_found);
    EXPECT_EQ(tvrl_pci_ctrl_read, fpga_ctrl_read_mem);
}

INSTANTIATE_TEST_SUITE_P(EachStep, ProbeFailure, ::testing::ValuesIn(failure_rows()),
                         [](const auto& info) { return info.param.step; });

// After a good probe, control offset 6 holds 0x9400: the SD-master (0x0400), DMA (0x1000) and
// loopback (0x8000) sources the handler matrix uses. Two port regions and one memory region are
// claimed.
TEST_F(ProbeTest, SuccessOffersTheInterfacesAndEnablesTheServiceInterrupts) {
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{using_line, prefetch_line}));
    EXPECT_TRUE(lsim_path_exists("/dev/hw_tpm"));
    EXPECT_TRUE(lsim_path_exists("/dev/hw_tpm_rng"));
    EXPECT_STREQ(lsim_node_class("/dev/hw_tpm"), "hardware_tpm");
    EXPECT_EQ(lsim_proc_mode("hw_tpm"), 0444);
    EXPECT_EQ(card_ctrl_read16(card_, 6), 0x9400);
    EXPECT_EQ(lsim_irq_handler_count(300), 1);
    EXPECT_EQ(tvrl_int_line, 300u);
    EXPECT_EQ(tvrl_sd_master_dev.card_change_cb, tvrl_revalidate_blkdev);
    EXPECT_EQ(lsim_ioport_claims(), 2);
    EXPECT_EQ(lsim_iomem_claims(), 1);
    EXPECT_EQ(lsim_module_param_perm("sd_blkdev_name"), 0);
}

// After unload the card-change callback is cleared, the SD card-change interrupt is disabled, the
// mask at offset 6 is zero and nothing is held.
TEST_F(ProbeTest, RemoveReleasesEverythingInTurn) {
    ASSERT_EQ(load(), 0);
    unload();
    // The block device let go of the card's changes before the regions went.
    EXPECT_EQ(tvrl_sd_master_dev.card_change_cb, nullptr);
    EXPECT_EQ(card_sd_read32(card_, SDM_REG_INT_ENABLE) & SDM_ST_CARD_CHANGE, 0u);
    EXPECT_EQ(card_ctrl_read16(card_, 6), 0);
    expect_nothing_held();
}

// Revisions below 0xD007 disable DMA and allow 128 segments, against 32. The memory accessors are
// chosen only for 0xD007 with BAR2. 0xD004 keeps the port accessors and skips the prefetch line
// even with BAR2.
TEST_F(ProbeTest, RevisionAndWindowChooseTheAccessors) {
    struct Case {
        uint16_t revision;
        bool bar2;
        bool memory;
        std::vector<std::string> lines;
    };
    const std::string no_bar2 =
        "5 tvrl_tpm: Can't find device MEM resources (BAR2). Using legacy I/O interface.";
    const std::string io_only = "5 tvrl_tpm: using I/O at (0xE000, 0xE100), IRQ 300.";
    auto old_fpga = [](const char* rev) {
        return std::vector<std::string>{
            std::string("6 tvrl_tpm: Device FPGA revision (") + rev +
                ") doesn't support DMA. SD DMA disabled.",
            std::string("6 tvrl_tpm: High-speed SD-card (SDR25 mode) transfer not supported by "
                        "current FPGA revision (") +
                rev + ")."};
    };
    std::vector<Case> cases = {
        {0xD004, true, false, {using_line}},
        {0xD006, false, false, {no_bar2, io_only}},
        {0xD007, false, false, {no_bar2, io_only}},
        {0xD007, true, true, {using_line, prefetch_line}},
    };
    auto d004 = old_fpga("0xD004"), d006 = old_fpga("0xD006");
    cases[0].lines.insert(cases[0].lines.end(), d004.begin(), d004.end());
    cases[1].lines.insert(cases[1].lines.end(), d006.begin(), d006.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        // TearDown and SetUp give each case a fresh card and config.
        TearDown();
        SetUp();
        if (!c.bar2)
            cfg_.bar[2].kind = LSIM_BAR_NONE;
        card_set_revision(card_, c.revision);
        plug();
        lsim_printk_clear();
        EXPECT_EQ(load(), 0);
        EXPECT_EQ(log_lines(), c.lines);
        EXPECT_EQ(tvrl_pci_ctrl_read, c.memory ? fpga_ctrl_read_mem : fpga_ctrl_read_io);
        EXPECT_EQ(tvrl_pci_sd_write, c.memory ? fpga_sd_write_mem : fpga_sd_write_io);
        EXPECT_EQ(no_dma, c.revision < 0xD007);
        EXPECT_EQ(tvrl_sd_max_segments, c.revision < 0xD007 ? 128u : 32u);
    }
}

// Only bridges 0x8111 and 0x8112 with a good BAR0 get tuned. The test seeds window 0x100C with all
// ones, and tuning clears two bits, giving 0xE7FFFFFF, and sets bit 0 of config 0x48.
TEST_F(ProbeTest, BridgeTuningSetsBlindPrefetchOnPex811xOnly) {
    struct Case {
        uint16_t device;
        uint64_t bar0_base;
        bool with_bridge;
        bool tuned;
        std::string line; // besides the "using" line
    };
    const std::vector<Case> cases = {
        {0x8112, 0xFEA00000, true, true, prefetch_line},
        {0x8111, 0xFEA00000, true, true, prefetch_line},
        {0x8113, 0xFEA00000, true, false, ""},
        {0x8112, 0, true, false,
         "5 tvrl_tpm: Wrong PCIe bridge BAR0 value. Blind prefetch couldn't be enabled."},
        {0x8112, 0xFEA00000, false, false,
         "5 tvrl_tpm: NULL bridge device pointer supplied to enable_pex811x_blind_prefetch()."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        TearDown();
        SetUp();
        cfg_.bridge_device = c.device;
        cfg_.bridge_bar0.start = c.bar0_base;
        cfg_.with_bridge = c.with_bridge;
        plug();
        lsim_pci_bridge_window_write(0x100C, 0xFFFFFFFF);
        lsim_printk_clear();
        EXPECT_EQ(load(), 0);
        std::vector<std::string> lines{using_line};
        if (!c.line.empty())
            lines.push_back(c.line);
        EXPECT_EQ(log_lines(), lines);
        if (c.with_bridge) {
            EXPECT_EQ(lsim_pci_bridge_window_read(0x100C), c.tuned ? 0xE7FFFFFFu : 0xFFFFFFFFu);
            EXPECT_EQ(lsim_pci_bridge_config(0x48) & 1, c.tuned ? 1u : 0u);
        }
    }
}

// A failed read or write-back of bridge config 0x48 is logged at error level while probe still
// returns 0. The window keeps all ones, and only the card's BAR2 mapping remains added.
TEST_F(ProbeTest, BridgeControlFailuresAreLoggedAndProbeGoesOnWithTheWindowUnmapped) {
    struct Case {
        bool read; // else the write-back fails
        int pcibios_err;
        std::string line;
    };
    const std::vector<Case> cases = {
        {true, 0x87,
         "3 tvrl_tpm: Failed to read DEVSPECCTL from bridge device configuration space (-14)."},
        {false, 0x86,
         "3 tvrl_tpm: Failed to write DEVSPECCTL from bridge device configuration space (-19)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        plug();
        lsim_pci_bridge_window_write(0x100C, 0xFFFFFFFF);
        size_t remapped = lsim_io_remapped_count();
        if (c.read)
            lsim_pci_fail_config_read(0x48, c.pcibios_err);
        else
            lsim_pci_fail_config_write(0x48, c.pcibios_err);
        lsim_printk_clear();
        EXPECT_EQ(load(), 0);
        EXPECT_EQ(log_lines(), (std::vector<std::string>{using_line, c.line}));
        EXPECT_EQ(lsim_pci_bridge_window_read(0x100C), 0xFFFFFFFFu);
        EXPECT_EQ(lsim_io_remapped_count(), remapped + 1); // only the card's BAR2 window
    }
}

// An I/O-kind BAR0 on the bridge gives the wrong-type notice, and probe still succeeds.
TEST_F(ProbeTest, BridgeWithMemoryBar0OfWrongTypeIsLeftAlone) {
    cfg_.bridge_bar0.kind = LSIM_BAR_IO;
    plug();
    lsim_printk_clear();
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{
                  using_line,
                  "5 tvrl_tpm: Wrong PCIe bridge BAR0 type. Blind prefetch couldn't be enabled."}));
}

// The loopback interrupt arrives before the wait starts, so probe finishes in under 100 ms of
// virtual time with exactly one interrupt served.
TEST_F(ProbeTest, LoopbackInterruptArrivingBeforeTheWaitIsNotWaitedFor) {
    EXPECT_EQ(load(), 0);
    EXPECT_LT(vclock_now_ns(), 100 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(lb_irq_served, 1);
}

// With the loopback interrupt suppressed, probe waits between 1000 and 1200 ms of virtual time,
// then returns -5.
TEST_F(ProbeTest, MissingLoopbackInterruptTimesOutAfterOneSecond) {
    card_model::hardware_faults(card_).loopback_irq_suppressed = true;
    EXPECT_EQ(load(), -5);
    EXPECT_GE(vclock_now_ns(), 1000 * VCLOCK_NS_PER_MS);
    EXPECT_LT(vclock_now_ns(), 1200 * VCLOCK_NS_PER_MS);
}

// After a good probe leaves lb_irq_served at 1, a 0xD004 card with no loopback interrupt must
// still time out with -5. It must also end with the port accessors.
TEST_F(ProbeTest, NothingOfAnEarlierCardCarriesOverToTheNextProbe) {
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(tvrl_pci_ctrl_read, fpga_ctrl_read_mem);
    ASSERT_EQ(lb_irq_served, 1);
    unload();
    lsim_pci_remove_all();
    card_destroy(card_);
    card_ = card_create();
    card_set_revision(card_, 0xD004);
    card_model::hardware_faults(card_).loopback_irq_suppressed = true;
    dev_ = nullptr;
    plug();
    // The port loopback of the new card runs on the port accessors, and its missing loopback
    // interrupt is not mistaken for the earlier card's.
    EXPECT_EQ(load(), -5);
    EXPECT_EQ(log_lines().back(), "3 tvrl_tpm: loopback interrupt timeout.");
    EXPECT_EQ(tvrl_pci_ctrl_read, fpga_ctrl_read_io);
}

// A second card with its own BARs and IRQ 301 is refused with -16 and left unbound. An ioctl on
// the first card's node still succeeds.
TEST_F(ProbeTest, SecondCardIsRefusedAndTheFirstKeepsWorking) {
    plug();
    struct card* second = card_create();
    lsim_pci_card_config cfg2 = cfg_;
    cfg2.bar[0].start = 0xD000;
    cfg2.bar[1].start = 0xD100;
    cfg2.bar[2].start = 0xFEC00000;
    cfg2.irq = 301;
    pci_dev* dev2 = lsim_pci_add_card(second, &cfg2);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(lsim_pci_probe_result(dev2), -16);
    EXPECT_EQ(log_lines().back(),
              "3 tvrl_tpm: probe failed - only one device supported by driver.");
    EXPECT_FALSE(lsim_pci_is_bound(dev2));
    {
        OpenFile f("/dev/hw_tpm");
        ASSERT_EQ(f.result(), 0);
        UserBuf buf(47);
        EXPECT_EQ(f.ioctl(0x802F5413, buf), 0);
    }
    unload();
    lsim_pci_remove_all();
    card_destroy(second);
}

// The PCI suspend hook returns -1 even with the device loaded.
TEST_F(ProbeTest, SuspendIsAlwaysRefused) {
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(lsim_pci_suspend(dev_), -1);
}

TEST_F(ProbeTest, CardInterruptsReachTheHandlerOnTheSharedLine) {
    ASSERT_EQ(load(), 0);
    int other_device = 0;
    ASSERT_EQ(lsim_request_foreign_irq(300, &other_device), 0);
    unsigned long handled = lsim_irq_handled(300), unhandled = lsim_irq_unhandled(300);

    // Another device's interrupt on the shared line: not ours.
    lsim_raise_irq(300);
    EXPECT_EQ(lsim_irq_unhandled(300), unhandled + 1);
    EXPECT_EQ(tvrl_irq_handler(300, &tvrl_int_line), IRQ_NONE);

    // Loopback: acknowledged and recorded.
    lb_irq_served = 0;
    // Writing 0x0102 to control offset 4 triggers the loopback. The handler acknowledges it by
    // clearing 0x8000 at offset 4, without any SD work.
    card_ctrl_write16(card_, 4, 0x0102);
    EXPECT_EQ(lsim_irq_handled(300), handled + 1);
    EXPECT_EQ(lb_irq_served, 1);
    EXPECT_EQ(card_ctrl_read16(card_, 4) & 0x8000, 0);
    EXPECT_EQ(tvrl_sd_master_dev.irq_count, 0u);

    // SD master: handed to its interrupt work, which swaps the card-change enable it served.
    card_sd_write32(card_, 60, 0x2000000);
    EXPECT_EQ(tvrl_sd_master_dev.irq_count, 1u);
    EXPECT_EQ(tvrl_sd_master_dev.card_change_count, 1u);
    EXPECT_EQ(card_sd_read32(card_, 60), 0x800000u);
    // The SD register is restored to 0 before the foreign handler is freed.
    card_sd_write32(card_, 60, 0);

    free_irq(300, &other_device);
}

// IRQ 0x1234 is kept whole: the handler sits on 0x1234, not on its low byte 0x34.
TEST_F(ProbeTest, InterruptNumberAboveByteRangeIsKept) {
    cfg_.irq = 0x1234;
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(tvrl_int_line, 0x1234u);
    EXPECT_EQ(lsim_irq_handler_count(0x1234), 1);
    EXPECT_EQ(lsim_irq_handler_count(0x34), 0);
}

// A control block whose status and mask the test sets, in place of the card's ports.
struct FakeControl {
    uint16_t status = 0;
    uint16_t mask = 0;
    std::vector<uint16_t> control_words;
};
// State shared with fake_read and fake_write; each matrix row overwrites it.
FakeControl fake_control;

// Offset 4 reads the status and offset 6 the mask; any other offset reads 0xFFFF.
uint32_t fake_read(void*, uint32_t off, unsigned) {
    return off == 4 ? fake_control.status : off == 6 ? fake_control.mask : 0xFFFF;
}

// Only writes to offset 4 are recorded, in call order, so the matrix can check the acknowledgement
// words.
void fake_write(void*, uint32_t off, uint32_t value, unsigned) {
    if (off == 4)
        fake_control.control_words.push_back(static_cast<uint16_t>(value));
}

// A source counts only when its status bit and its mask bit are both set. The DMA branch writes
// 0x0204 before the loopback acknowledgement 0x0202, and any other bits (0x006C) give IRQ_NONE.
TEST_F(ProbeTest, InterruptHandlerMatrixOfPendingSources) {
    struct Row {
        uint16_t status, mask;
        irqreturn_t result;
        bool sd_work;  // handed to the SD-master interrupt work
        bool dma_work; // handed to its DMA branch, which acknowledges the segment
        bool loopback_ack;
    };
    const std::vector<Row> rows = {
        {0x0000, 0x9400, IRQ_NONE, false, false, false},
        {0x0400, 0x9400, IRQ_HANDLED, true, false, false},
        {0x1000, 0x9400, IRQ_HANDLED, false, true, false},
        {0x1400, 0x9400, IRQ_HANDLED, true, true, false},
        {0x8000, 0x9400, IRQ_HANDLED, false, false, true},
        {0x9400, 0x9400, IRQ_HANDLED, true, true, true},
        {0x9400, 0x0000, IRQ_NONE, false, false, false},
        {0x0400, 0x8000, IRQ_NONE, false, false, false},
        {0x006C, 0xFFFF, IRQ_NONE, false, false, false}, // channel and HRNG bits are no interrupt
    };
    cfg_.bar[2].kind = LSIM_BAR_NONE; // port accessors, so the fake block below is used
    ASSERT_EQ(load(), 0);
    // The fake replaces the card's ports only after load, so probe itself runs against the card
    // model.
    lsim_io_unmap_ports(0xE000);
    lsim_io_handler h{fake_read, fake_write, nullptr};
    ASSERT_EQ(lsim_io_map_ports(0xE000, 0x40, &h), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.status << "/" << row.mask);
        fake_control = {row.status, row.mask, {}};
        lb_irq_served = 0;
        uint32_t sd_calls = tvrl_sd_master_dev.irq_count;
        EXPECT_EQ(tvrl_irq_handler(300, &tvrl_int_line), row.result);
        // irq_count grows only for SD-master work; the DMA branch shows up only in the control
        // words.
        EXPECT_EQ(tvrl_sd_master_dev.irq_count - sd_calls, row.sd_work ? 1u : 0u);
        EXPECT_EQ(lb_irq_served, row.loopback_ack ? 1 : 0);
        std::vector<uint16_t> words;
        if (row.dma_work)
            words.push_back(0x0204);
        if (row.loopback_ack)
            words.push_back(0x0202);
        EXPECT_EQ(fake_control.control_words, words);
    }
}

} // namespace

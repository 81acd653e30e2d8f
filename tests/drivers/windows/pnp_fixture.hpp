// The tavrel driver driven by the PnP manager directly, over a card whose control block a test
// can falsify (loopback, interrupt mask) and with the resources a test chooses.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "card_model.h"
#include "card_state.hpp"
#include "vclock.h"
#include "wdm_host_sim.h"
#include "wdm_pnp.h"
#include "wdm_sim.h"

extern "C" {
#include "win_driver.h"
}

// Fixture that loads the driver through the simulated PnP manager and routes the card's two port
// ranges through the static hooks below, so a test can bend what the driver reads; every test
// begins with a loaded driver and a fresh PDO, and calls add_and_start itself.
class PnpTest : public ::testing::Test {
public:
    // State the port hooks share through their context pointer; it must stay at the fixture's
    // address while the ports are mapped.
    struct Falsify {
        struct card* card = nullptr;
        bool loopback = false;
        bool mask = false;
        ULONG vector = 0;
        std::atomic<int> sd_irq_reads{0};   // status reads that report the SD master's request
        std::atomic<uint32_t> sd_status{0}; // reported once as the SD master's status
    };

protected:
    // Reads the model's register, then bends it: with loopback, bit 0 of offset 0 flips (0x0012
    // reads as 0x0013); with mask, offset 6 reads 0; while sd_irq_reads is positive, offset 4
    // gains 0x0400 and the count drops by one for each such read.
    static uint16_t read16(void* ctx, uint16_t offset) {
        auto* f = static_cast<Falsify*>(ctx);
        const uint16_t value = card_ctrl_read16(f->card, offset);
        if (offset == 0 && f->loopback)
            return static_cast<uint16_t>(value ^ 1);
        if (offset == 6 && f->mask)
            return 0;
        if (offset == 4 && f->sd_irq_reads > 0) {
            --f->sd_irq_reads;
            return static_cast<uint16_t>(value | 0x0400);
        }
        return value;
    }
    // Writing the mask drops a line that only the falsified status had raised.
    static void write16(void* ctx, uint16_t offset, uint16_t value) {
        auto* f = static_cast<Falsify*>(ctx);
        // Every write reaches the model first, so the register log that last_write scans records
        // it.
        card_ctrl_write16(f->card, offset, value);
        if (offset == 6)
            wdm_interrupt_line_set(f->vector, card_irq_line(f->card));
    }
    static uint32_t sd_read(void* ctx, uint16_t offset) {
        auto* f = static_cast<Falsify*>(ctx);
        // A nonzero sd_status answers one read of offset 52 and is cleared by the exchange, so the
        // next read goes back to the model; a zero sd_status never overrides.
        if (offset == 52 && f->sd_status)
            return f->sd_status.exchange(0);
        return card_sd_read32(f->card, offset);
    }
    static void sd_write(void* ctx, uint16_t offset, uint32_t value) {
        card_sd_write32(static_cast<Falsify*>(ctx)->card, offset, value);
    }
    // The model's interrupt callback: it forwards the card's level to the vector of the fixture's
    // resources.
    static void line(void* ctx, int level) {
        wdm_interrupt_line_set(static_cast<PnpTest*>(ctx)->resources.vector, level);
    }

    void SetUp() override {
        vclock_reset();
        wdm_kernel_reset();
        card = card_create();
        falsify.card = card;
        resources = wdm_host_default_resources();
        falsify.vector = resources.vector;
        // The tables are static so they outlive SetUp; the control range takes only 16-bit
        // accesses and the SD range only 32-bit ones, and both hand &falsify to their hooks.
        static const wdm_port_ops ctrl = {read16, write16, nullptr, nullptr};
        static const wdm_port_ops sd = {nullptr, nullptr, sd_read, sd_write};
        wdm_port_map(resources.ports[0].start, 256, &ctrl, &falsify);
        wdm_port_map(resources.ports[1].start, 128, &sd, &falsify);
        card_set_irq_handler(card, line, this);
        // Pool block count taken before the driver loads, as a baseline.
        pool_before = wdm_pool_blocks();
        ASSERT_EQ(wdm_pnp_load_driver(DriverEntry, "tavrel", &driver), STATUS_SUCCESS);
        pdo = wdm_pnp_create_pdo();
    }

    void TearDown() override {
        // Removal is sent only when a main device exists, that is after add_and_start got past
        // adding.
        if (fdo())
            wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE);
        wdm_pnp_delete_pdo(pdo);
        wdm_pnp_unload_driver(driver);
        // Detached before the card is destroyed.
        card_set_irq_handler(card, nullptr, nullptr);
        card_destroy(card);
        wdm_kernel_reset();
    }

    // Returns the first device in the driver's list whose extension marks it main, or null before
    // any add; it reads every device's extension as a win_fdo_extension.
    PDEVICE_OBJECT fdo() {
        for (PDEVICE_OBJECT d = driver->DeviceObject; d; d = d->NextDevice)
            if (static_cast<win_fdo_extension*>(d->DeviceExtension)->is_main)
                return d;
        return nullptr;
    }
    // Requires a main device; call it only after add_and_start has succeeded.
    win_fdo_extension* ext() { return static_cast<win_fdo_extension*>(fdo()->DeviceExtension); }

    // Returns the add failure without starting; otherwise the result of starting with this
    // fixture's resources.
    NTSTATUS add_and_start() {
        NTSTATUS status = wdm_pnp_add_device(driver, pdo);
        if (!NT_SUCCESS(status))
            return status;
        return wdm_pnp_start_device(pdo, &resources);
    }

    // The value of the last write to a control register, or -1 when there was none.
    long last_write(uint16_t offset) {
        long value = -1;
        // Keeps the last match in the whole log; a long result lets -1 stand apart from every
        // 16-bit value.
        for (const auto& access : card_model::register_log(card))
            if (access.kind == card_model::Access::write16 && access.offset == offset)
                value = static_cast<long>(access.value);
        return value;
    }

    // Each char becomes one WCHAR, then a terminating zero: "ab" gives {'a', 'b', 0}.
    static std::vector<WCHAR> wide(const std::string& text) {
        std::vector<WCHAR> out(text.begin(), text.end());
        out.push_back(0);
        return out;
    }

    struct card* card = nullptr;
    Falsify falsify;
    wdm_pci_resources resources{};
    PDRIVER_OBJECT driver = nullptr;
    PDEVICE_OBJECT pdo = nullptr;
    size_t pool_before = 0;
};

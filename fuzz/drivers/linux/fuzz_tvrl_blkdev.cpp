// The module's microSD disk as programs use it: ioctls with any request number and argument (a
// user buffer of any size, a kernel address, none), reads and writes of any segments at any
// sector, the driver's own requests and the geometry, with or without the administrator's
// capability, while the card may fail a command or its data as the input chooses. Every call
// must return, and no copy may leave its buffer (AddressSanitizer watches the buffers, which are
// exactly as large as the input says).
#include "../../card/fuzz_card_fault.hpp"

#include "card_model.h"
#include "card_sd.hpp"
#include "card_state.hpp"
#include "lsim/user_buffer.hpp"

#include <cstdlib>
#include <vector>

extern "C" {
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/hdreg.h>

#include "lsim/blk_host.h"
#include "lsim/module_host.h"
#include "lsim/pci_host.h"
#include "lsim/printk_log.h"
#include "lsim/work_host.h"
#include "tvrl_main.h"
}

namespace {

constexpr unsigned int known_requests[] = {BLKROSET, BLKROGET, HDIO_GETGEO};

// The module loaded over a card with a small SDHC card in its slot, its disk open.
struct Bench {
    struct card* card = card_create();
    struct block_device* disk = nullptr;

    Bench() {
        card_model::sd_insert(card, card_model::SdProfile::sdhc, 512 * 1024);
        lsim_pci_card_config config;
        lsim_pci_default_config(&config, TVRL_PCI_VENDOR_ID, TVRL_PCI_DEVICE_ID);
        lsim_pci_add_card(card, &config);
        lsim_module_init();
        lsim_flush_all_work();
        if (lsim_blk_open("tvrl_sd", FMODE_READ | FMODE_WRITE, &disk) != 0)
            std::abort();
    }
};

void control_request(Bench& bench, FuzzInput& in) {
    const uint8_t pick = in.byte();
    const unsigned int cmd = pick & 0x80 ? in.u32() : known_requests[pick % 3];
    const size_t length = in.byte() % 64;
    lsim::UserBuffer user(length);
    for (size_t i = 0; i < length; ++i)
        user[i] = in.byte();
    int kernel_word = 0;
    const unsigned long arg = pick & 0x40   ? reinterpret_cast<unsigned long>(&kernel_word)
                              : pick & 0x20 ? 0
                                            : user.arg();
    lsim_blk_ioctl(bench.disk, FMODE_READ | FMODE_WRITE, cmd, arg);
}

void transfer(Bench& bench, FuzzInput& in) {
    const uint8_t pick = in.byte();
    uint64_t sector = in.u32();
    if (pick & 1)
        sector |= uint64_t{in.u32()} << 32;
    else
        sector %= 1100; // near the card's 1024 sectors
    std::vector<std::vector<uint8_t>> buffers(1 + in.byte() % 8);
    std::vector<lsim_blk_segment> segments;
    for (auto& buffer : buffers) {
        const uint8_t shape = in.byte();
        buffer = in.bytes(shape & 0x80 ? in.u16() % 8193 : 512u * (1 + shape % 8));
        segments.push_back(
            {buffer.empty() ? nullptr : buffer.data(), static_cast<unsigned int>(buffer.size())});
    }
    lsim_blk_rw(bench.disk, pick & 2, sector, segments.data(), static_cast<int>(segments.size()),
                1 + in.byte() % 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    FuzzInput in(data, size);
    // The module tries a command up to 400 times with a second's wait each: a lost answer on
    // every issue, or a controller busy for good, keeps one request busy for minutes of the
    // card's time, hours of the fuzzer's.
    add_card_fault(bench.card, in, false);
    for (int step = 0; step < 4 && !in.empty(); ++step) {
        switch (in.byte() % 5) {
        case 0:
            control_request(bench, in);
            break;
        case 1:
            transfer(bench, in);
            break;
        case 2:
            lsim_blk_special(bench.disk);
            break;
        case 3: {
            struct hd_geometry geometry;
            lsim_blk_getgeo(bench.disk, &geometry);
            break;
        }
        default:
            lsim_set_capable(in.byte() & 1);
            break;
        }
    }
    lsim_set_capable(1);
    card_model::sd_clear_faults(bench.card);
    card_model::clear_logs(bench.card);
    lsim_printk_clear();
    return 0;
}

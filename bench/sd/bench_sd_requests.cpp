// 256-sector reads and writes through the Linux module's block-request servers, by DMA and by
// programmed I/O, against an SDHC card in the card model. Throughput in virtual bus time beside
// the bus limit at the clock and width the configuration negotiated. Goal: at least 0.9 of the
// limit with DMA, 0.8 without.
#include "bench_report.hpp"

#include "card_model.h"
#include "card_sd.hpp"
#include "vclock.h"

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <linux/blkdev.h>

#include "lsim/blk_host.h"
#include "lsim/dma_host.h"
#include "lsim/module_host.h"
#include "lsim/pci_host.h"
#include "tvrl_main.h"
#include "tvrl_sd_card.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_xfer.h"
#include "tvrl_sdm_regs.h"
}

namespace {

constexpr uint32_t sectors = 256;
constexpr int rounds = 20;

// Nanoseconds the SD bus needs for blocks 512-byte blocks at the programmed clock and width.
double bus_limit_ns(uint32_t clock, uint32_t blocks) {
    double period = (clock & SDM_CLK_HIGH_SPEED) ? 20.0 : 20.0 * ((clock & 0xFF) + 2);
    double width = (clock & SDM_CLK_BUS4) ? 4 : 1;
    return blocks * (512 * 8 / width + 18) * period;
}

struct Run {
    double read_ns = 0, write_ns = 0;
    uint32_t clock = 0;
    bool ok = true;
};

// Serves count sectors at sector as requests of at most the servers' limit, in 8-sector
// segments; the virtual nanoseconds it took.
double serve(struct request_queue* q, int write, uint64_t sector, std::vector<uint8_t>& mem,
             bool* ok) {
    uint64_t start = vclock_now_ns();
    for (uint32_t done = 0; done < sectors;) {
        uint32_t n = std::min(sectors - done, tvrl_sd_max_sectors);
        std::vector<lsim_blk_segment> segs;
        for (uint32_t s = 0; s < n; s += 8)
            segs.push_back({mem.data() + (done + s) * 512, std::min(8u, n - s) * 512});
        struct request* rq =
            lsim_blk_make_request(q, write, sector + done, segs.data(), int(segs.size()), 4);
        int ret = write ? tvrl_sd_write_blk_req(q, rq) : tvrl_sd_read_blk_req(q, rq);
        *ok = *ok && ret == 0 && lsim_blk_bytes_ok(rq) == n * 512;
        lsim_blk_free_request(rq);
        done += n;
    }
    return double(vclock_now_ns() - start);
}

Run measure(bool dma) {
    Run run;
    vclock_reset();
    lsim_dma_reset();
    struct card* card = card_create();
    lsim_set_module_param("no_sd_dma", dma ? "0" : "1");
    lsim_pci_card_config cfg;
    lsim_pci_default_config(&cfg, TVRL_PCI_VENDOR_ID, TVRL_PCI_DEVICE_ID);
    struct pci_dev* dev = lsim_pci_add_card(card, &cfg);
    lsim_module_init();
    // The servers alone: the block device's card-change work stays out of the measure.
    tvrl_sd_master_dev.card_change_cb = nullptr;
    card_model::sd_insert(card, card_model::SdProfile::sdhc);
    if (lsim_pci_probe_result(dev) != 0 || tvrl_sd_card_configure() != 0) {
        run.ok = false;
    } else {
        run.clock = card_sd_read32(card, SDM_REG_CLOCK);
        spinlock_t lock = __SPIN_LOCK_UNLOCKED(lock);
        struct request_queue q = {&lock, static_cast<unsigned short>(tvrl_sd_max_segments), 0};
        std::vector<uint8_t> mem(sectors * 512);
        for (size_t i = 0; i < mem.size(); ++i)
            mem[i] = uint8_t(i * 31 + 7);
        for (int r = 0; r < rounds; ++r) {
            run.write_ns += serve(&q, WRITE, 2048 + r * sectors, mem, &run.ok);
            run.read_ns += serve(&q, READ, 2048 + r * sectors, mem, &run.ok);
        }
    }
    lsim_module_exit();
    lsim_pci_remove_all();
    card_destroy(card);
    return run;
}

void report(const char* mode, const char* what, double ns, uint32_t clock, double goal, bool ok) {
    double limit = bus_limit_ns(clock, sectors * rounds);
    double mb_s = double(sectors) * 512 * rounds / ns * 1000.0;
    double limit_mb_s = double(sectors) * 512 * rounds / limit * 1000.0;
    char text[160];
    std::snprintf(text, sizeof text, "%.2f MB/s of a %.2f MB/s bus: %.3f of the limit", mb_s,
                  limit_mb_s, limit / ns);
    bench::report(std::string(mode) + " " + what + " of 256 sectors", text,
                  ">= " + bench::figure(goal, "of the limit"), ok && limit / ns >= goal);
}

} // namespace

int main() {
    for (bool dma : {true, false}) {
        Run run = measure(dma);
        const char* mode = dma ? "DMA" : "programmed I/O";
        double goal = dma ? 0.9 : 0.8;
        char clock[64];
        std::snprintf(clock, sizeof clock, "register 0x%X", run.clock);
        bench::note(std::string(mode) + " bus clock", clock);
        report(mode, "reads", run.read_ns, run.clock, goal, run.ok);
        report(mode, "writes", run.write_ns, run.clock, goal, run.ok);
    }
    return bench::exit_status();
}

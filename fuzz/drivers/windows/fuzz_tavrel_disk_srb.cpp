// SCSI request blocks reach the tavrel driver's microSD disk as the disk class driver sends
// them (any function, CDB, flags and sense buffer; a data buffer in the class driver's own
// memory or a requestor's, at an offset, whose transfer length never exceeds it), and reads and
// writes go through the disk class layer at any offset and length, while the card may fail a
// command or its data as the input chooses. Every request must complete,
// never report more bytes than it was given room for, and never touch memory outside its
// buffers (AddressSanitizer watches them: each is exactly as large as the request says).
#include "../../card/fuzz_card_fault.hpp"

#include "card_model.h"
#include "card_sd.hpp"
#include "card_state.hpp"
#include "wdm_children.h"
#include "wdm_disk.h"
#include "wdm_host.h"
#include "wdm_host_sim.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t max_buffer = 64 * 1024;
constexpr UCHAR known_operations[] = {0x00, 0x03, 0x12, 0x15, 0x1A, 0x1B, 0x1E, 0x23,
                                      0x25, 0x28, 0x2A, 0x2F, 0x35, 0x5A, 0x88, 0x8A,
                                      0x9E, 0xA0, 0xA8, 0xAA, 0x04, 0x55, 0x4D, 0x8F};
constexpr UCHAR functions[] = {SRB_FUNCTION_EXECUTE_SCSI, SRB_FUNCTION_CLAIM_DEVICE,
                               SRB_FUNCTION_IO_CONTROL, SRB_FUNCTION_RELEASE_DEVICE,
                               SRB_FUNCTION_FLUSH};

void check(bool holds) {
    if (!holds)
        std::abort();
}

// The driver started over a card with a small SDHC card in its slot, its disk found.
struct Bench {
    struct card* card = card_create();
    PDEVICE_OBJECT child = nullptr;
    void* disk = nullptr;

    Bench() {
        card_model::sd_insert(card, card_model::SdProfile::sdhc, 512 * 1024);
        if (wdm_host_start(card) != 0)
            std::abort();
        wdm_host_settle();
        const wdm_child* found = wdm_pnp_child(wdm_host_pdo(), 0);
        disk = wdm_host_open_disk();
        if (!found || !disk)
            std::abort();
        child = found->device;
    }
};

void execute_srb(Bench& bench, FuzzInput& in) {
    SCSI_REQUEST_BLOCK srb{};
    const uint8_t pick = in.byte();
    srb.Function = pick & 0x80 ? in.byte() : functions[pick % 5];
    srb.CdbLength = in.byte() % 17;
    for (UCHAR& byte : srb.Cdb)
        byte = in.byte();
    if (!(pick & 0x40))
        srb.Cdb[0] = known_operations[srb.Cdb[0] % sizeof known_operations];
    srb.SrbFlags = in.u32();
    srb.SrbStatus = 0xEE;
    srb.ScsiStatus = 0xEE;
    std::vector<uint8_t> sense(in.byte() % 33);
    srb.SenseInfoBufferLength = static_cast<UCHAR>(sense.size());
    srb.SenseInfoBuffer = sense.empty() ? nullptr : sense.data();

    const uint32_t length = in.u32() % (max_buffer + 1);
    // The class driver keeps to the device's word alignment.
    const uint32_t offset = length ? (in.u16() % (length + 1)) & ~1u : 0;
    srb.DataTransferLength = length - offset ? in.u32() % (length - offset + 1) : 0;
    std::vector<uint8_t> buffer = in.bytes(length);
    const wdm_data_space space = pick & 0x20 ? WDM_DATA_REQUESTOR : WDM_DATA_NONPAGED;
    const ULONG asked = srb.DataTransferLength;
    ULONG information = 0xFFFFFFFFu;
    const NTSTATUS status = wdm_scsi_execute(
        bench.child, &srb, space, length ? buffer.data() : nullptr, length, offset, &information);
    check(status != STATUS_PENDING);
    check(srb.DataTransferLength <= asked);
    check(information <= asked || information == 0xFFFFFFFFu);
}

void disk_transfer(Bench& bench, FuzzInput& in) {
    const bool write = in.byte() & 1;
    uint64_t offset = in.u32();
    offset |= uint64_t{in.u32()} << 32;
    if (!(in.byte() & 1))
        offset = (offset % 1100) * 512; // near the card's 1024 sectors
    const uint32_t length = in.u32() % (max_buffer + 1);
    std::vector<uint8_t> buffer = in.bytes(length);
    uint32_t done = 0xFFFFFFFFu;
    const int32_t status =
        write ? wdm_host_disk_write(bench.disk, offset, buffer.data(), length, &done)
              : wdm_host_disk_read(bench.disk, offset, buffer.data(), length, &done);
    check(status != STATUS_PENDING);
    check(done <= length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    FuzzInput in(data, size);
    add_card_fault(bench.card, in);
    for (int step = 0; step < 4 && !in.empty(); ++step) {
        if (in.byte() & 1)
            disk_transfer(bench, in);
        else
            execute_srb(bench, in);
    }
    card_model::sd_clear_faults(bench.card);
    card_model::clear_logs(bench.card);
    return 0;
}

// /dev/hw_tpm under arbitrary requests: any request number, any buffer size, buffers inside or
// outside the process's memory, over a card whose answers are bent by arbitrary faults. Every
// call must return, and no copy may leave its buffer (AddressSanitizer watches the buffers,
// which are exactly as large as the input says).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "card_model.h"
#include "card_state.hpp"
#include "lsim/user_buffer.hpp"
#include "vclock.h"

extern "C" {
#include "lsim/module_host.h"
#include "lsim/pci_host.h"
#include "lsim/printk_log.h"
#include "lsim/vfs_host.h"
#include "tvrl_main.h"
}

namespace {

const unsigned int known_codes[] = {0xC0045400, 0x80925401, 0x00005402, 0xC40B5403, 0x440B5404,
                                    0xC0045405, 0x80A25406, 0x40045407, 0x80065408, 0xC0B65409,
                                    0x8004540A, 0xC004540B, 0xC004540C, 0x8008540D, 0xC022540E,
                                    0xC022540F, 0xC0055410, 0xC0085411, 0xC00A5412, 0x802F5413};

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
};

struct Bench {
    struct card* card = card_create();
    struct file* tpm = nullptr;

    Bench() {
        lsim_pci_card_config cfg;
        lsim_pci_default_config(&cfg, TVRL_PCI_VENDOR_ID, TVRL_PCI_DEVICE_ID);
        lsim_pci_add_card(card, &cfg);
        lsim_module_init();
        if (lsim_open("/dev/hw_tpm", 0, &tpm) != 0)
            __builtin_trap();
    }
};

card_model::TransactionFaults faults_from(Input& in) {
    card_model::TransactionFaults f;
    uint8_t which = in.byte();
    if (which & 1)
        f.status = in.u16();
    if (which & 2)
        f.reply_length_delta = static_cast<int8_t>(in.byte());
    if (which & 4)
        f.frame_header = in.u16();
    f.bad_frame_crc = which & 8;
    if (which & 16)
        f.bad_stream_chunk = in.byte() % 4;
    if (which & 32)
        f.stream_stops_after = in.byte() % 4;
    f.frame_never = (which & 0xC0) == 0xC0;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    Input in{data, size};
    uint8_t mode = in.byte();
    unsigned int cmd =
        mode & 1 ? in.u32() : known_codes[in.byte() % 20] ^ (mode & 2 ? in.u32() : 0);
    size_t len = in.u16() % 2048;
    card_model::queue_faults(bench.card, faults_from(in));

    // A user buffer, or one of the kernel's own that the request must refuse.
    lsim::UserBuffer user(len);
    std::vector<uint8_t> kernel(len ? len : 1);
    uint8_t* bytes = mode & 4 ? kernel.data() : user.data();
    size_t fill = in.n < len ? in.n : len;
    if (fill)
        std::memcpy(bytes, in.p, fill);
    lsim_ioctl(bench.tpm, cmd, mode & 4 ? reinterpret_cast<unsigned long>(bytes) : user.arg());
    lsim_printk_clear();
    card_model::clear_logs(bench.card);
    return 0;
}

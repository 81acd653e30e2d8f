// A small host side of the command channel for the card model's tests: it drives the card's
// registers directly, with its own CRC and framing, and moves the virtual clock while it waits.
#pragma once

#include "card_model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

enum : uint16_t {
    reg_loopback = 0,
    reg_revision = 2,
    reg_status = 4,
    reg_mask = 6,
    reg_hrng = 10,
    reg_fifo = 12,
    reg_26 = 26,
    reg_28 = 28,
};

enum : uint16_t {
    st_hrng_ready = 0x0004,
    st_tx_ready = 0x0008,
    st_rx_empty = 0x0010,
    st_reply_ready = 0x0040,
    st_sd_irq = 0x0400,
    st_loopback_irq = 0x8000,
};

enum : uint16_t {
    ctl_doorbell = 0x0101,
    ctl_reply_ack = 0x0201,
    ctl_fifo_reset = 0x0301,
    ctl_loopback_irq = 0x0102,
    ctl_loopback_ack = 0x0202,
};

enum : uint16_t {
    cmd_test_hrng = 0x0000,
    cmd_route = 0x0003,
    cmd_get_list = 0x0500,
    cmd_set_list = 0x0501,
    cmd_mainlog_seek = 0x0600,
    cmd_mainlog_read = 0x0601,
    cmd_integritylog_seek = 0x0602,
    cmd_integritylog_read = 0x0603,
    cmd_current_user = 0x0804,
    cmd_device_id = 0x0900,
    cmd_check_aum = 0x0A00,
    cmd_ibutton_id = 0x0B00,
    cmd_ibutton_read_page = 0x0B01,
    cmd_ibutton_write_page = 0x0B02,
    cmd_userdb = 0x0E00,
    cmd_set_os_integrity = 0x0F00,
    cmd_update_os_integrity = 0x0F01,
    cmd_os_integrity_cmd2 = 0x0F02,
    cmd_os_integrity_cmd3 = 0x0F03,
};

// CRC-16/XMODEM computed the byte-swapping way, unlike the card's bit loop.
uint16_t crc16(uint16_t crc, const Bytes& bytes);
Words to_words(const Bytes& bytes);
Bytes to_bytes(const Words& words);
Bytes u16le(uint16_t v);
Bytes concat(Bytes a, const Bytes& b);

struct Frame {
    uint16_t header = 0;
    Words words; // the header's count of words, as read
    uint16_t crc = 0;
    bool crc_ok() const;
    uint16_t status() const { return words.empty() ? 0xFFFF : words[0]; }
    Bytes reply() const;
};

struct Result {
    bool ok = false; // every frame and chunk arrived intact and in time
    uint16_t status = 0;
    Bytes data; // reply bytes of a short command, the stream of a read command
    std::vector<Frame> frames;
};

class Host {
public:
    explicit Host(struct card* card) : card_(card) {}

    uint16_t status() { return card_ctrl_read16(card_, reg_status); }
    void write_chunks(const Bytes& bytes, bool doorbell);
    void send_command(uint16_t code, const Bytes& params) {
        write_chunks(concat(u16le(code), params), true);
    }
    // Waits up to limit_ms of virtual time for the reply-ready bit, then reads one frame and
    // acknowledges it at the status register.
    std::optional<Frame> wait_frame(uint32_t limit_ms = 10000);
    // Reads one data-stream chunk, waiting up to limit_ms for each word.
    std::optional<Frame> read_chunk(uint32_t limit_ms = 1000);
    void flush();

    Result short_command(uint16_t code, const Bytes& params = {});
    Result read_command(uint16_t code, const Bytes& params = {});
    Result write_command(uint16_t code, const Bytes& params, const Bytes& data);
    // Polls the status every millisecond of virtual time, up to limit_ms, for bit set or clear.
    bool wait_for(uint16_t bit, bool set, uint32_t limit_ms);

private:
    std::optional<uint16_t> read_word(uint32_t limit_ms);

    struct card* card_;
};

} // namespace host

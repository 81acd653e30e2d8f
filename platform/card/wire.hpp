// The card's own view of its host interface: register offsets, status bits, control words, the
// chunk framing, the command codes and the status words. The card model keeps these apart from
// the drivers' definitions on purpose: a constant mistyped on either side then shows up as a
// failing test instead of two matching mistakes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace card_model::wire {

// Control block register offsets (port offset on BAR0, byte offset in the BAR2 window).
enum Reg : uint16_t {
    reg_loopback = 0,
    reg_revision = 2,
    reg_status = 4,
    reg_irq_mask = 6,
    reg_hrng_data = 10,
    reg_fifo = 12,
    reg_26 = 26,
    reg_28 = 28,
    reg_dma_addr = 40,
    reg_dma_blocks = 44,
};

// Status bits read from reg_status.
enum StatusBit : uint16_t {
    st_hrng_ready = 0x0004,
    st_tx_ready = 0x0008,
    st_rx_empty = 0x0010,
    st_reply_ready = 0x0040,
    st_sd_irq = 0x0400,
    st_dma_busy = 0x0800,
    st_dma_irq = 0x1000,
    st_loopback_irq = 0x8000,
};

// Control words written to reg_status.
enum Control : uint16_t {
    ctl_doorbell = 0x0101,
    ctl_reply_ack = 0x0201,
    ctl_fifo_reset = 0x0301,
    ctl_loopback_irq = 0x0102,
    ctl_loopback_ack = 0x0202,
    ctl_dma_ack = 0x0204,
    ctl_dma_start_to_card = 0x0500,
    ctl_dma_start_to_host = 0x0501,
    ctl_dma_stop = 0x0600,
};

// The SD-master registers appear in the BAR2 window behind the control block.
constexpr uint32_t window_sd_base = 256;

// Chunk framing.
constexpr size_t frame_max_words = 62;
constexpr uint16_t frame_last = 0x8000;
constexpr uint16_t frame_count_mask = 0x7FFF;
constexpr size_t max_params = 122;
// Each FIFO holds one chunk: a header, the data words and the CRC.
constexpr size_t fifo_words = frame_max_words + 2;

enum Command : uint16_t {
    cmd_test_hrng = 0x0000,
    cmd_test_command_route = 0x0003,
    cmd_get_integrity_control_params = 0x0500,
    cmd_set_integrity_control_params = 0x0501,
    cmd_mainlog_seek_record = 0x0600,
    cmd_mainlog_read_record = 0x0601,
    cmd_integritylog_seek_record = 0x0602,
    cmd_integritylog_read_record = 0x0603,
    cmd_read_cur_userinfo_rec = 0x0804,
    cmd_read_device_id_data = 0x0900,
    cmd_check_authenticated_user_aum = 0x0A00,
    cmd_read_ibutton_id_sn = 0x0B00,
    cmd_read_ibutton_page = 0x0B01,
    cmd_write_ibutton_page = 0x0B02,
    cmd_read_userdb_rec = 0x0E00,
    cmd_set_os_integrity_params = 0x0F00,
    cmd_update_os_integrity_params = 0x0F01,
    cmd_os_integrity_cmd2 = 0x0F02,
    cmd_os_integrity_cmd3 = 0x0F03,
};

enum Status : uint16_t {
    status_ok = 0x0000,
    status_wrong_mode = 0x0001,
    status_not_os_mode = 0x4B01,
    status_not_permitted = 0x2A01,
    status_ibutton_io_error = 0x0003,
    status_request_too_large = 0x0004,
    status_intermediate = 0x0005,
    status_no_memory = 0x0006,
    status_not_admin = 0x0007,
    status_device_error = 0x0008,
    status_invalid_param = 0x000A,
    status_no_space = 0x000C,
    status_handler_disabled = 0x000E,
    status_end_of_log = 0x000F,
    status_0014 = 0x0014,
    status_not_aum = 0x001C,
    status_aum_replaced = 0x191C,
    status_medium_is_cdm = 0x2A1C,
    status_aum_not_registered = 0x4B1C,
    status_aum_of_current_user = 0x611C,
    status_aum_not_connected = 0x0112,
    status_one_wire_short = 0x0212,
    status_no_reader_link = 0x0312,
    status_wrong_medium_type = 0x0412,
    status_medium_crc_error = 0x0512,
    status_data_timeout = 0x0021,
    status_data_overrun = 0x0022,
    status_data_underrun = 0x0023,
    status_data_crc_error = 0x0024,
};

// Record sizes on the wire.
constexpr size_t device_id_data_size = 47;
constexpr size_t mainlog_record_size = 162;
constexpr size_t integritylog_record_size = 6;
constexpr size_t userdb_rec_size = 180;
constexpr size_t cur_userinfo_rec_size = 146;
constexpr size_t integrity_control_params_size = 1034;
constexpr size_t ibutton_id_sn_size = 8;
constexpr size_t ibutton_page_size = 32;
constexpr size_t os_integrity_entry_size = 8;

// Route test: every reply byte is the complement of the byte sent.
constexpr size_t route_test_size = 122;

// Values the card writes into records.
constexpr uint8_t flag_on = 'K';

} // namespace card_model::wire

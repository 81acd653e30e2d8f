// Test access to the card model: the firmware's state, the channel's timing, fault injection and
// the logs of what the host did.
#pragma once

#include "card_model.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace card_model {

constexpr size_t user_slots = 1000;

using Bytes = std::vector<uint8_t>;
using Text = std::array<uint8_t, 32>; // CP866, padded with zero bytes
using AumId = std::array<uint8_t, 8>;

struct Time {
    uint8_t minutes = 0;
    uint8_t hours = 0;
};

struct Date {
    uint8_t day = 0;
    uint8_t month = 0;
    uint16_t year = 0;
};

struct Names {
    Text last{};
    Text first{};
    Text father{};
    Text login{};
};

struct DeviceId {
    uint16_t serial = 0;
    Time produced_time;
    Date produced_date;
    Time installed_time;
    Date installed_date;
    uint8_t status_letter = 'K'; // the operating mode: 'K', '*' or 'a'
    std::array<uint8_t, 32> device_id{};
};

constexpr uint16_t role_user = 0xBEAF;
constexpr uint16_t role_administrator = 0xDEAF;
constexpr uint16_t aum_type_user = 0xBEEF;
constexpr uint16_t aum_type_administrator = 0xDEAF;

// One slot of the user database; a slot whose AUM ID is all zero is free.
struct UserRecord {
    AumId aum_id{};
    Names names;
    uint16_t role = role_user;
    Date aum_initialized;
    uint16_t password_expiry_days = 0;
    uint16_t password_expiry_count = 0;
    uint16_t ik_expiry_days = 0;
    Text password{};

    bool is_free() const { return aum_id == AumId{}; }
};

// The user the card has authenticated, by user-database slot; no slot: nobody logged on.
struct CurrentUser {
    std::optional<uint16_t> slot;
    uint16_t aum_type = aum_type_user;
    uint16_t successful_logons = 0;
    uint16_t failed_logons = 0;
    bool blocked = false;
    bool administrator = false;
    bool manual_password_change = false;
    bool autologon = false;
};

// What is attached to the AUM reader.
enum class Medium { none, aum, cdm, other };
// What the reader itself reports.
enum class Reader { ok, no_link, bus_short, wrong_medium, crc_error, io_error };

constexpr size_t ibutton_pages = 16;

struct IButton {
    Reader reader = Reader::ok;
    Medium medium = Medium::none;
    AumId id_sn{};
    std::array<std::array<uint8_t, 32>, ibutton_pages> pages{};
};

struct MainLogRecord {
    AumId aum_id{};
    Names names;
    Time time;
    Date date;
    uint16_t event = 0;
    uint16_t session = 0;
    std::array<uint8_t, 16> params{};
};

struct IntegrityLogRecord {
    uint16_t session = 0;
    uint16_t event = 0;
    uint16_t object = 0;
};

// A log and its read position: a read returns the record there and moves it on by one.
template <class Record> struct Log {
    std::vector<Record> records;
    uint16_t position = 0;
};

// The location of a list file as the card keeps it ('K': file list, '*': registry list).
struct ListLocation {
    uint8_t fs_type = 0;
    uint8_t fs_codepage = 0;
    uint64_t fs_serial = 0;
    std::array<uint8_t, 1024> file_path{};
};

struct OsIntegrity {
    bool configured = false;
    uint32_t period = 0;   // seconds between checks, 1 to 86400
    uint32_t reserved = 0; // entries reserved by the last set
    std::vector<std::array<uint8_t, 8>> entries;
    uint32_t cmd2_runs = 0;
    uint32_t cmd3_runs = 0;
};

// The device mode and permission settings behind the card's refusals.
struct Settings {
    bool mode_ok = true;               // false: wrong device mode (0x0001)
    bool os_mode = true;               // false: not switched to OS mode (0x4B01, list parameters)
    bool list_read_permitted = true;   // false: 0x2A01 on reading a list location
    bool list_write_permitted = true;  // false: 0x2A01 on storing one
    bool log_access_permitted = true;  // false: 0x0001 on log seeks and reads
    bool userdb_read_permitted = true; // false: 0x4B01 on user-database reads
    bool nv_memory_error = false;      // true: 0x0008 where the command knows that status
    bool memory_error = false;         // true: 0x0006 where the command knows that status
    bool hrng_test_fails = false;      // true: the HRNG self-test reports 0x0008
    bool route_test_fails = false;     // true: the route test reports 0x0008
    std::vector<uint16_t> disabled_handlers; // command codes answered with 0x000E
    uint32_t os_integrity_capacity = 1024;   // entries the card can hold
};

struct Firmware {
    DeviceId device;
    std::vector<UserRecord> users = std::vector<UserRecord>(user_slots);
    CurrentUser current;
    IButton ibutton;
    Log<MainLogRecord> main_log;
    Log<IntegrityLogRecord> integrity_log;
    ListLocation file_list;     // letter 'K'
    ListLocation registry_list; // letter '*'
    OsIntegrity os_integrity;
    Settings settings;
};

// The default content of a fresh card.
Firmware default_firmware();
std::vector<MainLogRecord> default_main_log();
std::vector<IntegrityLogRecord> default_integrity_log();

// Faults for one command transaction; queued faults are taken one per command, in order.
struct TransactionFaults {
    std::optional<uint16_t> status;        // replaces the first (or only) status word
    std::optional<uint16_t> second_status; // replaces the status after a write's data phase
    int reply_length_delta = 0; // bytes removed from (negative) or added to the reply or stream
    std::optional<uint16_t> frame_header;     // replaces the header word of the status frame(s)
    bool bad_frame_crc = false;               // the status frame's CRC word is wrong
    std::optional<size_t> bad_stream_chunk;   // this chunk of the data stream has a wrong CRC
    std::optional<size_t> stream_stops_after; // the stream ends after this many chunks, none last
    bool endless_stream = false; // no chunk is last; non-last chunks keep coming as they are read
    std::optional<uint32_t> frame_delay_ms;        // the first status frame comes this late
    bool frame_never = false;                      // no status frame ever comes
    std::optional<uint32_t> second_frame_delay_ms; // the status after a data phase comes late
    bool second_frame_never = false;               // or never
    unsigned intermediate_frames = 0;              // frames with this status come before the final
    uint16_t intermediate_status = 0x0005;
};

// Faults of the hardware, in force until cleared.
struct HardwareFaults {
    bool tx_ready_stuck_clear = false;
    bool loopback_irq_suppressed = false;
    bool rx_empty_stuck_clear = false; // the receive FIFO never reads as empty
    uint64_t hrng_stall_until_ns = 0;  // no HRNG word before this virtual time (UINT64_MAX: never)
};

struct ChannelTiming {
    uint32_t reply_delay_ms = 1;           // from the command's last chunk to its status frame
    uint32_t data_phase_timeout_ms = 1000; // the card gives up waiting for a write's data
    uint32_t word_ns = 1500;   // the card's controller moves one word to or from a FIFO
    uint32_t access_ns = 1000; // one access of the host to a control-block register
};

enum class Access { read16, write16, write32, sd_read32, sd_write32 };

struct RegisterAccess {
    Access kind;
    uint16_t offset;
    uint32_t value;
};

// One command as the card received it and what it answered.
struct Transaction {
    uint16_t command = 0;
    Bytes params;                   // the bytes after the code, with an odd command's pad byte
    Bytes data;                     // the data phase of a write command
    std::vector<uint16_t> statuses; // every status word sent, intermediate ones included
};

Firmware& firmware(struct card* card);
const Firmware& firmware(const struct card* card);

ChannelTiming& timing(struct card* card);
HardwareFaults& hardware_faults(struct card* card);
void queue_faults(struct card* card, const TransactionFaults& faults);

// HRNG words handed out before the generator's own.
void queue_hrng_words(struct card* card, const std::vector<uint16_t>& words);
void set_reg26(struct card* card, uint16_t value);

const std::vector<RegisterAccess>& register_log(const struct card* card);
const std::vector<Transaction>& transactions(const struct card* card);
// Empties the register log, the transactions and the microSD command log.
void clear_logs(struct card* card);

// A save of the card's state in this process kills the process (SIGKILL) when it reaches this
// step, counted from 1 in each save, as a kill -9 at that moment would; 0: never.
void kill_saves_at_step(int step);

} // namespace card_model

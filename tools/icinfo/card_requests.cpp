/*
 * Wraps each card read in one buffered DeviceIoControl on a freshly opened device through
 * send_request, then decodes the fixed little-endian layouts of card_records.h into the structs of
 * card_requests.h. Text fields are copied into NUL-ended buffers and converted with cp866_to_ansi.
 * Failures print a message that status_text chooses from a per-request status table. The two logs
 * share one seek path and one read path, parameterized by a LogRequests table holding their
 * control codes and messages. The device-id, main-log, current-user and user-DB readers build a
 * local value and assign it to the caller's out parameter only after every step has succeeded.
 */
#include "card_requests.h"

// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <tavrel_ioctl.h>
// clang-format on

#include <cstring>
#include <initializer_list>
#include <vector>

#include "card_device.h"
#include "code_page_text.h"
#include "log_message.h"
#include "messages.h"

namespace {

// Room for one formatted log message; the text is taken up to its first NUL.
constexpr std::size_t kMessageBufferSize = 1024;

// A message of a request's status table, chosen by the last error.
struct StatusMessage {
    DWORD status;
    const char* text;
};

// The text for status: its row of the table, or other filled in with the status.
std::string status_text(DWORD status, std::initializer_list<StatusMessage> table,
                        const char* other) {
    // Rows are checked in order and the first matching status wins. Without a match the status is
    // filled into other, e.g. 0x12 under "(0x%08X)" gives "(0x00000012)".
    for (const StatusMessage& row : table) {
        if (row.status == status)
            return message(row.text);
    }
    return message_format(other, status);
}

void print_line(Console& console, const std::string& text) {
    console.out << text << std::endl;
}

// Opens the device, sends one request and closes the device again. On failure *status is the
// driver's code; an open failure is reported here and gives false with *opened false.
bool send_request(DWORD code, void* buffer, DWORD in_size, DWORD out_size, Console& console,
                  DWORD* status, bool* opened = nullptr) {
    const WinHandle device = open_card_device();
    // opened is set before the check so callers can tell an open failure, which is already
    // reported below, from a failed request that they must report themselves.
    if (opened)
        *opened = device.valid();
    if (!device.valid()) {
        print_line(console,
                   message_format("Error: Tavrel's driver could not be opened, error code: %08X",
                                  GetLastError()));
        *status = 0;
        return false;
    }
    DWORD returned = 0;
    // A zero size passes a null pointer for that direction. Otherwise the same buffer carries the
    // request in and the answer out, so the answer overwrites the input.
    const BOOL done = DeviceIoControl(device.get(), code, in_size ? buffer : nullptr, in_size,
                                      out_size ? buffer : nullptr, out_size, &returned, nullptr);
    *status = done ? 0 : GetLastError();
    return done;
}

// A 32-character field that need not end in a NUL, as a converted string.
bool convert_field(const uint8_t* record, std::size_t offset, std::string& out) {
    // The buffer is one byte longer than the field and zeroed, so a name that fills all 32 bytes
    // still ends in a NUL; a shorter name ends at its first NUL.
    char field[kTextFieldSize + 1] = {};
    std::memcpy(field, record + offset, kTextFieldSize);
    return cp866_to_ansi(out, std::string(field));
}

// The four names in the order of their fields; the first that fails names its message.
bool convert_names(const uint8_t* record, PersonNames& names, const char* const failures[4],
                   Console& console) {
    // fields, offsets and failures are indexed together, so their entries must stay in the same
    // order.
    std::string* fields[] = {&names.last_name, &names.first_name, &names.fathers_name,
                             &names.login};
    const std::size_t offsets[] = {kLastName, kFirstName, kFathersName, kLogin};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!convert_field(record, offsets[i], *fields[i])) {
            print_line(console, message(failures[i]));
            return false;
        }
    }
    return true;
}

const char* const kUserNameFailures[4] = {
    "Error: failed to convert 'last name' field of user DB record to console codepage.",
    "Error: failed to convert 'first name' field of user DB record to console codepage.",
    "Error: failed to convert 'fathers name' field of user DB record to console codepage.",
    "Error: failed to convert 'login' field of user DB record to console codepage."};

const char* const kMainLogNameFailures[4] = {
    "Error: failed to convert 'last name' field of main log record to console codepage.",
    "Error: failed to convert 'first name' field of main log record to console codepage.",
    "Error: failed to convert 'fathers name' field of main log record to console codepage.",
    "Error: failed to convert 'login' field of main log record to console codepage."};

// The AUM id is the first eight bytes of each record decoded here, and the names start right after
// it at offset 8.
AumId aum_id_of(const uint8_t* record) {
    AumId id;
    std::memcpy(id.data(), record, id.size());
    return id;
}

std::string yes_no(uint8_t flag) {
    // Only the byte 'K' reads as YES; any other value, zero included, reads as NO.
    return message(flag == kFlagOn ? "YES" : "NO");
}

std::string role_text(uint16_t role) {
    if (role == kRoleUser)
        return message("User");
    // A role that matches neither constant is shown as Unknown rather than rejected.
    return message(role == kRoleAdministrator ? "Administrator" : "Unknown");
}

// What the two logs differ in.
struct LogRequests {
    LogKind kind;
    DWORD seek_code;
    DWORD read_code;
    const char* access_denied;
    const char* seek_failed;
    const char* end_reached;
    const char* read_failed;
    const char* message_failed;
    const char* too_long; // a position past 32,767, which the 16-bit answer cannot carry
};

const LogRequests kMainLog = {
    LogKind::main,
    IOCTL_HW_TPM_MAINLOG_SEEK_RECORD,
    IOCTL_HW_TPM_MAINLOG_READ_RECORD,
    "Error: main log access wasn't permitted.",
    "Error: failed to seek main log (0x%08X).",
    "Error: reached end of main log.",
    "Error: failed to read main log data from device (0x%08X).",
    "Error: failed to convert 'message' field of main log record to console codepage.",
    "Error: main log holds 32768 records or more, more than this tool can read."};

const LogRequests kIntegrityLog = {
    LogKind::integrity,
    IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD,
    IOCTL_HW_TPM_INTEGRITYLOG_READ_RECORD,
    "Error: integrity log access wasn't permitted.",
    "Error: failed to seek integrity log (0x%08X).",
    "Error: reached end of integrity log.",
    "Error: failed to read integrity log data from device (0x%08X).",
    "Error: failed to convert 'message' field of integrity log record to console codepage.",
    "Error: integrity log holds 32768 records or more, more than this tool can read."};

// Sends the signed offset and the origin as two little-endian 16-bit words, and reads the answer
// from the first two bytes of the same buffer.
int seek_log(const LogRequests& log, int16_t offset, uint16_t origin, Console& console) {
    uint8_t request[kLogSeekRequestSize] = {};
    write_u16(request, 0, static_cast<uint16_t>(offset));
    write_u16(request, 2, origin);
    DWORD status = 0;
    bool opened = true;
    if (!send_request(log.seek_code, request, sizeof request, 2, console, &status, &opened)) {
        if (opened)
            print_line(console,
                       status_text(status, {{0xE0000001, log.access_denied}}, log.seek_failed));
        return -1;
    }
    // The answer is read as signed: bytes 0x00 0x80 give 0x8000, which is -32768 as int16_t and is
    // reported as too long instead of being returned as a position.
    const auto position = static_cast<int16_t>(read_u16(request, 0));
    if (position < 0) {
        print_line(console, message(log.too_long));
        return -1;
    }
    return position;
}

// Reads the record at the log's read position into a zero-filled area of main-log size.
bool read_log_record(const LogRequests& log, std::vector<uint8_t>& record, Console& console) {
    // The area is always main-log size and zeroed, while only log_record_size(log.kind) bytes are
    // asked for, so any bytes the driver does not write read as zero.
    record.assign(kMainLogRecordSize, 0);
    DWORD status = 0;
    bool opened = true;
    if (send_request(log.read_code, record.data(), 0, static_cast<DWORD>(log_record_size(log.kind)),
                     console, &status, &opened))
        return true;
    // send_request has already printed an open failure. Only request failures get the log's
    // message here, with the end-of-log status told apart from other errors.
    if (opened)
        print_line(console,
                   status_text(status,
                               {{0xE0000001, log.access_denied}, {0xE000000F, log.end_reached}},
                               log.read_failed));
    return false;
}

bool log_message(const LogRequests& log, const std::vector<uint8_t>& record, std::size_t wrap_width,
                 std::string& text_out, Console& console) {
    std::vector<char> text(kMessageBufferSize, '\0');
    // format_log_message gets the whole record, the log kind and wrap_width; only the text up to
    // the first NUL in the buffer is converted.
    format_log_message(text.data(), text.size(), log.kind, record.data(), wrap_width);
    if (!cp866_to_ansi(text_out, std::string(text.data()))) {
        print_line(console, message(log.message_failed));
        return false;
    }
    return true;
}

} // namespace

int seek_main_log(int16_t offset, uint16_t origin, Console& console) {
    return seek_log(kMainLog, offset, origin, console);
}

int seek_integrity_log(int16_t offset, uint16_t origin, Console& console) {
    return seek_log(kIntegrityLog, offset, origin, console);
}

bool read_device_id(DeviceId& id, Console& console) {
    // The answer is filled locally and copied into id only on success, so id keeps its old
    // contents after a failed read.
    DeviceId answer{};
    DWORD status = 0;
    bool opened = true;
    if (!send_request(IOCTL_HW_TPM_READ_DEVICE_ID_DATA, answer.data(), 0, kDeviceIdSize, console,
                      &status, &opened)) {
        if (opened)
            print_line(console,
                       message_format("Error: failed to read device identification information "
                                      "(0x%08X).",
                                      status));
        return false;
    }
    id = answer;
    return true;
}

bool read_main_log_record(MainLogEntry& entry, std::size_t wrap_width, Console& console) {
    std::vector<uint8_t> record;
    if (!read_log_record(kMainLog, record, console))
        return false;
    const uint8_t* r = record.data();
    MainLogEntry read;
    // Names and message are converted before any number is decoded; a conversion failure prints
    // its message and leaves entry untouched.
    if (!convert_names(r, read.names, kMainLogNameFailures, console) ||
        !log_message(kMainLog, record, wrap_width, read.message, console))
        return false;
    read.aum_id = aum_id_of(r);
    // Time is two bytes, minutes then hours. The date is day, month and a 16-bit year, e.g. year
    // bytes 0x34 0x12 give 0x1234.
    read.minutes = r[kMainLogTime];
    read.hours = r[kMainLogTime + 1];
    read.day = r[kMainLogDate];
    read.month = r[kMainLogDate + 1];
    read.year = read_u16(r, kMainLogDate + 2);
    read.session = read_u16(r, kMainLogSession);
    entry = std::move(read);
    return true;
}

bool read_integrity_log_record(std::string& message, std::size_t wrap_width, Console& console) {
    std::vector<uint8_t> record;
    // The message is converted directly into the caller's string rather than through a local copy,
    // and the read must succeed before any formatting.
    return read_log_record(kIntegrityLog, record, console) &&
           log_message(kIntegrityLog, record, wrap_width, message, console);
}

bool check_attached_aum(std::string& answer, Console& console) {
    DWORD status = 0;
    bool opened = true;
    // No buffers are sent; the answer is carried only by success or by the driver's status.
    if (send_request(IOCTL_HW_TPM_CHECK_AUTHENTICATED_USER_AUM, nullptr, 0, 0, console, &status,
                     &opened)) {
        answer = message("AUM belongs to authenticated user.");
        return true;
    }
    // send_request has already printed the open failure, so answer is left empty.
    if (!opened) {
        answer.clear();
        return false;
    }
    // Every other status becomes the answer text rather than being printed, and statuses not in
    // the table give the formatted fallback.
    answer = status_text(status,
                         {{0xE0000001, "Error: user autologon was disabled."},
                          {0xE0000003, "Error: iButton read/write failed."},
                          {0xE0000006, "Error: memory allocation error."},
                          {0xE0000008, "Error: cipher error or NV memory read/write error."},
                          {0xE000000E, "Error: requested handler disabled."},
                          {0xE000001C, "Error: connected iButton is NOT valid AUM."},
                          {0xE0000112, "Error: AUM wasn't connected."},
                          {0xE0000212, "Error: short circuit on 1-wire bus."},
                          {0xE0000312, "Error: no link with AUM reader."},
                          {0xE0000412, "Error: wrong medium type connected to reader."},
                          {0xE0000512, "Error: wrong CRC for medium data."},
                          {0xE000191C, "Error: iButton has been replaced by other one."},
                          {0xE0002A1C, "Error: iButton is valid CDM."},
                          {0xE0004B1C, "Error: AUM is not registered in device."}},
                         "Error: failed to check AUM (0x%08X).");
    return false;
}

bool read_current_user(CurrentUserInfo& user, Console& console) {
    // A zeroed stack buffer of exactly the current-user record size, sent with no input.
    uint8_t record[kCurrentUserSize] = {};
    DWORD status = 0;
    bool opened = true;
    if (!send_request(IOCTL_HW_TPM_READ_CUR_USERINFO_REC, record, 0, sizeof record, console,
                      &status, &opened)) {
        if (opened)
            print_line(console,
                       status_text(status,
                                   {{0xE0000001, "Error: wrong device mode."},
                                    {0xE0004B01, "Error: authentication required."}},
                                   "Error: failed to read current user information (0x%08X)."));
        return false;
    }
    CurrentUserInfo read;
    if (!convert_names(record, read.names, kUserNameFailures, console))
        return false;
    read.aum_id = aum_id_of(record);
    read.logons = read_u16(record, kCurrentUserLogons);
    read.failed_logons = read_u16(record, kCurrentUserFailedLogons);
    // Each of the four flag bytes sits at its own offset after the two 16-bit counters and becomes
    // the catalogue's YES or NO.
    read.blocked = yes_no(record[kCurrentUserBlocked]);
    read.administrator = yes_no(record[kCurrentUserAdministrator]);
    read.may_change_password = yes_no(record[kCurrentUserMayChangePassword]);
    read.autologon = yes_no(record[kCurrentUserAutologon]);
    user = std::move(read);
    return true;
}

bool read_user_db_record(uint16_t number, UserDbEntry& entry, Console& console) {
    // Two bytes for the record number come first, followed by room for the whole record. Only the
    // two number bytes are sent, and the record is decoded from offset 2 of the answer.
    std::vector<uint8_t> request(kUserDbRequestSize, 0);
    write_u16(request.data(), 0, number);
    DWORD status = 0;
    bool opened = true;
    if (!send_request(IOCTL_HW_TPM_READ_USERDB_REC, request.data(), 2, kUserDbRequestSize, console,
                      &status, &opened)) {
        if (opened)
            print_line(console,
                       status_text(status,
                                   {{0xE0000007, "Error: current user is NOT administrator."},
                                    {0xE0000001, "Error: device is in wrong mode."},
                                    {0xE0000003, "Error: device IO error."},
                                    {0xE000000A, "Error: wrong record number specified."},
                                    {0xE0004B01, "Error: user DB access wasn't permitted."}},
                                   "Error: failed to read user DB data from device (0x%08X)."));
        return false;
    }
    const uint8_t* r = request.data() + 2;
    UserDbEntry read;
    if (!convert_names(r, read.names, kUserNameFailures, console))
        return false;
    read.aum_id = aum_id_of(r);
    // The role is a 16-bit code turned into catalogue text. The InitDate field is day, month and a
    // little-endian year, laid out as in the main log.
    read.role = role_text(read_u16(r, kUserDbRole));
    read.day = r[kUserDbInitDate];
    read.month = r[kUserDbInitDate + 1];
    read.year = read_u16(r, kUserDbInitDate + 2);
    read.password_days = read_u16(r, kUserDbPasswordDays);
    read.password_count = read_u16(r, kUserDbPasswordCount);
    read.ik_days = read_u16(r, kUserDbIkDays);
    entry = std::move(read);
    return true;
}

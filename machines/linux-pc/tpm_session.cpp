/*
 * Runs the TPM command's user session on the simulated kernel. It opens /dev/hw_tpm and sends
 * ioctls for the device identification, the users and the two logs. It then reads 32 bytes from
 * /dev/hw_tpm_rng and the whole of /proc/hw_tpm, printing each result. Requests travel in
 * lsim::UserBuffer, and replies are read by laying the record types over the buffer's bytes. A
 * failed step is printed and the session moves on; it returns false at the end if any step failed,
 * and only a failed open of /dev/hw_tpm ends it early.
 */
#include "tpm_session.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "lsim/user_buffer.hpp"

extern "C" {
#include <linux/fs.h>

#include "hw_tpm_ioctl.h"
#include "lsim/vfs_host.h"
#include "tvrl_records.h"
}

namespace linux_pc {
namespace {

// An open file of the kernel, closed at the end of its scope.
class File {
public:
    // Keeps path as a pointer, and every caller passes a string literal that outlives the File.
    File(const char* path, unsigned int flags = O_RDONLY) : path_(path) {
        result_ = lsim_open(path, flags, &f_);
    }
    ~File() {
        if (result_ == 0)
            lsim_close(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int result() const { return result_; }
    const char* path() const { return path_; }
    long ioctl(unsigned int cmd, lsim::UserBuffer& buf) { return lsim_ioctl(f_, cmd, buf.arg()); }
    ssize_t read(lsim::UserBuffer& buf, size_t n) { return lsim_read(f_, buf.user(), n); }

private:
    const char* path_;
    file* f_ = nullptr;
    int result_ = -1;
};

// Fixed-size fields need not be terminated: strnlen stops at len, so a full 8-byte field yields
// all 8 characters.
std::string text(const char* field, size_t len) {
    return std::string(field, strnlen(field, len));
}

std::string date(const card_date& d) {
    char s[16];
    // snprintf cuts the text off at 16 bytes if a field has more digits than its width.
    std::snprintf(s, sizeof(s), "%02u.%02u.%04u", d.day, d.month, d.year);
    return s;
}

std::string time_of(const card_time& t) {
    char s[8];
    // Eight bytes hold HH:MM and its terminator; snprintf cuts off wider values.
    std::snprintf(s, sizeof(s), "%02u:%02u", t.hours, t.minutes);
    return s;
}

std::string hex(const uint8_t* bytes, size_t n) {
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        // Two uppercase digits per byte, so the bytes 0x0A 0xFF give "0AFF".
        std::snprintf(two, sizeof(two), "%02X", bytes[i]);
        s += two;
    }
    return s;
}

std::string person(const card_person& p) {
    return text(p.last_name, sizeof(p.last_name)) + " " + text(p.first_name, sizeof(p.first_name)) +
           " " + text(p.fathers_name, sizeof(p.fathers_name)) + ", login " +
           text(p.login, sizeof(p.login));
}

// Runs one request on buf; false, with the error written, when the driver refused it.
bool request(std::ostream& out, File& f, unsigned int cmd, lsim::UserBuffer& buf) {
    // Any nonzero result counts as a refusal and is printed as a number.
    const long result = f.ioctl(cmd, buf);
    if (result != 0)
        out << "  the request failed: " << result << '\n';
    return result == 0;
}

template <class Record> const Record& record_in(lsim::UserBuffer& buf, size_t at = 0) {
    // Reads the buffer's bytes from offset at as the record; each caller sizes the buffer to at
    // least at + sizeof(Record).
    return *reinterpret_cast<const Record*>(buf.data() + at);
}

bool device_identification(std::ostream& out, File& tpm) {
    out << "== " << tpm.path() << ": device identification\n";
    lsim::UserBuffer buf(sizeof(device_id_data));
    if (!request(out, tpm, HW_TPM_IOC_READ_DEVICE_ID_DATA, buf))
        return false;
    const auto& id = record_in<device_id_data>(buf);
    out << "  serial number " << id.serial_number << ", mode '" << static_cast<char>(id.status)
        << "'\n  produced " << date(id.production_date) << ' ' << time_of(id.production_time)
        << ", installed " << date(id.installation_date) << ' ' << time_of(id.installation_time)
        << '\n';
    return true;
}

bool users(std::ostream& out, File& tpm) {
    out << "== " << tpm.path() << ": the current user\n";
    lsim::UserBuffer current(sizeof(cur_userinfo_rec));
    bool ok = request(out, tpm, HW_TPM_IOC_READ_CUR_USERINFO_REC, current);
    if (ok) {
        const auto& u = record_in<cur_userinfo_rec>(current);
        out << "  " << person(u.person) << ", AUM " << hex(u.id_sn, sizeof(u.id_sn)) << ", logons "
            << u.successful_logons << " successful, " << u.failed_logons << " failed\n";
    }
    out << "== " << tpm.path() << ": user database record 0\n";
    // Two bytes come ahead of the record in the request's buffer, which is why the reply is read
    // from offset 2.
    lsim::UserBuffer slot(2 + sizeof(userdb_rec));
    if (!request(out, tpm, HW_TPM_IOC_READ_USERDB_REC, slot))
        return false;
    const auto& r = record_in<userdb_rec>(slot, 2);
    out << "  " << person(r.person) << ", AUM " << hex(r.aum_id, sizeof(r.aum_id)) << ", role 0x"
        << std::hex << r.role << std::dec << ", initialised " << date(r.init_date) << '\n';
    // Also returns the current-user request's result, so a failed first read still fails the step
    // after the database record has been shown.
    return ok;
}

// Seeks the log to its end for its size, then reads its first record; the read position stays
// after that record.
bool log_size(std::ostream& out, File& tpm, unsigned int seek_cmd, const char* what) {
    lsim::UserBuffer seek(sizeof(log_seek_req));
    seek[2] = 2; // from the end
    if (!request(out, tpm, seek_cmd, seek))
        return false;
    // The reply's first two bytes are read as a little-endian count: 0x2C then 0x01 give 300.
    out << "  " << (seek[0] | seek[1] << 8) << ' ' << what << '\n';
    lsim::UserBuffer start(sizeof(log_seek_req));
    start[2] = 1; // from the first record
    // Seeking back to the first record lets the next read request return that record.
    return request(out, tpm, seek_cmd, start);
}

bool logs(std::ostream& out, File& tpm) {
    out << "== " << tpm.path() << ": the main log\n";
    bool ok = log_size(out, tpm, HW_TPM_IOC_MAINLOG_SEEK_RECORD, "records");
    lsim::UserBuffer main(sizeof(mainlog_record));
    // The read runs only if both seeks succeeded, and ok then carries the read's own result.
    if (ok && (ok = request(out, tpm, HW_TPM_IOC_MAINLOG_READ_RECORD, main))) {
        const auto& r = record_in<mainlog_record>(main);
        out << "  first: " << date(r.date) << ' ' << time_of(r.time) << ", event 0x" << std::hex
            << r.event_code << std::dec << ", session " << r.session_id << ", " << person(r.person)
            << '\n';
    }
    out << "== " << tpm.path() << ": the integrity log\n";
    bool integrity = log_size(out, tpm, HW_TPM_IOC_INTEGRITYLOG_SEEK_RECORD, "records");
    lsim::UserBuffer rec(sizeof(integritylog_record));
    if (integrity && (integrity = request(out, tpm, HW_TPM_IOC_INTEGRITYLOG_READ_RECORD, rec))) {
        const auto& r = record_in<integritylog_record>(rec);
        out << "  first: session " << r.session_id << ", event 0x" << std::hex << r.event_code
            << std::dec << ", object " << r.object_number << '\n';
    }
    // Both logs are always tried; a failure in either one fails the step.
    return ok && integrity;
}

bool random_bytes(std::ostream& out) {
    File rng("/dev/hw_tpm_rng");
    out << "== " << rng.path() << ": 32 bytes\n";
    if (rng.result() != 0) {
        out << "  cannot open: " << rng.result() << '\n';
        return false;
    }
    lsim::UserBuffer buf(32);
    const ssize_t n = rng.read(buf, buf.size());
    // A short read counts as a failure, just like an error.
    if (n != 32) {
        out << "  the read gave " << n << '\n';
        return false;
    }
    out << "  " << hex(buf.data(), 32) << '\n';
    return true;
}

bool proc_text(std::ostream& out) {
    File proc("/proc/hw_tpm");
    out << "== " << proc.path() << '\n';
    if (proc.result() != 0) {
        out << "  cannot open: " << proc.result() << '\n';
        return false;
    }
    lsim::UserBuffer buf(4096);
    ssize_t n;
    // Reads until a read returns 0 or an error; only ending on 0 counts as success.
    while ((n = proc.read(buf, buf.size())) > 0)
        out.write(reinterpret_cast<const char*>(buf.data()), n);
    out << '\n';
    return n == 0;
}

} // namespace

bool run_tpm_session(std::ostream& out) {
    bool ok;
    {
        File tpm("/dev/hw_tpm");
        if (tpm.result() != 0) {
            out << "== " << tpm.path() << ": cannot open: " << tpm.result() << '\n';
            return false;
        }
        ok = device_identification(out, tpm);
        // Each step is called before the && so that an earlier failure does not skip it.
        ok = users(out, tpm) && ok;
        ok = logs(out, tpm) && ok;
    }
    ok = random_bytes(out) && ok;
    return proc_text(out) && ok;
}

} // namespace linux_pc

/*
 * Serializes the card's records into byte strings through a chainable Writer, with every
 * multi-byte number little-endian and fixed arrays copied as they are; decode_list_location reads
 * a list location back from that layout.
 */
#include "records.hpp"

#include "wire.hpp"

#include <algorithm>

namespace card_model {

namespace {

class Writer {
public:
    Writer& u8(uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    // Low byte first: 0x1234 gives 34 12; u32 and u64 build on this the same way, low half first.
    Writer& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    Writer& u32(uint32_t v) {
        return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
    }
    Writer& u64(uint64_t v) {
        return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32));
    }
    template <size_t N> Writer& raw(const std::array<uint8_t, N>& a) {
        out_.insert(out_.end(), a.begin(), a.end());
        return *this;
    }
    Writer& time(const Time& t) { return u8(t.minutes).u8(t.hours); }
    Writer& date(const Date& d) { return u8(d.day).u8(d.month).u16(d.year); }
    Writer& names(const Names& n) { return raw(n.last).raw(n.first).raw(n.father).raw(n.login); }
    // wire::flag_on for true, 0 for false.
    Writer& flag(bool on) { return u8(on ? wire::flag_on : 0); }
    // The bytes are moved out, so a Writer gives its result once.
    Bytes done() { return std::move(out_); }

private:
    Bytes out_;
};

} // namespace

Bytes encode(const DeviceId& id) {
    return Writer()
        .u16(id.serial)
        .time(id.produced_time)
        .date(id.produced_date)
        .time(id.installed_time)
        .date(id.installed_date)
        .u8(id.status_letter)
        .raw(id.device_id)
        .done();
}

Bytes encode(const MainLogRecord& r) {
    return Writer()
        .raw(r.aum_id)
        .names(r.names)
        .time(r.time)
        .date(r.date)
        .u16(r.event)
        .u16(r.session)
        .raw(r.params)
        .done();
}

Bytes encode(const IntegrityLogRecord& r) {
    return Writer().u16(r.session).u16(r.event).u16(r.object).done();
}

Bytes encode(const UserRecord& u) {
    return Writer()
        .raw(u.aum_id)
        .names(u.names)
        .u16(u.role)
        .date(u.aum_initialized)
        .u16(u.password_expiry_days)
        .u16(u.password_expiry_count)
        .u16(u.ik_expiry_days)
        .raw(u.password)
        .done();
}

Bytes encode(const ListLocation& l) {
    return Writer().u8(l.fs_type).u8(l.fs_codepage).u64(l.fs_serial).raw(l.file_path).done();
}

// The identity and names come from the user record, and the counters and flags from the
// current-user state.
Bytes encode_current_user(const CurrentUser& c, const UserRecord& u) {
    return Writer()
        .raw(u.aum_id)
        .names(u.names)
        .u16(c.aum_type)
        .u16(c.successful_logons)
        .u16(c.failed_logons)
        .flag(c.blocked)
        .flag(c.administrator)
        .flag(c.manual_password_change)
        .flag(c.autologon)
        .done();
}

// Expects the layout encode(ListLocation) writes: type at 0, codepage at 1, serial at 2 to 9 low
// byte first, then the path from 10; b must hold at least 10 + file_path.size() bytes.
ListLocation decode_list_location(const Bytes& b) {
    ListLocation l;
    l.fs_type = b[0];
    l.fs_codepage = b[1];
    // Goes from the highest byte b[9] down to b[2], shifting each one in from the right to rebuild
    // the little-endian u64.
    for (int i = 7; i >= 0; --i)
        l.fs_serial = l.fs_serial << 8 | b[2 + i];
    std::copy(b.begin() + 10, b.begin() + 10 + l.file_path.size(), l.file_path.begin());
    return l;
}

} // namespace card_model

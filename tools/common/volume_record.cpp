/*
 * Describes one volume record and how it is stored and shown: a binary form read and written field
 * by field, plus CSV and boxed-text table rows. Each record carries a device name looked up from
 * VolumeList by serial, refreshed on construction and after each read, with N/A when no current
 * drive has that serial. Header texts are marked for translation and translated only when the
 * caller asks for it.
 */
#include "volume_record.h"

#include "code_page_text.h"
#include "csv_quote.h"
#include "fs_types.h"
#include "le_stream.h"
#include "messages.h"
#include "volume_list.h"

#include <iomanip>

// Marks a text for the catalogue where the lookup happens later, or not at all.
#define gettext_noop(text) text

namespace {

constexpr const char* VOLUME_CSV_HEADER =
    gettext_noop("VolNo;FS Type;FS Codepage;FS serial number;Device;Files");
constexpr const char* VOLUME_TEXT_HEADER =
    gettext_noop("|  No | FS Type | FS Codepage | FS serial number |     Device Name    | Files |");

constexpr const char* VOLUME_TEXT_BORDER =
    "+-----+---------+-------------+------------------+--------------------+-------+";
// Pads a wrapped device line so its text starts under the Device Name column.
constexpr const char* VOLUME_TEXT_CONTINUATION =
    "|     |         |             |                  | ";
constexpr std::size_t DEVICE_COLUMN_WIDTH = 18;

std::string header(const char* text, HeaderText kind) {
    return kind == HeaderText::translated ? message(text) : text;
}

} // namespace

VolumeRecord::VolumeRecord(uint8_t type, uint8_t codepage, uint64_t serial)
    : fs_type(type), fs_codepage(codepage), fs_serial(serial) {
    // Runs VolumeList enumeration on first use, since device_by_serial scans the drives.
    update_device_name();
}

void VolumeRecord::update_device_name() {
    device_name = VolumeList::device_by_serial(fs_serial);
    if (device_name.empty())
        device_name = "N/A";
}

void read_volume_record(std::istream& in, VolumeRecord& record) {
    record.fs_type = read_le<uint8_t>(in);
    record.fs_codepage = read_le<uint8_t>(in);
    record.fs_serial = read_le<uint64_t>(in);
    // Fields are read in the same order write_volume_record writes them; the caller checks the
    // stream state afterwards.
    record.update_device_name();
}

void write_volume_record(std::ostream& out, const VolumeRecord& record) {
    write_le(out, record.fs_type);
    write_le(out, record.fs_codepage);
    write_le(out, record.fs_serial);
}

void write_volume_end_mark(std::ostream& out) {
    // The end mark has a record's shape, two type-width bytes and a zero serial, so the reader can
    // take it with read_volume_record and stop on the type.
    write_le<uint8_t>(out, FS_TYPE_END_MARK);
    write_le<uint8_t>(out, FS_TYPE_END_MARK);
    write_le<uint64_t>(out, 0);
}

void print_volume_csv_header(std::ostream& out, HeaderText text) {
    out << header(VOLUME_CSV_HEADER, text) << '\n';
}

void print_volume_csv_row(as_csv_stream csv, const VolumeRecord& record) {
    // The row has no line end; callers add it.
    csv.out << record.number << ';' << fs_type_name(record.fs_type) << ';'
            << fs_codepage_name(record.fs_codepage) << ';'
            << fs_serial_text(record.fs_type, record.fs_serial) << ';'
            << csv_quote(record.device_name) << ';' << record.file_count;
}

void print_volume_text_border(std::ostream& out) {
    out << VOLUME_TEXT_BORDER << '\n';
}

void print_volume_text_header(std::ostream& out, HeaderText text) {
    print_volume_text_border(out);
    out << header(VOLUME_TEXT_HEADER, text) << '\n';
    print_volume_text_border(out);
}

void print_volume_text_row(as_text_stream text, const VolumeRecord& record) {
    std::ostream& out = text.out;
    StreamFormatGuard guard(out);
    const std::string& device = record.device_name;
    out << std::right << std::setfill(' ') << "| " << std::setw(3) << record.number << " |"
        << std::setw(8) << fs_type_name(record.fs_type) << " |" << std::setw(12)
        << fs_codepage_name(record.fs_codepage) << " | "
        << fs_serial_text(record.fs_type, record.fs_serial) << " | " << std::left
        << std::setw(DEVICE_COLUMN_WIDTH) << device.substr(0, DEVICE_COLUMN_WIDTH) << " | "
        << std::right << std::setw(5) << record.file_count << " |";
    // Long device names wrap in 18-character pieces: a 40-character name shows characters 0 to 17
    // in the row, then 18 to 35 and 36 to 39 on continuation lines with empty Files cells.
    for (std::size_t at = DEVICE_COLUMN_WIDTH; at < device.size(); at += DEVICE_COLUMN_WIDTH)
        out << '\n'
            << VOLUME_TEXT_CONTINUATION << std::left << std::setw(DEVICE_COLUMN_WIDTH)
            << device.substr(at, DEVICE_COLUMN_WIDTH) << " |       |";
}

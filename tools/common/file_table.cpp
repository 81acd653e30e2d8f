/*
 * Reads, writes, keeps and prints the file records of a list. Each record points at its volume,
 * whose file_count follows how many records point at it: reading a record and add() raise the
 * count, release_volume() lowers it on remove() and clear(). A stored record is a volume byte, a
 * 16-bit name length, a tag in the tagged layout and the name bytes with '/' between parts; in
 * memory backslashes are used, and an empty name marks the end of the list. Printing turns the
 * CP866 names into the shown form, as semicolon-separated rows or as a bordered text table.
 */
#include "file_table.h"

#include "code_page_text.h"
#include "csv_quote.h"
#include "le_stream.h"
#include "list_error.h"
#include "messages.h"

#include <algorithm>
#include <iomanip>

namespace {

constexpr const char* FILE_TEXT_BORDER =
    "+--------+-------+------------------------------------------------------------+";
constexpr const char* FILE_TEXT_CONTINUATION = "|        |       | ";
// Bytes of name per table line; with the space before and " |" after it, this fills the filename
// column up to the border.
constexpr std::size_t NAME_COLUMN_WIDTH = 58;

std::string shown_name(const std::string& cp866_name) {
    std::string shown = cp866_name;
    // On a failed conversion the stored CP866 bytes are printed as they are, since out is left
    // unchanged.
    cp866_to_ansi(shown, shown);
    return shown;
}

} // namespace

uint8_t volume_number(const FileRecord& record) {
    return record.volume ? static_cast<uint8_t>(record.volume->number) : 0;
}

void read_file_record(FileRecordSource source, FileRecord& record, FileRecordLayout layout) {
    // Reset first so an end mark comes back with an empty name, no volume and the default tag.
    record = FileRecord();
    const auto volume = read_le<uint8_t>(source.in);
    const auto length = read_le<uint16_t>(source.in);
    if (layout.tagged)
        record.tag = read_le<uint32_t>(source.in);
    std::string name(length, '\0');
    source.in.read(name.data(), static_cast<std::streamsize>(name.size()));
    // One check covers the whole record, since a short read of the volume, length or tag also
    // leaves the stream failed.
    if (!source.in)
        throw ListError(message("Error: unexpected end of database file."));
    if (layout.name_ends_at_nul)
        name.resize(std::min(name.find('\0'), name.size()));
    // The end mark returns before the volume check, so its volume byte is never checked or
    // counted.
    if (name.empty())
        return;
    // With three volumes in the list, stored numbers 0 to 2 are accepted and 3 throws.
    if (volume >= source.volumes.size())
        throw ListError(message("Error: wrong index value of volume record."));
    std::replace(name.begin(), name.end(), '/', '\\');
    record.name = std::move(name);
    record.volume = source.volumes[volume];
    ++record.volume->file_count;
}

void write_file_record(std::ostream& out, const FileRecord& record, FileRecordLayout layout) {
    std::string name = record.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    write_le(out, volume_number(record));
    write_le(out, static_cast<uint16_t>(name.size()));
    if (layout.tagged)
        write_le(out, record.tag);
    out.write(name.data(), static_cast<std::streamsize>(name.size()));
}

void release_volume(const FileRecord& record) {
    // The count never drops below zero, and a record without a volume changes nothing.
    if (record.volume && record.volume->file_count > 0)
        --record.volume->file_count;
}

FileRecord& FileTable::add(VolumeRecord& volume, const std::string& name) {
    FileRecord record;
    record.volume = &volume;
    record.name = name;
    ++volume.file_count;
    return records_.add(std::move(record));
}

VolumeRecord* FileTable::remove(uint32_t number) {
    const std::optional<FileRecord> removed = records_.remove(number);
    if (!removed)
        return nullptr;
    release_volume(*removed);
    return removed->volume;
}

void FileTable::clear() {
    // Every volume is released before the records are dropped, so the counts keep matching what
    // remains listed.
    for (const FileRecord& record : records_.records())
        release_volume(record);
    records_.clear();
}

void FileTable::sort_and_renumber() {
    records_.sort_and_renumber(volume_number);
}

void FileTable::load(std::istream& in, const std::vector<VolumeRecord*>& volumes) {
    for (;;) {
        FileRecord record;
        // Uses the default tagged file-list layout; a truncated record throws ListError out of
        // load, skipping the sort.
        read_file_record(bind_stream_to_db(in, volumes), record);
        if (record.name.empty())
            break;
        records_.add(std::move(record));
    }
    sort_and_renumber();
}

void FileTable::save(std::ostream& out) const {
    for (const FileRecord& record : records_.records())
        write_file_record(out, record);
    // The empty default record writes the end mark: volume 0, length 0 and the default tag.
    write_file_record(out, FileRecord());
}

void print_file_csv_header(std::ostream& out) {
    out << message("FileNo;VolNo;Filename") << '\n';
}

void print_file_csv_row(as_csv_stream csv, const FileRecord& record) {
    // The cast prints the volume byte as a number, not as a character: record 3 on volume 1 named
    // a;b gives 3;1;"a;b".
    csv.out << record.number << ';' << static_cast<unsigned>(volume_number(record)) << ';'
            << csv_quote(shown_name(record.name));
}

void print_file_table_csv(std::ostream& out, const FileTable& table) {
    print_file_csv_header(out);
    for (const FileRecord& record : table.records()) {
        print_file_csv_row(as_csv_stream{out}, record);
        out << '\n';
    }
}

void print_file_text_border(std::ostream& out) {
    out << FILE_TEXT_BORDER << '\n';
}

void print_file_text_header(std::ostream& out) {
    print_file_text_border(out);
    out << message(
               "| FileNo | VolNo |                            Filename                        |")
        << '\n';
    print_file_text_border(out);
}

// The name goes out in pieces of 58 bytes of its CP866 form, each converted on its own; the
// padding is counted on the CP866 piece.
void print_file_text_row(as_text_stream text, const FileRecord& record) {
    std::ostream& out = text.out;
    StreamFormatGuard guard(out);
    out << std::right << std::setfill(' ') << "| " << std::setw(6) << record.number << " | "
        << std::setw(5) << static_cast<unsigned>(volume_number(record)) << " | ";
    const std::string& name = record.name;
    std::size_t at = 0;
    // A 130-byte name prints pieces of 58, 58 and 14 bytes, the last padded with 44 spaces, the
    // later ones on continuation lines; an empty name prints one line of 58 spaces.
    for (;;) {
        const std::string piece = name.substr(at, NAME_COLUMN_WIDTH);
        at += piece.size();
        out << shown_name(piece);
        if (at >= name.size()) {
            out << std::string(NAME_COLUMN_WIDTH - piece.size(), ' ') << " |\n";
            return;
        }
        out << " |\n" << FILE_TEXT_CONTINUATION;
    }
}

void print_file_table_text(std::ostream& out, const FileTable& table) {
    print_file_text_header(out);
    for (const FileRecord& record : table.records())
        print_file_text_row(as_text_stream{out}, record);
    print_file_text_border(out);
}

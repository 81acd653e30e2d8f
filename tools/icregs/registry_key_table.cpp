/*
 * Reads, writes and prints the key records of a registry list. Each record is a file index byte, a
 * 16-bit length, a 32-bit marker and then the CP866 key name and optional value name, each
 * NUL-terminated. A record with length zero and no file ends the table. Each record added, read,
 * removed or cleared also moves the key_count of its hive file record. Those counts tell
 * RegistryListDb when a file record has no keys left.
 */
#include "registry_key_table.h"

#include "code_page_text.h"
#include "csv_quote.h"
#include "le_stream.h"
#include "list_error.h"
#include "report_stream.h"

#include <libintl.h>

#include <algorithm>
#include <iomanip>

namespace {

// The text table is 80 columns wide; the name column holds NAME_COLUMN_WIDTH characters plus
// padding.
constexpr const char* KEY_TEXT_BORDER =
    "+-------+--------+------------------------------------------------------------+";
constexpr const char* KEY_TEXT_CONTINUATION = "|       |        | ";
constexpr std::size_t NAME_COLUMN_WIDTH = 58;

// The end record has no file and is written with file number 0.
uint8_t file_number(const RegistryKeyRecord& record) {
    return record.file ? static_cast<uint8_t>(record.file->number) : 0;
}

uint16_t stored_length(const RegistryKeyRecord& record) {
    if (!record.file)
        return 0;
    // Key name plus its NUL, plus the value name and its NUL when there is one: key "Run" and
    // value "Foo" give 4 + 4 = 8.
    size_t length = record.key_name.size() + 1;
    if (!record.value_name.empty())
        length += record.value_name.size() + 1;
    return static_cast<uint16_t>(length);
}

void release_file(const RegistryKeyRecord& record) {
    // The guard keeps a count from wrapping below zero.
    if (record.file && record.file->key_count > 0)
        --record.file->key_count;
}

std::string shown(const std::string& cp866) {
    std::string text = cp866;
    cp866_to_ansi(text, cp866);
    return text;
}

// A key K shows as \K\, a value V of K as \K\V, a value V of the root key as \V.
std::string display_name(const RegistryKeyRecord& record) {
    std::string name = "\\";
    if (!record.key_name.empty())
        name += record.key_name + "\\";
    return shown(name + record.value_name);
}

void print_text_row(std::ostream& out, const RegistryKeyRecord& record) {
    StreamFormatGuard guard(out);
    out << std::dec << std::setfill(' ') << "| " << std::setw(5) << record.number << " | "
        << std::setw(6) << static_cast<unsigned>(file_number(record)) << " | ";
    const std::string name = display_name(record);
    size_t at = 0;
    // Long names wrap in 58-character pieces, each continued under the name column. A
    // 130-character name prints 58, 58, then 14 padded to 58.
    while (name.size() - at > NAME_COLUMN_WIDTH) {
        out << name.substr(at, NAME_COLUMN_WIDTH) << " |\n" << KEY_TEXT_CONTINUATION;
        at += NAME_COLUMN_WIDTH;
    }
    out << std::left << std::setw(NAME_COLUMN_WIDTH) << name.substr(at) << " |\n";
}

} // namespace

void read_registry_key_record(std::istream& in, const std::vector<hive::FileRecord*>& files,
                              RegistryKeyRecord& record) {
    record = RegistryKeyRecord();
    const auto file = read_le<uint8_t>(in);
    record.length_read = read_le<uint16_t>(in);
    record.marker = read_le<uint32_t>(in);
    if (!in)
        throw ListError(gettext("Error: unexpected end of database file."));
    if (record.length_read == 0)
        return;
    std::string bytes(record.length_read, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        throw ListError(gettext("Error: unexpected end of database file."));
    // The last byte is forced to NUL, so c_str() below never reads past the buffer, even when the
    // file's bytes lack a terminator.
    bytes.back() = '\0';
    record.key_name = bytes.c_str();
    // The value name exists only when bytes remain after the key's NUL. "Run\0Foo\0" (length 8)
    // gives key "Run" and value "Foo"; "Run\0" gives no value.
    if (record.key_name.size() + 1 < bytes.size())
        record.value_name = bytes.c_str() + record.key_name.size() + 1;
    // The index is checked only after the name bytes are read. It indexes the files in the order
    // the list file held them, not their current numbers.
    if (file >= files.size())
        throw ListError(gettext("Error: wrong index value of file record."));
    record.file = files[file];
    ++record.file->key_count;
}

void write_registry_key_record(std::ostream& out, const RegistryKeyRecord& record) {
    write_le(out, file_number(record));
    write_le(out, stored_length(record));
    write_le(out, record.marker);
    if (!record.file)
        return;
    out.write(record.key_name.c_str(), static_cast<std::streamsize>(record.key_name.size() + 1));
    if (!record.value_name.empty())
        out.write(record.value_name.c_str(),
                  static_cast<std::streamsize>(record.value_name.size() + 1));
}

RegistryKeyRecord& RegistryKeyTable::add(hive::FileRecord& file, const std::string& key_name,
                                         const std::string& value_name) {
    RegistryKeyRecord record;
    record.file = &file;
    record.key_name = key_name;
    record.value_name = value_name;
    ++file.key_count;
    // The file's count rises before the record is stored, matching the decrement that release_file
    // makes on remove and clear.
    return records_.add(std::move(record));
}

hive::FileRecord* RegistryKeyTable::remove(uint32_t number) {
    const std::optional<RegistryKeyRecord> removed = records_.remove(number);
    if (!removed)
        return nullptr;
    release_file(*removed);
    // The caller gets the file back so it can see whether that file's key_count has dropped to
    // zero.
    return removed->file;
}

void RegistryKeyTable::clear() {
    for (const RegistryKeyRecord& record : records_.records())
        release_file(record);
    records_.clear();
}

void RegistryKeyTable::sort_and_renumber() {
    // file_number is handed to NumberedRecords as the key to order by.
    records_.sort_and_renumber(file_number);
}

void RegistryKeyTable::load(std::istream& in, const std::vector<hive::FileRecord*>& files) {
    // Stops at the end record; a stream that ends without one makes read_registry_key_record throw
    // ListError.
    while (in) {
        RegistryKeyRecord record;
        read_registry_key_record(in, files, record);
        if (!record.file)
            break;
        records_.add(std::move(record));
    }
    sort_and_renumber();
}

void RegistryKeyTable::save(std::ostream& out) const {
    for (const RegistryKeyRecord& record : records_.records())
        write_registry_key_record(out, record);
    // A default record has no file, so it is written as the end record: number 0, length 0 and
    // REGISTRY_KEY_MARKER.
    write_registry_key_record(out, RegistryKeyRecord());
}

void print_registry_table_text(std::ostream& out, const RegistryKeyTable& table) {
    out << KEY_TEXT_BORDER << '\n'
        << gettext(
               "| RecNo | FileNo |                   Registry key name                        |")
        << '\n'
        << KEY_TEXT_BORDER << '\n';
    for (const RegistryKeyRecord& record : table.records())
        print_text_row(out, record);
    out << KEY_TEXT_BORDER << '\n';
}

void print_registry_table_csv(std::ostream& out, const RegistryKeyTable& table) {
    StreamFormatGuard guard(out);
    // Unlike the text table, the CSV keeps key and value names in separate, quoted columns.
    out << std::dec << gettext("RecNo;FileNo;Registry key name;Registry value name") << '\n';
    for (const RegistryKeyRecord& record : table.records())
        out << record.number << ';' << static_cast<unsigned>(file_number(record)) << ';'
            << csv_quote(shown(record.key_name)) << ';' << csv_quote(shown(record.value_name))
            << '\n';
}

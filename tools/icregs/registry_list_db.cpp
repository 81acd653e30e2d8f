/*
 * Holds the whole registry list: volumes, hive files and keys, loaded from and saved to a file
 * that starts with the REGISTRY header. Keys point at file records, and file records belong to
 * volumes, so clearing runs keys, then files, then volumes. A removal climbs the same chain,
 * dropping a file with no keys left and then a volume with no files left. The tables are loaded in
 * volume, file, key order, and saved in that order too.
 */
#include "registry_list_db.h"

#include "code_page_text.h"
#include "host_path.h"
#include "list_error.h"
#include "list_file_writer.h"
#include "messages.h"
#include "registry_platform.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

// Eight bytes with no terminator; every use passes sizeof, never strlen.
constexpr char REGISTRY_LIST_HEADER[] = {'R', 'E', 'G', 'I', 'S', 'T', 'R', 'Y'};

bool fail(const std::string& message) {
    std::cerr << message << std::endl;
    return false;
}

std::string message_with_name(const char* format, const std::string& name) {
    return message_format(format, display_name(name).c_str());
}

} // namespace

// Members are built in declaration order, so the three hive paths are found before the privileges
// are enabled.
RegistryListDb::RegistryListDb()
    : system_hive_(system_hive_path("\\config\\system")),
      software_hive_(system_hive_path("\\config\\software")), user_hive_(user_hive_path()) {
    enable_hive_privileges();
    // Run at construction so that a mount left by an earlier run does not block the first hive
    // check.
    unload_stale_hive_mount();
}

RegistryListDb::~RegistryListDb() {
    clear();
}

bool RegistryListDb::load(const std::string& name) {
    std::ifstream in(host_path(name), std::ios::binary);
    if (!in)
        return fail(message_with_name("Can't open %s to read database.", name));
    char header[sizeof REGISTRY_LIST_HEADER];
    if (!in.read(header, sizeof header))
        return fail(message_with_name("Can't read header from file %s.", name));
    if (std::memcmp(header, REGISTRY_LIST_HEADER, sizeof header) != 0)
        return fail(message_with_name("Wrong database header in  %s.", name));
    // Read beside the list held so far, which stays as it was unless the whole file was read.
    VolumeTable volumes;
    hive::FileTable files;
    RegistryKeyTable keys;
    try {
        // Each load returns its records in the order the file held them, so the next table can
        // resolve the indexes it stored.
        const auto volumes_as_read = volumes.load(in);
        const auto files_as_read = files.load(in, volumes_as_read);
        keys.load(in, files_as_read);
    } catch (const ListError& error) {
        return fail(error.what());
    }
    // Reached only after all three tables were read. The old tables are cleared first, keys before
    // files, while the file records the old keys point to still exist.
    clear();
    volumes_ = std::move(volumes);
    files_ = std::move(files);
    keys_ = std::move(keys);
    return true;
}

bool RegistryListDb::save(const std::string& name) {
    if (holds_other_data(name, {REGISTRY_LIST_HEADER, sizeof REGISTRY_LIST_HEADER}))
        return fail(
            message_with_name("Error: %s is not a registry list, it is left as it is.", name));
    // Renumbers before writing, so the numbers shown after a save can differ from the ones shown
    // before it.
    sort();
    ListFileWriter file(name);
    if (!file.opened())
        return fail(message_with_name("Error: Can't open %s to write database.", name));
    std::ostream& out = file.stream();
    // The order written here (header, volumes, files, keys) must match the order load reads.
    if (!out.write(REGISTRY_LIST_HEADER, sizeof REGISTRY_LIST_HEADER))
        return fail(message_with_name("Error: Can't write header to file %s.", name));
    volumes_.save(out);
    files_.save(out);
    keys_.save(out);
    // Only a successful commit replaces the named file.
    if (!file.commit())
        return fail(message_with_name("Error: Can't write database to file %s.", name));
    return true;
}

void RegistryListDb::clear() {
    keys_.clear();
    files_.clear();
    volumes_.clear();
}

void RegistryListDb::sort() {
    files_.sort_and_renumber();
    keys_.sort_and_renumber();
}

bool RegistryListDb::remove_record(long long number) {
    hive::FileRecord* file = nullptr;
    // The range is checked before the cast, so -1 or 4294967296 cannot wrap round to a valid
    // record number.
    if (number >= 0 && number <= std::numeric_limits<uint32_t>::max())
        file = keys_.remove(static_cast<uint32_t>(number));
    if (!file)
        return fail(message_format(
            "Error: record with index %d wasn't found.",
            static_cast<int>(std::min<long long>(number, std::numeric_limits<int>::max()))));
    // The hive file stays while other keys still use it.
    if (file->key_count > 0)
        return true;
    try {
        VolumeRecord* volume = files_.remove(*file);
        // A volume goes only when this was its last file.
        if (volume && volume->file_count == 0)
            volumes_.remove(*volume);
    } catch (const ListError& error) {
        return fail(error.what());
    }
    return true;
}

bool RegistryListDb::add_record(uint8_t fs_type, uint8_t fs_codepage, uint64_t fs_serial,
                                const std::string& path, const std::string& key_name,
                                const std::string& value_name) {
    // The limits count the terminating NUL. A 1024-character path fails; 1023 passes.
    if (path.size() + 1 > REGISTRY_PATH_LIMIT)
        return fail(message_format("Error: too long absolute registry file path (limit = %d).",
                                   static_cast<int>(REGISTRY_PATH_LIMIT)));
    // Key NUL plus value NUL, as stored in the record. Key 1000 and value 30 give 1001 + 31 =
    // 1032, over the limit.
    size_t names = key_name.size() + 1 + (value_name.empty() ? 0 : value_name.size() + 1);
    if (names > REGISTRY_PATH_LIMIT)
        return fail(message_format("Error: too long absolute registry path (limit = %d).",
                                   static_cast<int>(REGISTRY_PATH_LIMIT)));
    try {
        VolumeRecord& volume = volumes_.add_or_find(fs_type, fs_codepage, fs_serial);
        // The volume is found or added first, then the file on it, then the key, which raises that
        // file's key_count.
        keys_.add(files_.find_or_add(volume, path), key_name, value_name);
    } catch (const ListError& error) {
        return fail(error.what());
    } catch (...) {
        return fail(message("Internal error."));
    }
    return true;
}

std::ostream& print_registry_db_text(std::ostream& out, const RegistryListDb& db) {
    out << message("                      Volume table                        ") << '\n';
    print_volume_table_text(out, db.volumes(), HeaderText::as_is);
    out << '\n' << message("                       File table                         ") << '\n';
    hive::print_file_table_text(out, db.files());
    out << '\n' << message("                   Registry keys table                    ") << '\n';
    print_registry_table_text(out, db.keys());
    return out;
}

std::ostream& print_registry_db_csv(std::ostream& out, const RegistryListDb& db) {
    // The three CSV tables are separated by blank lines, in the same order as the text output.
    print_volume_table_csv(out, db.volumes(), HeaderText::as_is);
    out << '\n';
    hive::print_file_table_csv(out, db.files());
    out << '\n';
    print_registry_table_csv(out, db.keys());
    return out;
}

/*
 * Keeps a file list database made of a volume table and a file table, and moves it to and from a
 * binary file that starts with an eight-byte header followed by the volume block and the file
 * block. load parses into a separate object and replaces the current content only on success; save
 * sorts and renumbers files, writes through ListFileWriter and succeeds only when commit does.
 * add_file and remove_file keep volumes in step with the files that use them.
 */
#include "file_list_db.h"

#include "code_page_text.h"
#include "host_path.h"
#include "list_error.h"
#include "list_file_writer.h"
#include "messages.h"
#include "volume_file.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

constexpr char FILE_LIST_HEADER[] = {'F', 'I', 'L', 'E', 'T', 'S', 'I', 'L'};

bool fail(const std::string& message) {
    std::cerr << message << std::endl;
    return false;
}

} // namespace

bool FileListDb::load(const std::string& name) {
    std::ifstream in(host_path(name), std::ios::binary);
    if (!in)
        return fail(message_format("Can't open %s to read database.", display_name(name).c_str()));
    char header[sizeof FILE_LIST_HEADER];
    if (!in.read(header, sizeof header))
        return fail(message_format("Can't read header from file %s.", display_name(name).c_str()));
    if (std::memcmp(header, FILE_LIST_HEADER, sizeof header) != 0)
        return fail(message_format("Wrong database header in %s.", display_name(name).c_str()));
    // Parsing into a fresh object leaves this one unchanged when a ListError is thrown.
    FileListDb loaded;
    try {
        loaded.read_tables(in);
    } catch (const ListError& error) {
        return fail(error.what());
    }
    *this = std::move(loaded);
    return true;
}

void FileListDb::read_tables(std::istream& in) {
    const auto volumes_as_read = volumes_.load(in);
    // The file block is read with the volume rows in on-disk order, so the volume block must come
    // first.
    files_.load(in, volumes_as_read);
}

bool FileListDb::save(const std::string& name) {
    // When holds_other_data reports that the target holds other data, the file is never opened for
    // writing.
    if (holds_other_data(name, {FILE_LIST_HEADER, sizeof FILE_LIST_HEADER}))
        return fail(message_format("Error: %s is not a file list, it is left as it is.",
                                   display_name(name).c_str()));
    sort_files();
    ListFileWriter file(name);
    if (!file.opened())
        return fail(
            message_format("Error: Can't open %s to write database.", display_name(name).c_str()));
    std::ostream& out = file.stream();
    if (!out.write(FILE_LIST_HEADER, sizeof FILE_LIST_HEADER))
        return fail(
            message_format("Error: Can't write header to file %s.", display_name(name).c_str()));
    volumes_.save(out);
    files_.save(out);
    if (!file.commit())
        return fail(
            message_format("Error: Can't write database to file %s.", display_name(name).c_str()));
    return true;
}

bool FileListDb::add_file(const std::string& name) {
    VolumeFile file;
    if (!locate_volume_file(name, LocateFor::list_entry, file) || !volume_file_path_fits(file))
        return false;
    try {
        // The volume is found or added first, then the file is added under it.
        files_.add(volumes_.add_or_find(file.fs_type, file.fs_codepage, file.fs_serial), file.path);
    } catch (const ListError& error) {
        return fail(error.what());
    } catch (...) {
        return fail(message("Internal error."));
    }
    return true;
}

bool FileListDb::remove_file(long long number) {
    VolumeRecord* volume = nullptr;
    // Values outside 0 to 4294967295, such as -1, give no volume and the not-found message instead
    // of a wrapped index.
    if (number >= 0 && number <= std::numeric_limits<uint32_t>::max())
        volume = files_.remove(static_cast<uint32_t>(number));
    if (!volume)
        return fail(
            message_format("Error: file record with specified index (%lld) wasn't found.", number));
    // The volume is dropped once its last file is gone.
    if (volume->file_count == 0) {
        try {
            volumes_.remove(*volume);
        } catch (const ListError& error) {
            return fail(error.what());
        }
    }
    return true;
}

void FileListDb::sort_files() {
    files_.sort_and_renumber();
}

std::ostream& print_db_text(std::ostream& out, const FileListDb& db) {
    out << message("                      Volume table                        ") << '\n';
    print_volume_table_text(out, db.volumes());
    out << '\n' << message("                       File table                         ") << '\n';
    print_file_table_text(out, db.files());
    return out;
}

std::ostream& print_db_csv(std::ostream& out, const FileListDb& db) {
    print_volume_table_csv(out, db.volumes());
    out << '\n';
    print_file_table_csv(out, db.files());
    return out;
}

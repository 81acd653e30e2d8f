/*
 * Locates a named file on a recognised volume and describes it by volume type, serial, code page
 * and a path below the volume root converted to CP866. locate_volume_file runs resolve_file_path,
 * the VolumeList lookups and the code page lookup in that order, stopping with a message at the
 * first failure; the purpose changes only the message text.
 */
#include "volume_file.h"

#include "code_page_text.h"
#include "fs_types.h"
#include "messages.h"
#include "path_resolution.h"
#include "volume_list.h"

#include <iostream>

namespace {

bool fail(const std::string& message) {
    std::cerr << message << std::endl;
    return false;
}

} // namespace

bool locate_volume_file(const std::string& name, LocateFor purpose, VolumeFile& file) {
    const bool for_card = purpose == LocateFor::card_location;
    std::string path;
    if (!resolve_file_path(name, path))
        return false;
    std::string root;
    if (!VolumeList::find_by_path(path, root))
        return fail(
            for_card
                ? message_format(
                      "Error: can't find supported volume for specified file name (%s)).",
                      display_name(name).c_str())
                : message_format("Error: can't find supported volume for specified file name (%s).",
                                 display_name(name).c_str()));
    std::string below_root = path.substr(root.size());
    if (!ansi_to_cp866_exact(below_root, below_root) || below_root.empty())
        return fail(message_format("Error: failed to convert filename (%s) charset to CP866.",
                                   for_card ? name.c_str() : display_name(name).c_str()));
    if (!VolumeList::find_by_root(root, file.fs_type, file.fs_serial))
        return fail(message_format("Error: unsupported FS type for specified file name (%s).",
                                   display_name(name).c_str()));
    if (!fs_codepage_for_type(file.fs_type, file.fs_codepage))
        return fail(message("Error: unsupported FS type."));
    file.path = below_root;
    return true;
}

bool volume_file_path_fits(const VolumeFile& file) {
    // One position is held back: with a limit of 260, a 259-character path passes and a
    // 260-character one fails.
    if (file.path.size() + 1 <= VOLUME_FILE_PATH_LIMIT)
        return true;
    return fail(message_format("Error: too long absolute file path (limit = %d).",
                               static_cast<int>(VOLUME_FILE_PATH_LIMIT)));
}

// Adding records: a key of the running system's registry, or a key of a hive file chosen by the
// user. Both end in the same table steps.
#include "registry_list_db.h"

#include "code_page_text.h"
#include "fs_types.h"
#include "messages.h"
#include "path_resolution.h"
#include "registry_key_name.h"
#include "registry_platform.h"
#include "volume_list.h"

#include <iostream>

namespace {

bool fail(const std::string& message) {
    std::cerr << message << std::endl;
    return false;
}

// The conversion works on a copy, so the caller's CP866 path, which goes into the record, stays
// unchanged.
std::string shown(const std::string& cp866) {
    std::string text = cp866;
    cp866_to_ansi(text, cp866);
    return text;
}

bool to_cp866(const std::string& ansi, std::string& cp866) {
    cp866 = ansi;
    return ansi_to_cp866(cp866, ansi);
}

// The volume that holds an absolute path, split the way the card finds it.
struct HiveVolume {
    std::string root;
    uint8_t fs_type = 0;
    uint8_t fs_codepage = 0;
    uint64_t fs_serial = 0;
};

// False after a message; name is what messages show of the file.
bool find_hive_volume(const std::string& path, const std::string& name, HiveVolume& volume) {
    // Three steps in order: the volume root, then its type and serial, then the code page for that
    // type. Each failure writes to stderr and gives false.
    if (!VolumeList::find_by_path(path, volume.root))
        return fail(message_format(
            "Error: can't find supported volume for specified file name (%s).", name.c_str()));
    if (!VolumeList::find_by_root(volume.root, volume.fs_type, volume.fs_serial))
        return fail(message_format(
            "Error: unsupported volume FS type for specified file name (%s).", name.c_str()));
    if (!fs_codepage_for_type(volume.fs_type, volume.fs_codepage))
        return fail(message("Error: unsupported FS type."));
    return true;
}

bool live_key_exists(const std::string& key_name, const std::string& value_name) {
    std::string rest;
    HKEY root = split_system_key(key_name, rest);
    // A link to whichever control set is current; the card checks one control set by its name.
    if (!root || upper_case(rest).compare(0, 24, "SYSTEM\\CURRENTCONTROLSET") == 0)
        return false;
    return live_entry_exists(root, rest, value_name);
}

} // namespace

bool RegistryListDb::add_system_record(const std::string& key_name, const std::string& value_name) {
    // The key keeps exactly one trailing backslash, so key + value_name below joins with one
    // separator.
    const std::string key = with_one_trailing_backslash(key_name);
    if (!live_key_exists(key, value_name))
        return fail(message_format("Error: wrong registry key name specified (%s).",
                                   display_name(key + value_name).c_str()));
    std::string subkey;
    const SystemHive which = system_hive_of(key, subkey);
    // The stored path of the system, software or user hive. Any other hive gives an empty string,
    // which is refused below.
    const std::string& hive_path = which == SystemHive::system     ? system_hive_
                                   : which == SystemHive::software ? software_hive_
                                   : which == SystemHive::user     ? user_hive_
                                                                   : std::string();
    if (hive_path.empty())
        return fail(message_format("Error: wrong registry key name prefix specified (%s).",
                                   display_name(upper_case(key)).c_str()));
    const std::string hive_shown = shown(hive_path);
    HiveVolume volume;
    if (!find_hive_volume(hive_shown, hive_shown, volume))
        return false;
    std::string key_cp866, value_cp866;
    to_cp866(subkey, key_cp866);
    to_cp866(value_name, value_cp866);
    // The in-volume path is hive_path minus the root's length. For example, a root of three
    // characters such as "C:\" leaves "Windows\..." of "C:\Windows\...".
    return add_record(volume.fs_type, volume.fs_codepage, volume.fs_serial,
                      hive_path.substr(volume.root.size()), key_cp866, value_cp866);
}

bool RegistryListDb::add_hive_record(const std::string& hive_name, const std::string& key_name,
                                     const std::string& value_name) {
    std::string path;
    // On a path that cannot be resolved this returns false without a message of its own.
    if (!resolve_file_path(hive_name, path))
        return false;
    HiveVolume volume;
    if (!find_hive_volume(path, display_name(hive_name), volume))
        return false;
    std::string inside;
    // Unlike the key and value, the file name must convert exactly. An empty in-volume path,
    // meaning the path is the volume root itself, is refused.
    if (!ansi_to_cp866_exact(inside, path.substr(volume.root.size())) || inside.empty())
        return fail(message("Error: failed to convert specified filename charset to CP866."));
    // Hive-file keys are kept without trailing backslashes, so the message joins key and value
    // with an explicit backslash.
    const std::string key = without_trailing_backslashes(key_name);
    // The key and value must exist in the chosen hive file before the record is added.
    if (!hive_entry_exists(path, key, value_name))
        return fail(message_format("Error: wrong registry key specified (%s, %s).", path.c_str(),
                                   display_name(key + "\\" + value_name).c_str()));
    std::string key_cp866, value_cp866;
    to_cp866(key, key_cp866);
    to_cp866(value_name, value_cp866);
    return add_record(volume.fs_type, volume.fs_codepage, volume.fs_serial, inside, key_cp866,
                      value_cp866);
}

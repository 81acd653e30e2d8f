/*
 * Builds the registry of a fresh default PC. Four functions build in-memory key trees: SYSTEM,
 * SOFTWARE, a user hive and HARDWARE. registry_create_default writes SYSTEM and SOFTWARE under the
 * system directory's config folder, the user hive as the profile's ntuser.dat, a second user hive
 * as Default\NTUSER.DAT beside the profile, and HARDWARE into the registry state folder. Writes
 * stop at the first failure, leaving the mount table untouched. Only after every write succeeds is
 * the mount table replaced whole with the new mounts and links.
 */
#include "registry_default.hpp"

#include "registry_hive.hpp"
#include "registry_mounts.hpp"

#include <filesystem>

const char REGISTRY_DEFAULT_USER_SID[] = "S-1-5-21-3623811015-3361044348-30300820-500";

namespace {

// Keys go under ControlSet001, which the mount table's link makes reachable as CurrentControlSet.
HiveKey system_hive() {
    HiveKey root;
    HiveKey& select = root.make_path("Select");
    select.set_value("Current", HIVE_TYPE_DWORD, hive_dword(1));
    select.set_value("Default", HIVE_TYPE_DWORD, hive_dword(1));
    select.set_value("LastKnownGood", HIVE_TYPE_DWORD, hive_dword(1));
    root.make_path("ControlSet001\\Control\\ComputerName\\ComputerName")
        .set_value("ComputerName", HIVE_TYPE_SZ, hive_sz("TAVREL-PC"));
    root.make_path("ControlSet001\\Control\\Session Manager")
        .set_value("BootExecute", HIVE_TYPE_MULTI_SZ, hive_multi_sz({"autocheck autochk *"}));
    HiveKey& service = root.make_path("ControlSet001\\Services\\tavrel");
    service.set_value("Type", HIVE_TYPE_DWORD, hive_dword(1));
    service.set_value("Start", HIVE_TYPE_DWORD, hive_dword(3));
    // Typed as an expandable string, but its bytes are laid out as a plain string by hive_sz.
    service.set_value("ImagePath", HIVE_TYPE_EXPAND_SZ,
                      hive_sz("\\SystemRoot\\System32\\drivers\\tavrel.sys"));
    // Relative to the service key: ControlSet001\Services\tavrel\Parameters.
    HiveKey& parameters = service.make_path("Parameters");
    parameters.set_value("RemovableDiskFlag", HIVE_TYPE_DWORD, hive_dword(0));
    parameters.set_value("SupportPreventAllowMediumRemovalCommand", HIVE_TYPE_DWORD, hive_dword(0));
    return root;
}

HiveKey software_hive() {
    HiveKey root;
    HiveKey& version = root.make_path("Microsoft\\Windows NT\\CurrentVersion");
    version.set_value("ProductName", HIVE_TYPE_SZ, hive_sz("Windows 7 Professional"));
    version.set_value("CurrentVersion", HIVE_TYPE_SZ, hive_sz("6.1"));
    version.set_value("CurrentBuild", HIVE_TYPE_SZ, hive_sz("7601"));
    version.set_value("SystemRoot", HIVE_TYPE_SZ, hive_sz("C:\\Windows"));
    root.make_path("Microsoft\\Windows\\CurrentVersion\\Run")
        .set_value("ZURUZ", HIVE_TYPE_SZ, hive_sz("C:\\Program Files\\ZURUZ\\icinfo-gui.exe"));
    // An empty name sets the key's default value.
    root.make_path("Classes\\.txt").set_value("", HIVE_TYPE_SZ, hive_sz("txtfile"));
    root.make_path("velmarion\\ZURUZ")
        .set_value("InstallPath", HIVE_TYPE_SZ, hive_sz("C:\\Program Files\\ZURUZ"));
    return root;
}

// The same tree for both user hives; only Wallpaper differs, empty in the user's own hive and a
// path in the Default one.
HiveKey user_hive(const std::string& wallpaper) {
    HiveKey root;
    root.make_path("Control Panel\\Desktop")
        .set_value("Wallpaper", HIVE_TYPE_SZ, hive_sz(wallpaper));
    HiveKey& international = root.make_path("Control Panel\\International");
    international.set_value("Locale", HIVE_TYPE_SZ, hive_sz("00000419"));
    international.set_value("sLanguage", HIVE_TYPE_SZ, hive_sz("RUS"));
    root.make_path("Environment")
        .set_value("TEMP", HIVE_TYPE_EXPAND_SZ, hive_sz("%USERPROFILE%\\AppData\\Local\\Temp"));
    // Made with no values, so the key exists for a reader that opens it.
    root.make_path("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
    return root;
}

HiveKey hardware_hive() {
    HiveKey root;
    root.make_path("DESCRIPTION\\System")
        .set_value("Identifier", HIVE_TYPE_SZ, hive_sz("AT/AT COMPATIBLE"));
    root.make_path("DESCRIPTION\\System\\CentralProcessor\\0")
        .set_value("ProcessorNameString", HIVE_TYPE_SZ, hive_sz("Tavrel virtual CPU"));
    return root;
}

// "C:\\Users\\Administrator" gives "C:\\Users"; with no backslash, find_last_of returns npos and
// the whole string comes back.
std::string parent_of(const std::string& windows_path) {
    return windows_path.substr(0, windows_path.find_last_of('\\'));
}

bool write_on_drive(const RegistryDefaultPlaces& places, const std::string& windows_path,
                    const HiveKey& root) {
    std::string host = places.host_path(windows_path);
    std::error_code ignored;
    // Folder errors are ignored; a folder that could not be made shows up as write_hive_file
    // failing.
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ignored);
    return write_hive_file(host, root);
}

} // namespace

bool registry_create_default(const RegistryDefaultPlaces& places) {
    // Ends with a backslash, so appending "SYSTEM" gives e.g.
    // "C:\\Windows\\System32\\config\\SYSTEM".
    const std::string config = places.system_dir + "\\config\\";
    const std::string user_hive_path = places.profile_dir + "\\ntuser.dat";
    // With profile "C:\\Users\\Administrator" this is "C:\\Users\\Default\\NTUSER.DAT"; it gets no
    // mount below, so it stays unloaded.
    const std::string default_user = parent_of(places.profile_dir) + "\\Default\\NTUSER.DAT";
    const std::string state = registry_state_dir(places.machine_dir);
    std::error_code ignored;
    std::filesystem::create_directories(state, ignored);
    // The && chain stops at the first failed write; hives written before it stay on disk.
    bool written =
        write_on_drive(places, config + "SYSTEM", system_hive()) &&
        write_on_drive(places, config + "SOFTWARE", software_hive()) &&
        write_on_drive(places, user_hive_path, user_hive("")) &&
        write_on_drive(places, default_user, user_hive("C:\\Windows\\Web\\default.jpg")) &&
        write_hive_file(state + "/HARDWARE", hardware_hive());
    if (!written)
        return false;
    const std::string user_key = "HKEY_USERS\\" + places.user_sid;
    // Replaces the whole table, dropping every mount and link left by an earlier run, and returns
    // true so the table is written; the result is false when it could not be written.
    return update_registry_mounts(places.machine_dir, [&](RegistryMountTable& table) {
        table = RegistryMountTable{};
        table.mounts = {{"HKEY_LOCAL_MACHINE\\SYSTEM", config + "SYSTEM"},
                        {"HKEY_LOCAL_MACHINE\\SOFTWARE", config + "SOFTWARE"},
                        {"HKEY_LOCAL_MACHINE\\HARDWARE", "HARDWARE"},
                        {user_key, user_hive_path}};
        // HKEY_CURRENT_USER links to the user's key under HKEY_USERS, so both names reach the same
        // ntuser.dat.
        table.links = {{"HKEY_CURRENT_USER", user_key},
                       {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet",
                        "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001"}};
        return true;
    });
}

// The simulated PC: a folder that every process of the system shares. It holds config.json (what
// the PC is), drives/X/ (the files of drive X:) and card/ (the card's persistent state).
#ifndef MACHINE_HPP
#define MACHINE_HPP

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace machine {

// Types as GetDriveTypeA reports them.
enum class DriveType { unknown = 0, fixed = 3, removable = 2, remote = 4, cdrom = 5, ramdisk = 6 };

struct Drive {
    char letter = 'C';
    DriveType type = DriveType::fixed;
    // "NTFS", "FAT32", "FAT16" or "" (a boot sector of no known file system).
    std::string file_system = "NTFS";
    uint64_t serial = 0;
    // false: "\\.\X:" cannot be opened (no medium, no access, a network drive).
    bool raw_access = true;
    std::string label;
};

struct OsVersion {
    uint32_t major = 6;
    uint32_t minor = 1;
    uint32_t build = 7601;
    std::string service_pack = "Service Pack 1";
};

struct Config {
    OsVersion os;
    uint32_t ansi_code_page = 1251;
    uint32_t oem_code_page = 866;
    // As an administrator of the tools sets it (chcp 1251), so that a terminal shows what the
    // tools write from Vista on.
    uint32_t console_output_code_page = 1251;
    bool administrator = true;
    std::set<std::string> privileges = {"SeBackupPrivilege",        "SeRestorePrivilege",
                                        "SeChangeNotifyPrivilege",  "SeSecurityPrivilege",
                                        "SeTakeOwnershipPrivilege", "SeShutdownPrivilege",
                                        "SeDebugPrivilege"};
    // The tools are 32-bit programs: on a 64-bit Windows they run under WOW64.
    bool wow64 = true;
    std::string user_name = "Administrator";
    std::string windows_dir = "C:\\Windows";
    std::string system_dir = "C:\\Windows\\System32";
    std::string profile_dir = "C:\\Users\\Administrator";
    // Where the programs' folder of the build (every program of the PC, their batch files and
    // translations) appears on the PC, for every process alike.
    std::string program_dir = "C:\\Program Files\\Tavrel";
    // The current directory of a process whose host working directory lies outside the drives.
    std::string current_dir = "C:\\";
    std::map<std::string, std::string> environment;
    // false: the PC has no card, so its driver makes no device.
    bool card_installed = true;
    std::vector<Drive> drives;
    // Drive letter ("C") to its volume's GUID, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; a drive
    // left out gets one made from its letter and serial. Volumes are enumerated in the order of
    // their GUIDs, so setting them reorders the enumeration, as a PC's history of attached disks
    // does on Windows.
    std::map<std::string, std::string> volume_guids;
    // Files whose data lies in remote storage (FILE_ATTRIBUTE_OFFLINE), as Windows paths.
    std::set<std::string> offline_files;
    // Fault injection: a call named here fails with the given last error.
    std::map<std::string, uint32_t> failing_calls;
    // Functions that GetProcAddress reports missing.
    std::set<std::string> missing_procs;
};

// The folder that TAVREL_MACHINE names (a relative name from the current folder), else
// tavrel/machine under the user's data folder; an absolute path.
std::string current_machine_dir();

class Machine {
public:
    // Loads the PC in dir; throws std::runtime_error when its configuration is missing or bad.
    static Machine open(const std::string& dir);
    // The current PC; a missing default PC is created first, and standard error says so.
    static Machine current();
    // Makes dir, which must be missing or empty, into a fresh default PC, whole or not at all, and
    // returns it; a PC that another process made there meanwhile is opened instead. Throws
    // std::runtime_error for a folder that holds other files.
    static Machine create_default(const std::string& dir);

    const std::string& dir() const { return dir_; }
    Config& config() { return config_; }
    const Config& config() const { return config_; }
    void save() const;

    const Drive* drive(char letter) const;
    std::string drive_dir(char letter) const;
    std::string card_dir() const;
    std::string config_path() const;

private:
    Machine(std::string dir, Config config) : dir_(std::move(dir)), config_(std::move(config)) {}
    // create_default for an absolute dir; made tells whether this call made the PC.
    static Machine create(const std::string& dir, bool& made);
    std::string dir_;
    Config config_;
};

} // namespace machine

#endif

#include "machine.hpp"
#include "config_json.hpp"
#include "default_pc.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace machine {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("no PC configuration in " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds an exclusive lock on the PC's folder itself (made empty when missing), so that two
// processes that both find the PC missing do not create it at once, and nothing of the lock is
// left beside the folder. The finished PC is renamed over the empty folder: a process that waited
// on the old one then finds the configuration by its path.
class CreationLock {
public:
    explicit CreationLock(const std::string& dir) {
        fs::create_directories(dir);
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("can't lock " + dir);
    }
    ~CreationLock() { ::close(fd_); }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

private:
    int fd_ = -1;
};

// A relative name is taken relative to the current folder ("pc" as "./pc"); a trailing
// separator is dropped.
std::string absolute(const std::string& dir) {
    if (dir.empty())
        throw std::runtime_error("a PC folder has a name");
    fs::path path = fs::absolute(dir).lexically_normal();
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    return path.string();
}

bool is_missing_or_empty(const std::string& dir) {
    std::error_code error;
    return !fs::exists(dir, error) || fs::is_empty(dir, error);
}

} // namespace

std::string current_machine_dir() {
    if (const char* named = std::getenv("TAVREL_MACHINE"); named && *named)
        return absolute(named);
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = std::string(home) + "/.local/share";
    else
        throw std::runtime_error("neither TAVREL_MACHINE nor HOME is set");
    return data + "/tavrel/machine";
}

Machine Machine::open(const std::string& dir) {
    Machine pc(dir, Config());
    pc.config_ = config_from_json(read_file(pc.config_path()));
    return pc;
}

Machine Machine::current() {
    const std::string dir = current_machine_dir();
    if (fs::exists(dir + "/config.json"))
        return open(dir);
    bool made = false;
    Machine pc = create(dir, made);
    if (made) // so that a mistyped TAVREL_MACHINE is seen
        std::cerr << "made a fresh default PC in " << dir << std::endl;
    return pc;
}

Machine Machine::create_default(const std::string& dir) {
    bool made = false;
    return create(absolute(dir), made);
}

// The PC is built in a folder beside its place and renamed into it only when whole, so a failed
// or killed creation leaves nothing that a later run takes for a PC or refuses. Under the lock no
// other creation is under way, so whatever lies in the building folder is a dead one's remains.
Machine Machine::create(const std::string& dir, bool& made) {
    if (fs::path(dir) == fs::path(dir).root_path())
        throw std::runtime_error("the root folder cannot be a PC's folder");
    CreationLock lock(dir);
    if (fs::exists(dir + "/config.json"))
        return open(dir);
    if (!is_missing_or_empty(dir))
        throw std::runtime_error(dir + " holds no PC configuration and is not empty");
    const std::string building = dir + ".creating";
    fs::remove_all(building);
    try {
        Machine staged(building, default_config());
        fs::create_directories(building);
        write_default_content(staged);
        staged.save();
        fs::rename(building, dir);
        made = true;
        return Machine(dir, staged.config_);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(building, ignored);
        throw;
    }
}

void Machine::save() const {
    // Written beside and renamed over, so that a reader never sees half a configuration.
    const std::string temporary = config_path() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << config_to_json(config_);
        if (!out.flush())
            throw std::runtime_error("can't write " + temporary);
    }
    fs::rename(temporary, config_path());
}

const Drive* Machine::drive(char letter) const {
    for (const Drive& d : config_.drives)
        if (d.letter == letter)
            return &d;
    return nullptr;
}

std::string Machine::drive_dir(char letter) const {
    return dir_ + "/drives/" + std::string(1, letter);
}

std::string Machine::card_dir() const {
    return dir_ + "/card";
}

std::string Machine::config_path() const {
    return dir_ + "/config.json";
}

} // namespace machine

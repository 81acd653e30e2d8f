#include "machine.hpp"
#include "config_json.hpp"
#include "default_pc.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Holds an exclusive lock on a file beside the PC so that two processes that both find the PC
// missing do not create it at once.
class CreationLock {
public:
    explicit CreationLock(const std::string& dir) {
        fs::create_directories(fs::path(dir).parent_path());
        fd_ = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("can't lock " + dir + ".lock");
    }
    ~CreationLock() { ::close(fd_); }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

private:
    int fd_ = -1;
};

bool is_missing_or_empty(const std::string& dir) {
    std::error_code error;
    return !fs::exists(dir, error) || fs::is_empty(dir, error);
}

} // namespace

std::string current_machine_dir() {
    if (const char* named = std::getenv("TAVREL_MACHINE"); named && *named)
        return named;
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
    return create_default(dir);
}

// The PC is built in a folder beside its place and renamed into it only when whole, so a failed
// or killed creation leaves nothing that a later run takes for a PC or refuses. Under the lock no
// other creation is under way, so whatever lies in the building folder is a dead one's remains.
Machine Machine::create_default(const std::string& dir) {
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

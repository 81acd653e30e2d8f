/*
 * Keeps a folder of state files under an exclusive flock on its lock file, whose leading
 * eight-byte words hold a save count for each file index. The constructor takes the lock, loads
 * those counts and completes any journalled save left half done, so every later call runs on a
 * folder with no pending renames. write puts each new file beside its name, raises the counts,
 * journals the renames when there are several files, then renames them into place. open hands out
 * a TextSource that reads an open descriptor, and stamp combines a file's stat identity with its
 * in-memory count.
 */
#include "state_folder.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace card_model {

namespace {

namespace fs = std::filesystem;

// Locked for the object's whole life; save count i is the eight-byte word at byte offset 8 * i of
// this file.
const char* const lock_file = ".lock";
// The renames of a save of several files, written whole before the first of them.
const char* const journal_file = ".journal";
const char* const temporary_suffix = ".tmp";
// Number of counts read from the lock file; an index of 32 or more makes saves_.at throw.
constexpr size_t counted_files = 32;

// Zero turns the kill off; steps_taken is reset at the start of each write.
int kill_at_step = 0;
int steps_taken = 0;

// Where a save may be cut short.
void step() {
    // With kill_at_step 3 and two files, the kill lands after both temporaries are written and the
    // counts are raised, before the journal.
    if (kill_at_step != 0 && ++steps_taken == kill_at_step)
        ::kill(::getpid(), SIGKILL);
}

std::string temporary_name(const std::string& name) {
    // For "users.json" in process 4242 this gives "users.json.4242.tmp"; remove_leftovers finds
    // such names by the ".tmp" ending.
    return name + "." + std::to_string(::getpid()) + temporary_suffix;
}

// Carries on after short writes and after EINTR; a write that returns 0 counts as failure, so the
// loop cannot spin.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

FileStamp stamp_of(const struct stat& st) {
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005; saves stays
    // 0 for the caller to fill.
    s.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// Writes a file beside its final name; its stamp, or none after removing what was written.
std::optional<FileStamp> write_temporary(const std::string& path, const std::string& text,
                                         bool durable) {
    // O_TRUNC clears a temporary of the same name left by an earlier run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // fstat comes after the optional fsync, so the stamp describes the bytes as written; a failed
    // close also discards the file.
    const bool written =
        write_all(fd, text) && (!durable || ::fsync(fd) == 0) && ::fstat(fd, &st) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return stamp_of(st);
}

// Fsyncing the directory itself makes the renames and creations inside it durable.
bool sync_folder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A file open for reading, closed with the last copy of its source.
struct OpenFile {
    // Non-copyable with a const descriptor, so only the destructor closes it, once, when the last
    // shared_ptr copy goes.
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

// A name of a file in the folder itself.
bool plain_name(const std::string& name) {
    // Keeps journal renames inside the folder: empty names, any slash, "." and ".." are refused.
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

} // namespace

void kill_saves_at_step(int step) {
    kill_at_step = step;
}

// saves_ starts as 32 zeros, so stamp still works when the lock could not be taken.
StateFolder::StateFolder(std::string dir) : dir_(std::move(dir)), saves_(counted_files, 0) {
    fd_ = ::open(path(lock_file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return;
    int locked;
    while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    uint64_t counts[counted_files] = {};
    // A new, empty lock file reads 0 bytes, which is accepted: the zero-filled counts stay zero;
    // roll_forward runs only after the lock is held.
    const bool ready = locked == 0 && ::pread(fd_, counts, sizeof counts, 0) >= 0 && roll_forward();
    if (!ready) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    saves_.assign(std::begin(counts), std::end(counts));
}

StateFolder::~StateFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

// When stat fails the stamp keeps size -1, so a missing file never matches an existing one; the
// count comes from memory, not a fresh read of the lock file.
FileStamp StateFolder::stamp(size_t index, const std::string& name) const {
    struct stat st;
    FileStamp s;
    if (::stat(path(name).c_str(), &st) == 0)
        s = stamp_of(st);
    s.saves = saves_.at(index);
    return s;
}

std::optional<TextSource> StateFolder::open(const std::string& name) const {
    const int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw std::runtime_error("cannot open " + path(name));
    }
    const auto file = std::make_shared<const OpenFile>(fd);
    struct stat st;
    const size_t size =
        ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    // The lambda holds the shared OpenFile, so the descriptor stays open while any copy of the
    // TextSource lives; it retries EINTR and returns 0 at end of file.
    return TextSource{[file, where = path(name)](char* into, size_t room) {
                          ssize_t n;
                          while ((n = ::read(file->fd, into, room)) < 0 && errno == EINTR) {
                          }
                          if (n < 0)
                              throw std::runtime_error("cannot read " + where);
                          return static_cast<size_t>(n);
                      },
                      size};
}

bool StateFolder::count_save(size_t index) {
    const uint64_t count = saves_.at(index) + 1;
    // Index 3 writes bytes 24 to 31; memory is updated only after the whole word is written, so a
    // failed pwrite leaves saves_ as it was.
    if (::pwrite(fd_, &count, sizeof count, static_cast<off_t>(index * sizeof count)) !=
        static_cast<ssize_t>(sizeof count))
        return false;
    saves_[index] = count;
    return true;
}

std::optional<std::vector<FileStamp>> StateFolder::write(const std::vector<NewFile>& files) {
    steps_taken = 0;
    std::vector<FileStamp> stamps;
    std::string journal;
    bool durable = false;
    // stamps.size() is the number of temporaries written so far, so exactly those are removed.
    auto give_up = [&] {
        for (size_t i = 0; i < stamps.size(); ++i)
            ::unlink(path(temporary_name(files[i].name)).c_str());
        return std::nullopt;
    };
    for (const NewFile& file : files) {
        const auto stamp =
            write_temporary(path(temporary_name(file.name)), file.text, file.durable);
        if (!stamp)
            return give_up();
        stamps.push_back(*stamp);
        step();
        journal += temporary_name(file.name) + "\t" + file.name + "\n";
        durable = durable || file.durable;
    }
    // Counted before the renames: a save cut short makes other processes read a file again
    // rather than miss a change.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!count_save(files[i].index))
            return give_up();
        stamps[i].saves = saves_[files[i].index];
    }
    step();
    // A single rename is atomic by itself, so only saves of two or more files need the journal.
    const bool journalled = files.size() > 1;
    if (journalled) {
        const std::string temporary = path(temporary_name(journal_file));
        // The journal is synced and the folder synced before any rename, so a kill after the first
        // rename still finds it.
        if (!write_temporary(temporary, journal, true) ||
            ::rename(temporary.c_str(), path(journal_file).c_str()) != 0 || !sync_folder(dir_)) {
            ::unlink(temporary.c_str());
            return give_up();
        }
        step();
    }
    // From here on the save completes: by these renames, or by the next lock of the folder.
    for (const NewFile& file : files) {
        // On failure the temporaries and journal stay in place for roll_forward to finish on the
        // next lock.
        if (::rename(path(temporary_name(file.name)).c_str(), path(file.name).c_str()) != 0)
            return std::nullopt;
        step();
    }
    if (durable && !sync_folder(dir_))
        return std::nullopt;
    // A kill before this unlink leaves the journal; replaying it is harmless because
    // already-renamed temporaries give ENOENT.
    if (journalled && ::unlink(path(journal_file).c_str()) != 0)
        return std::nullopt;
    step();
    return stamps;
}

bool StateFolder::roll_forward() const {
    std::ifstream in(path(journal_file));
    // A missing journal means nothing to complete; any other open failure keeps the folder unheld.
    if (!in)
        return errno == ENOENT;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return false;
        const std::string temporary = line.substr(0, tab);
        const std::string name = line.substr(tab + 1);
        if (!plain_name(temporary) || !plain_name(name))
            return false;
        // ENOENT means this temporary was already renamed before the kill, so replaying a line
        // twice is accepted.
        if (::rename(path(temporary).c_str(), path(name).c_str()) != 0 && errno != ENOENT)
            return false;
    }
    // The folder is synced before the journal goes, so the renames reach the disk first.
    return sync_folder(dir_) && ::unlink(path(journal_file).c_str()) == 0;
}

void StateFolder::remove_leftovers() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
        const std::string name = entry.path().filename().string();
        // The length check keeps a file named exactly ".tmp"; removal errors are ignored through
        // ec.
        if (name.size() > std::strlen(temporary_suffix) &&
            name.compare(name.size() - std::strlen(temporary_suffix), std::string::npos,
                         temporary_suffix) == 0)
            fs::remove(entry.path(), ec);
    }
}

} // namespace card_model

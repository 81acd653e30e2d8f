/*
 * Keeps the slot's description in a JSON file and its blocks in an image file inside a state
 * folder shared between processes. Programs outside a driver take the folder's lock, read the
 * slot, change it and replace the file whole. A socket notices another process's change by
 * comparing a stamp of the file's metadata, then applies it, pulling a changed card out before the
 * new one goes in.
 */
#include "sd_state.hpp"

#include "sd_image.hpp"
#include "sd_socket.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace card_model {

namespace {

using nlohmann::json;

// The time the new card goes in after a card change made elsewhere took the old one out.
constexpr uint64_t reinsert_delay_ms = 100;

std::string slot_file(const std::string& dir) {
    return dir + "/microsd.json";
}

// Holds the card state folder's lock, as every process that changes the card does.
class FolderLock {
public:
    // The lock file is created on first use and never removed; the lock is released when the
    // destructor closes the descriptor.
    explicit FolderLock(const std::string& dir)
        : fd_(::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0)
            throw std::runtime_error("can't lock the card's state in " + dir + ": " +
                                     std::strerror(errno));
        // Blocks until no other process holds the lock, and is retried only when a signal
        // interrupts the wait.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

SdSlot slot_from(const json& j) {
    SdSlot slot;
    slot.inserted = j.at("inserted").get<bool>();
    const auto profile = sd_profile_from_name(j.at("profile").get<std::string>());
    if (!profile)
        throw std::invalid_argument("unknown card profile " + j.at("profile").get<std::string>());
    slot.profile = *profile;
    slot.size = j.at("size_bytes").get<uint64_t>();
    slot.write_protect = j.at("write_protect").get<bool>();
    // Size rules apply only to an inserted card, so an empty slot may keep any recorded size;
    // missing keys, wrong types and unknown profile names all throw.
    if (slot.inserted)
        if (const std::string problem = sd_size_problem(slot.profile, slot.size); !problem.empty())
            throw std::invalid_argument(problem);
    return slot;
}

// outcome is appended to the problem, such as "; nothing changed" for the commands that refuse.
SdSlot existing_slot(const std::string& dir, const char* outcome = "") {
    const SlotFile file = read_slot_file(dir);
    if (!file.slot)
        throw std::runtime_error(file.problem + outcome);
    return *file.slot;
}

void write_or_throw(const std::string& dir, const SdSlot& slot) {
    if (!write_sd_slot(dir, slot))
        throw std::runtime_error("can't write " + slot_file(dir) + ": " + std::strerror(errno));
}

} // namespace

std::string sd_image_file(const std::string& dir) {
    return dir + "/microsd.img";
}

SlotFile read_slot_file(const std::string& dir) {
    std::ifstream in(slot_file(dir), std::ios::binary);
    // A folder with no slot file reads as an empty default slot with no problem; only a malformed
    // file yields no slot.
    if (!in)
        return {SdSlot{}, ""};
    try {
        return {slot_from(json::parse(in)), ""};
    } catch (const std::exception& e) {
        return {std::nullopt, slot_file(dir) + " is malformed: " + e.what()};
    }
}

bool write_sd_slot(const std::string& dir, const SdSlot& slot) {
    const json j{{"inserted", slot.inserted},
                 {"profile", sd_profile_name(slot.profile)},
                 {"size_bytes", slot.size},
                 {"write_protect", slot.write_protect}};
    const std::string path = slot_file(dir);
    const std::string temporary = path + ".new";
    const std::string text = j.dump(2) + "\n";
    // The text goes to a temporary file, is flushed to disk and then renamed over the slot file,
    // so a reader sees either the old file or the new one whole. On any failure the temporary file
    // is removed and the old file stays as it was.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string sd_slot_stamp(const std::string& dir) {
    // The rename in write_sd_slot gives a new inode, so a rewrite is seen even when the size and
    // time are unchanged. A missing file stamps as "none".
    struct stat st {};
    if (::stat(slot_file(dir).c_str(), &st) != 0)
        return "none";
    std::ostringstream s;
    s << st.st_dev << ':' << st.st_ino << ':' << st.st_size << ':' << st.st_mtim.tv_sec << '.'
      << st.st_mtim.tv_nsec;
    return s.str();
}

// --- the socket's side ---

void SdSocket::load(const std::string& dir) {
    // Loading the same folder again with an unchanged file does nothing, so the card and its
    // pending work stay.
    if (dir == bound_dir_ && sd_slot_stamp(dir) == stamp_)
        return;
    // Only the first folder ever loaded counts as power-on and is attached directly, with no
    // removal step.
    const bool power_on = bound_dir_.empty();
    bound_dir_ = dir;
    stamp_ = sd_slot_stamp(dir);
    dirty_ = false;
    const SlotFile file = read_slot_file(dir);
    if (!file.slot)
        fault_ = file.problem;
    else if (power_on)
        attach(*file.slot, sd_image_file(dir));
    else
        apply_from_folder(*file.slot);
}

void SdSocket::look() {
    // Does nothing until load or save has bound a folder.
    if (bound_dir_.empty())
        return;
    const std::string stamp = sd_slot_stamp(bound_dir_);
    if (stamp == stamp_)
        return;
    stamp_ = stamp;
    const SlotFile file = read_slot_file(bound_dir_);
    if (file.slot)
        apply_from_folder(*file.slot);
    else
        fault_ = file.problem;
}

// A card in the slot that the folder now describes otherwise (another card, or its switch
// moved) goes out at once and the folder's card comes in a little later, so a driver sees the
// removal and the insertion each as a card change.
void SdSocket::apply_from_folder(const SdSlot& slot) {
    const std::string path = sd_image_file(bound_dir_);
    // Equal slots count as the same only when the card matches too: an inserted slot needs a live
    // card on this folder's image file, and an empty slot needs none.
    const bool same =
        slot == slot_ && (slot.inserted ? card_ != nullptr && image_.is_file_at(path) : !card_);
    if (same) {
        fault_.clear();
        return;
    }
    // A newer folder state overrides a reinsertion still waiting from an earlier one.
    timers_.cancel(pending_insert_);
    if (!slot.inserted || !card_) {
        attach(slot, path);
        return;
    }
    card_.reset();
    slot_.inserted = false;
    changed();
    // The slot is captured by value, while the image path is taken when the timer fires, from the
    // folder bound at that time.
    pending_insert_ = timers_.start(reinsert_delay_ms, [this, slot] {
        pending_insert_ = 0;
        attach(slot, sd_image_file(bound_dir_));
    });
}

bool SdSocket::save(const std::string& dir) {
    const bool elsewhere = dir != bound_dir_;
    // The slot file is rewritten when saving to another folder, when the slot changed here, or
    // when the folder has no slot file.
    if ((elsewhere || dirty_ || sd_slot_stamp(dir) == "none") && !write_sd_slot(dir, slot_))
        return false;
    const std::string path = sd_image_file(dir);
    bool ok = true;
    // An image held only in memory, or one saved to a new folder or after a change, is copied
    // there unless it already lives there; otherwise the open image is synced.
    if (image_.is_open() && (elsewhere || dirty_ || image_.path().empty()) &&
        !image_.is_file_at(path))
        ok = image_.save_as(path);
    else
        ok = image_.sync();
    bound_dir_ = dir;
    // The stamp is taken after this socket's own write, so look() does not take that write for a
    // change made elsewhere.
    stamp_ = sd_slot_stamp(dir);
    dirty_ = false;
    return ok;
}

// --- the folder's side, for programs without a driver ---

SdSlot sd_folder_slot(const std::string& dir) {
    FolderLock lock(dir);
    return existing_slot(dir);
}

void sd_folder_insert(const std::string& dir, SdProfile profile, uint64_t size) {
    // The size is checked before the lock is taken. The image is written before the slot file, so
    // the slot never names a card whose image is not there yet.
    if (const std::string problem = sd_size_problem(profile, size); !problem.empty())
        throw std::runtime_error(problem);
    FolderLock lock(dir);
    if (existing_slot(dir, "; nothing changed").inserted)
        throw std::runtime_error("a card is in the slot; remove it first");
    write_zeroed_image(sd_image_file(dir), size);
    write_or_throw(dir, SdSlot{true, profile, size, false});
}

// Changes the card in the folder's slot; refused with `empty` when there is none.
template <class Change> void change_card(const std::string& dir, const char* empty, Change change) {
    FolderLock lock(dir);
    SdSlot slot = existing_slot(dir, "; nothing changed");
    if (!slot.inserted)
        throw std::runtime_error(empty);
    change(slot);
    write_or_throw(dir, slot);
}

// A card can always be pulled out, also of a slot whose file is malformed: what the file said
// of the card is lost then, and the slot is empty.
void sd_folder_remove(const std::string& dir) {
    FolderLock lock(dir);
    const SlotFile file = read_slot_file(dir);
    if (file.slot && !file.slot->inserted)
        throw std::runtime_error("the slot is empty");
    // A malformed file gives a default slot, marked empty.
    SdSlot slot = file.slot.value_or(SdSlot{});
    slot.inserted = false;
    write_or_throw(dir, slot);
}

void sd_folder_protect(const std::string& dir, bool on) {
    change_card(dir, "no card in the slot", [on](SdSlot& slot) { slot.write_protect = on; });
}

std::string sd_folder_fault(const std::string& dir) {
    FolderLock lock(dir);
    const SlotFile file = read_slot_file(dir);
    // No slot, or an empty one, reports only the file's problem, which is empty when the file is
    // missing or sound; otherwise the result is whatever opening the image reports.
    if (!file.slot || !file.slot->inserted)
        return file.problem;
    SdImage image;
    return open_card_image(image, sd_image_file(dir), file.slot->size);
}

std::string sd_folder_image_path(const std::string& dir) {
    return sd_image_file(dir);
}

} // namespace card_model

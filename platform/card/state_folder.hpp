// The folder of the card's state files, held under an exclusive lock while a process reads or
// writes it (format: docs/card-model.md).
#pragma once

#include "text_source.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace card_model {

// What tells one content of a state file from another: how often this system saved it (kept in
// the lock file), and the file's identity and modification time, which an edit by hand changes.
struct FileStamp {
    uint64_t saves = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1; // -1: no such file
    int64_t modified_ns = 0;

    bool operator==(const FileStamp& o) const {
        return saves == o.saves && device == o.device && inode == o.inode && size == o.size &&
               modified_ns == o.modified_ns;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// A state file to write, with its place in the lock file's save counts.
struct NewFile {
    size_t index;
    std::string name;
    std::string text;
    bool durable; // non-volatile on the card: on disk before it replaces the old file
};

class StateFolder {
public:
    // Takes the folder's lock, then completes a save that a killed process left half done.
    explicit StateFolder(std::string dir);
    ~StateFolder();
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    // False when the folder cannot be locked or a half-done save cannot be completed.
    bool held() const { return fd_ >= 0; }
    const std::string& dir() const { return dir_; }

    FileStamp stamp(size_t index, const std::string& name) const;
    // The file opened for reading; none when it does not exist; throws when it cannot be opened.
    std::optional<TextSource> open(const std::string& name) const;
    // Replaces the files all at once: a reader never sees some of them new and others old, and
    // a kill at any moment leaves either all old or all new. The new stamps, in order, or none.
    std::optional<std::vector<FileStamp>> write(const std::vector<NewFile>& files);
    // Temporary files of saves that a killed process never completed.
    void remove_leftovers() const;

private:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    bool roll_forward() const;
    bool count_save(size_t index);

    std::string dir_;
    int fd_ = -1;
    std::vector<uint64_t> saves_;
};

} // namespace card_model

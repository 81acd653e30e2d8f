// Keeps other runs of the list tools away from a list file while one run reads, changes and saves
// it: an exclusive lock on a lock file beside the list ("<list>.lock"), which stays in place
// between runs. The list file itself is not locked, so the card and readers that do not lock
// still read it, and a save can still replace it.
#pragma once

#include "win_handle.h"

#include <optional>
#include <string>

class ListFileLock {
public:
    // Waits until no other run holds the list. Where no lock file can be made (a folder that
    // cannot be written, where no save can succeed either) the list is not locked.
    explicit ListFileLock(const std::string& list_name);

private:
    WinHandle file_; // closing it releases the lock
};

// The bytes of a list file as it stands, or none when there is no file to read.
std::optional<std::string> list_file_content(const std::string& name);

// Keeps other runs of the list tools away from a list file while one run reads, changes and saves
// it: an exclusive lock on a lock file in the user's temporary folder, named after the folder that
// holds the list. Nothing is put beside the list, so the user's folders hold only their own files;
// the list file itself is not locked, so the card and readers that do not lock still read it, and
// a save can still replace it by a rename.
#pragma once

#include "win_handle.h"

#include <optional>
#include <string>

class ListFileLock {
public:
    // Waits until no other run holds the list. Where no lock file can be made (no usable
    // temporary folder) the list is not locked.
    explicit ListFileLock(const std::string& list_name);

private:
    WinHandle file_; // closing it releases the lock
};

// The lock file of the named list: one for every list of a folder, whichever way its path is
// spelt (relative or full, in any case, with '/' or '\\', through a link); empty when there is
// no temporary folder to hold it. Lock files stay for the next run, one for each folder.
std::string list_lock_file_name(const std::string& list_name);

// The bytes of a list file as it stands into content, none when there is no file; false when the
// name is there but cannot be read (a folder, a file the user may not read).
bool read_list_file(const std::string& name, std::optional<std::string>& content);

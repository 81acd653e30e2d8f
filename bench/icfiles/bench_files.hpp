// Distinct files spread over folders of a simulated PC's drive C:, and their Windows names as a
// user types them: every tenth name in another letter case than the file on disk.
#pragma once

#include <win32_testing.hpp>

#include <string>
#include <vector>

namespace bench {

constexpr int files_per_folder = 1000;

// The Windows name of file i ("C:\bench\folder003\file0042.dat"), in the other letter case
// when i is a multiple of ten.
std::string typed_file_name(int i);

// Makes files 0 to count - 1 (empty files are enough: the add reads their attributes).
void make_files(const win32::TemporaryPc& pc, int count);

// The host folders that hold files 0 to count - 1.
std::vector<std::string> host_folders(const win32::TemporaryPc& pc, int count);

// Command-mode input that adds files 0 to count - 1 and quits.
std::string add_commands(int count);

// How many lines of the file start with "Success".
int successes(const std::string& path);

} // namespace bench

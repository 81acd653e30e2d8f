/*
 * Lays out file i as folder i / 1000 and file i % 1000, so file 42 is folder000\file0042.dat and
 * file 3042 is folder003\file0042.dat. Those files are made on the simulated PC's drive C:, each
 * holding one byte. The other functions give the command-mode input that adds them and count the
 * Success lines of the output.
 */
#include "bench_files.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

namespace {

std::string folder_name(int folder) {
    char name[32];
    std::snprintf(name, sizeof name, "folder%03d", folder);
    return name;
}

std::string file_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%04d.dat", i % files_per_folder);
    return name;
}

} // namespace

std::string typed_file_name(int i) {
    std::string name = "C:\\bench\\" + folder_name(i / files_per_folder) + "\\" + file_name(i);
    // The whole name is upper-cased, drive and folders included: i = 20 gives
    // "C:\BENCH\FOLDER000\FILE0020.DAT".
    if (i % 10 == 0)
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void make_files(const win32::TemporaryPc& pc, int count) {
    // One folder for each started thousand: a count of 1,500 makes folder000 and folder001.
    for (int folder = 0; folder * files_per_folder < count; ++folder)
        std::filesystem::create_directories(pc.host('C', "bench/" + folder_name(folder)));
    for (int i = 0; i < count; ++i) {
        const std::string path =
            pc.host('C', "bench/" + folder_name(i / files_per_folder) + "/" + file_name(i));
        std::ofstream(path, std::ios::binary) << "x";
    }
}

std::vector<std::string> host_folders(const win32::TemporaryPc& pc, int count) {
    std::vector<std::string> folders;
    for (int folder = 0; folder * files_per_folder < count; ++folder)
        folders.push_back(pc.host('C', "bench/" + folder_name(folder)));
    return folders;
}

std::string add_commands(int count) {
    std::string input;
    for (int i = 0; i < count; ++i)
        input += "+" + typed_file_name(i) + "\n";
    return input + "q\n";
}

int successes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        count += line.rfind("Success", 0) == 0;
    return count;
}

} // namespace bench

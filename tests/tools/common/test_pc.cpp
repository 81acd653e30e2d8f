/*
 * Reads and writes simulated-PC files by their Windows paths, which host_path maps to host files.
 * Binary mode lets the bytes pass through unchanged.
 */
#include "test_pc.hpp"

#include "host_path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

void TestPc::write_file(const std::string& windows_path, const std::string& content) const {
    const fs::path path = host_path(windows_path);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // A failed write throws rather than returning, so a test can't go on with a missing fixture.
    if (!out.flush())
        throw std::runtime_error("can't write " + path.string());
}

std::string TestPc::read_file(const std::string& windows_path) const {
    std::ifstream in(host_path(windows_path), std::ios::binary);
    // A file that can't be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

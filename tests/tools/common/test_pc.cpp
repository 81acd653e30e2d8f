#include "test_pc.hpp"

#include "host_path.h"
#include "win32_testing.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TestPc::TestPc() {
    std::string pattern = (fs::temp_directory_path() / "tavrel-pc-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("can't create a folder for the test PC");
    dir_ = pattern;
    machine::Machine::create_default(dir_);
    setenv("TAVREL_MACHINE", dir_.c_str(), 1);
    win32::reset_process_state();
}

TestPc::~TestPc() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

uint64_t TestPc::serial(char drive) const {
    return machine().drive(drive)->serial;
}

void TestPc::write_file(const std::string& windows_path, const std::string& content) const {
    const fs::path path = host_path(windows_path);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush())
        throw std::runtime_error("can't write " + path.string());
}

std::string TestPc::read_file(const std::string& windows_path) const {
    std::ifstream in(host_path(windows_path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

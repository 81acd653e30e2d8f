// A fresh default simulated PC for the tests of the console tools' units, with its files named
// by Windows paths as the tools name them.
#pragma once

#include "win32_testing.hpp"

#include <cstdint>
#include <string>

class TestPc : public win32::TemporaryPc {
public:
    const std::string& dir() const { return machine().dir(); }
    uint64_t serial(char drive) const { return machine().drive(drive)->serial; }

    // Folders are created as needed.
    void write_file(const std::string& windows_path, const std::string& content) const;
    std::string read_file(const std::string& windows_path) const;
};

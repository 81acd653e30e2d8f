// A fresh default simulated PC in a temporary folder, named by TAVREL_MACHINE for as long as the
// object lives, for tests of the console tools' units.
#pragma once

#include "machine.hpp"

#include <string>

class TestPc {
public:
    TestPc();
    ~TestPc();
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;

    const std::string& dir() const { return dir_; }
    machine::Machine machine() const { return machine::Machine::open(dir_); }
    uint64_t serial(char drive) const;

    // Files of the PC named by their Windows paths; folders are created as needed.
    void write_file(const std::string& windows_path, const std::string& content) const;
    std::string read_file(const std::string& windows_path) const;

private:
    std::string dir_;
};

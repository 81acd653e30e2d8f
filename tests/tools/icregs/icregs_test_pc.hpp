// A fresh default PC for each icregs test, and small helpers over its files.
#pragma once

#include "win32_testing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

class IcregsTestPc : public ::testing::Test {
protected:
    IcregsTestPc() : pc_(std::make_unique<win32::TemporaryPc>()) {}

    win32::TemporaryPc& pc() { return *pc_; }

    static std::string read_host_file(const std::string& host_path) {
        std::ifstream in(host_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string golden(const std::string& name) {
        return read_host_file(std::string(TEST_DATA_DIR) + "/icregs/" + name);
    }
    // A file on drive C: given by its path below the root, and its Windows name.
    std::string write_c(const std::string& relative, const std::string& content) {
        pc().write('C', relative, content);
        std::string windows = "C:\\" + relative;
        for (char& c : windows)
            if (c == '/')
                c = '\\';
        return windows;
    }
    std::string read_c(const std::string& relative) {
        return read_host_file(pc().host('C', relative));
    }

private:
    std::unique_ptr<win32::TemporaryPc> pc_;
};

// A fresh default PC in a temporary folder for each registry test.
#pragma once

#include <gtest/gtest.h>

#include <string>

class RegistryTestPc : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& machine_dir() const { return dir_; }
    void write_drive_file(const std::string& windows_path, const std::string& content);
    void enable_privilege(const char* name, bool enabled);
    void enable_privileges(bool enabled);

private:
    std::string dir_;
};

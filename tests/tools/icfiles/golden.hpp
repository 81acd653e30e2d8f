// Golden files of the list tool's tests (tests/data/icfiles).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string golden(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/icfiles/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

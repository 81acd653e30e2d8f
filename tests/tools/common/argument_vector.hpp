// A command line as a tool's main receives it, for driving a tool's units from a test.
#pragma once

#include <string>
#include <utility>
#include <vector>

class ArgumentVector {
public:
    ArgumentVector(const std::string& program, std::vector<std::string> args)
        : strings_(std::move(args)) {
        strings_.insert(strings_.begin(), program);
        for (std::string& arg : strings_)
            pointers_.push_back(arg.data());
        pointers_.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    int argc() const { return static_cast<int>(strings_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

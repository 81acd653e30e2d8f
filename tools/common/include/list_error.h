// An error deep inside a list operation, carried up as its translated message text.
#pragma once

#include <stdexcept>
#include <string>

class ListError : public std::runtime_error {
public:
    explicit ListError(const std::string& message) : std::runtime_error(message) {}
};

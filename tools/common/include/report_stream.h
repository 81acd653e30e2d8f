// Thin wrappers around an output stream that choose how a record prints: as a row of the text
// report or as a line of the semicolon-separated dump.
#pragma once

#include <ostream>

struct as_text_stream {
    std::ostream& out;
};

struct as_csv_stream {
    std::ostream& out;
};

// Restores the stream's format flags and fill character when a row printer is done.
class StreamFormatGuard {
public:
    explicit StreamFormatGuard(std::ostream& out)
        : out_(out), flags_(out.flags()), fill_(out.fill()) {}
    ~StreamFormatGuard() {
        out_.flags(flags_);
        out_.fill(fill_);
    }
    StreamFormatGuard(const StreamFormatGuard&) = delete;
    StreamFormatGuard& operator=(const StreamFormatGuard&) = delete;

private:
    std::ostream& out_;
    std::ios_base::fmtflags flags_;
    char fill_;
};

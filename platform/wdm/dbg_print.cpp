// Debugger output, kept line by line for tests.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "wdm_internal.hpp"

namespace {

// done holds finished lines without their newline. partial holds text since the last newline,
// which wdm_dbg_line can't yet return.
struct Lines {
    std::mutex lock;
    std::vector<std::string> done;
    std::string partial;
};

Lines& lines() {
    // Allocated and never deleted, so it stays usable during static destruction at exit.
    static Lines& l = *new Lines;
    return l;
}

void append(const std::string& text) {
    Lines& l = lines();
    std::lock_guard<std::mutex> guard(l.lock);
    for (char c : text) {
        if (c == '\n') {
            l.done.push_back(l.partial);
            l.partial.clear();
        } else {
            l.partial.push_back(c);
        }
    }
}

} // namespace

extern "C" {

ULONG DbgPrint(PCSTR format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list measure;
    va_copy(measure, args);
    // Measures on a copy because args can't be reused after vsnprintf; a negative result leaves a
    // one-byte empty buffer.
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::vector<char> text(needed > 0 ? needed + 1 : 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    append(text.data());
    return STATUS_SUCCESS;
}

size_t wdm_dbg_line_count(void) {
    Lines& l = lines();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.done.size();
}

// Copies at most size-1 bytes, always adds the terminator, and returns the count. An index out of
// range or a size of zero returns 0 and leaves buf untouched.
size_t wdm_dbg_line(size_t i, char* buf, size_t size) {
    Lines& l = lines();
    std::lock_guard<std::mutex> guard(l.lock);
    if (i >= l.done.size() || size == 0)
        return 0;
    const size_t n = std::min(size - 1, l.done[i].size());
    std::memcpy(buf, l.done[i].data(), n);
    buf[n] = '\0';
    return n;
}

// Also drops any unfinished partial line.
void wdm_dbg_clear(void) {
    Lines& l = lines();
    std::lock_guard<std::mutex> guard(l.lock);
    l.done.clear();
    l.partial.clear();
}

} // extern "C"

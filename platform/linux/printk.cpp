// The kernel log: lines kept in order with their levels, for tests to read.
#include <linux/printk.h>

#include "lsim/printk_log.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace {

struct Line {
    int level;
    std::string text;
};

struct Log {
    std::mutex lock;
    std::deque<Line> lines; // a deque keeps the texts in place as it grows
    bool echo = false;
};

Log& kernel_log() {
    static Log log;
    return log;
}

// Splits "\001" level from the text; returns the level, or -1 for a continuation.
int take_level(const char*& text) {
    // Without the mark, or with the mark as the last character, the text is kept whole at the
    // default level; a digit 0 to 7 after it gives that level, and any other character is dropped
    // along with the mark and the default level used.
    if (text[0] != KERN_SOH[0] || text[1] == '\0')
        return LOGLEVEL_DEFAULT;
    const char mark = text[1];
    text += 2;
    if (mark == 'c')
        return -1;
    return (mark >= '0' && mark <= '7') ? mark - '0' : LOGLEVEL_DEFAULT;
}

} // namespace

extern "C" {

int vprintk(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass with a null buffer only measures; it consumes a copy so that args is still
    // unread for the second pass, whose size plus one leaves room for the terminator.
    const int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (size < 0)
        return 0;
    std::string formatted(static_cast<size_t>(size), '\0');
    std::vsnprintf(formatted.data(), formatted.size() + 1, fmt, args);

    const char* text = formatted.c_str();
    int level = take_level(text);
    std::string body(text);
    while (!body.empty() && body.back() == '\n')
        body.pop_back();

    Log& log = kernel_log();
    std::lock_guard<std::mutex> guard(log.lock);
    // A continuation joins the last line; with an empty log it starts a line at the default level.
    if (level < 0 && !log.lines.empty()) {
        log.lines.back().text += body;
    } else {
        log.lines.push_back(Line{level < 0 ? LOGLEVEL_DEFAULT : level, body});
    }
    if (log.echo)
        std::fprintf(stderr, "<%d>%s\n", log.lines.back().level, body.c_str());
    // The count includes the level mark and trailing newlines, as it is the formatted size.
    return size;
}

int printk(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int size = vprintk(fmt, args);
    va_end(args);
    return size;
}

size_t lsim_printk_count(void) {
    Log& log = kernel_log();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.lines.size();
}

int lsim_printk_level(size_t i) {
    Log& log = kernel_log();
    std::lock_guard<std::mutex> guard(log.lock);
    return i < log.lines.size() ? log.lines[i].level : -1;
}

const char* lsim_printk_text(size_t i) {
    Log& log = kernel_log();
    std::lock_guard<std::mutex> guard(log.lock);
    return i < log.lines.size() ? log.lines[i].text.c_str() : nullptr;
}

void lsim_printk_clear(void) {
    Log& log = kernel_log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.lines.clear();
}

void lsim_printk_echo(int on) {
    Log& log = kernel_log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.echo = on != 0;
}

} // extern "C"

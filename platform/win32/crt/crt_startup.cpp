// The C run-time start-up of a console program on the simulated PC: the program's first argument
// is its Windows file name, and the standard streams are text streams: a written "\n" leaves as
// CR LF, a CR LF read is one "\n", and 8-bit text written to a terminal is shown as the console
// shows it, in the console output code page, converted to the terminal's UTF-8.
#include "paths.hpp"
#include "win32_text.h"

#include <ext/stdio_sync_filebuf.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

namespace win32 {
namespace {

struct TextOut {
    int fd;
    // For a terminal: the UTF-8 form of each byte from 0x80 in the console output code page.
    bool terminal = false;
    std::array<std::string, 128> shown;
};

struct TextIn {
    int fd;
    bool pending_cr = false;
    bool at_end = false;
};

bool write_all(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

ssize_t write_text(void* cookie, const char* data, size_t size) {
    const TextOut& out = *static_cast<TextOut*>(cookie);
    std::string bytes;
    bytes.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == '\n')
            bytes += "\r\n";
        else if (out.terminal && c >= 0x80)
            bytes += out.shown[c - 0x80];
        else
            bytes += static_cast<char>(c);
    }
    return write_all(out.fd, bytes) ? static_cast<ssize_t>(size) : -1;
}

// Appends a CR held back from the previous chunk unless an LF follows it.
ssize_t read_text(void* cookie, char* data, size_t size) {
    TextIn& in = *static_cast<TextIn*>(cookie);
    size_t produced = 0;
    while (produced == 0 && !in.at_end) {
        char raw[4096];
        const ssize_t n = ::read(in.fd, raw, std::min(sizeof raw, size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0) {
            in.at_end = true;
            if (in.pending_cr)
                data[produced++] = '\r';
            in.pending_cr = false;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (in.pending_cr && raw[i] != '\n')
                data[produced++] = '\r';
            in.pending_cr = raw[i] == '\r';
            if (!in.pending_cr)
                data[produced++] = raw[i];
        }
    }
    return static_cast<ssize_t>(produced);
}

void fill_console_view(TextOut& out) {
    const UINT cp = GetConsoleOutputCP();
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        WCHAR wide[2];
        char utf8[8];
        const int n = MultiByteToWideChar(cp, 0, &byte, 1, wide, 2);
        const int m =
            n ? WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr) : 0;
        // A console code page this PC cannot show leaves the bytes as they are.
        out.shown[static_cast<size_t>(b - 0x80)] =
            m ? std::string(utf8, static_cast<size_t>(m)) : std::string(1, byte);
    }
}

// The streams' states live as long as the process: the streams are flushed at its very end.
TextOut* outputs[2];
TextIn* input;

FILE* text_output(int fd, int buffering) {
    auto* out = outputs[fd == STDERR_FILENO] = new TextOut{fd, false, {}};
    out->terminal = ::isatty(fd) && GetConsoleOutputCP() != CP_UTF8;
    if (out->terminal)
        fill_console_view(*out);
    FILE* file =
        fopencookie(out, "w", cookie_io_functions_t{nullptr, write_text, nullptr, nullptr});
    setvbuf(file, nullptr, buffering, BUFSIZ);
    return file;
}

FILE* text_input(int fd) {
    auto* in = input = new TextIn{fd};
    return fopencookie(in, "r", cookie_io_functions_t{read_text, nullptr, nullptr, nullptr});
}

template <typename Stream> void attach(Stream& stream, FILE* file) {
    stream.rdbuf(new __gnu_cxx::stdio_sync_filebuf<char>(file));
}

void start(int argc, char** argv, char**) {
    // The iostreams must exist before their buffers are replaced.
    static std::ios_base::Init iostreams;
    stdin = text_input(STDIN_FILENO);
    stdout = text_output(STDOUT_FILENO, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
    stderr = text_output(STDERR_FILENO, _IONBF);
    attach(std::cin, stdin);
    attach(std::cout, stdout);
    attach(std::cerr, stderr);
    attach(std::clog, stderr);
    if (argc > 0)
        argv[0] = strdup(module_file_name().c_str());
}

} // namespace
} // namespace win32

// Runs before main with the program's arguments, as the run-time start-up does.
__attribute__((section(".init_array"), used)) static void (*crt_start)(int, char**,
                                                                       char**) = win32::start;

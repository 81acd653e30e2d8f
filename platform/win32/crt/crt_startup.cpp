// The C run-time start-up of a console program on the simulated PC: the start-up of every program
// (host_start.h: the arguments, the language), the program's first argument is its Windows file
// name, and the standard streams are text streams: a written "\n" leaves as
// CR LF, a CR LF read is one "\n", and 8-bit text written to a terminal is shown as the console
// shows it, in the console output code page, converted to the terminal's UTF-8. The process's
// locale, which the program chooses with setlocale(LC_ALL, ""), is the PC's: English, in the code
// set of its ANSI code page.
#include "host_start.h"
#include "paths.hpp"
#include "pc_program.hpp"
#include "recode.hpp"
#include "win32_text.h"

#include <ext/stdio_sync_filebuf.h>

#include <algorithm>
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

// Standard input, decoded once into one buffer that both std::cin and the C stream stdin read
// from, so that a program may mix them and still see the bytes in order.
struct TextIn : std::streambuf {
    explicit TextIn(int fd) : fd(fd) {}
    int fd;
    // For a terminal: typed UTF-8 reaches the program in the console input code page, as the
    // console delivers it; partial holds a character split between two reads.
    bool terminal = false;
    std::string partial;
    bool pending_cr = false;
    bool at_end = false;
    std::string ready;

    // Up to size bytes of what is ready, waiting for input only when nothing is.
    size_t take(char* data, size_t size) {
        if (sgetc() == traits_type::eof())
            return 0;
        const size_t n = std::min(size, static_cast<size_t>(egptr() - gptr()));
        std::memcpy(data, gptr(), n);
        gbump(static_cast<int>(n));
        return n;
    }

protected:
    int_type underflow() override;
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

// The length of a UTF-8 character cut off at the end of bytes, 0 when none is.
size_t cut_character(const std::string& bytes) {
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Turns each CR LF into one LF; a CR is held back until the byte behind it is known.
void add_text(TextIn& in, const std::string& bytes) {
    for (char c : bytes) {
        if (in.pending_cr && c != '\n')
            in.ready += '\r';
        in.pending_cr = c == '\r';
        if (!in.pending_cr)
            in.ready += c;
    }
}

// Reads the next chunk into in.ready; false at the end of the input or on an error.
bool fill(TextIn& in) {
    char raw[4096];
    ssize_t n;
    do {
        n = ::read(in.fd, raw, sizeof raw);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        in.at_end = true;
        add_text(in, in.partial);
        if (in.pending_cr)
            in.ready += '\r';
        in.pending_cr = false;
        return n == 0;
    }
    std::string bytes = in.partial + std::string(raw, static_cast<size_t>(n));
    in.partial.clear();
    if (in.terminal) {
        const size_t cut = cut_character(bytes);
        in.partial = bytes.substr(bytes.size() - cut);
        bytes = recode(bytes.substr(0, bytes.size() - cut), CP_UTF8, GetConsoleCP());
    }
    add_text(in, bytes);
    return true;
}

TextIn::int_type TextIn::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    ready.clear();
    while (ready.empty() && !at_end)
        fill(*this);
    if (ready.empty()) {
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    setg(ready.data(), ready.data(), ready.data() + ready.size());
    return traits_type::to_int_type(*gptr());
}

ssize_t read_text(void* cookie, char* data, size_t size) {
    return static_cast<ssize_t>(static_cast<TextIn*>(cookie)->take(data, size));
}

void fill_console_view(TextOut& out) {
    for (int b = 0x80; b <= 0xFF; ++b)
        out.shown[static_cast<size_t>(b - 0x80)] =
            recode(std::string(1, static_cast<char>(b)), GetConsoleOutputCP(), CP_UTF8);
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
    auto* in = input = new TextIn(fd);
    in->terminal = ::isatty(fd) && GetConsoleCP() != CP_UTF8;
    FILE* file = fopencookie(in, "r", cookie_io_functions_t{read_text, nullptr, nullptr, nullptr});
    // The buffer is the shared one: the C stream keeps none of its own.
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// The host's name for the code set of a code page, empty for a code page it has no locale for.
std::string code_set(UINT code_page) {
    if (code_page >= 1250 && code_page <= 1258)
        return "CP" + std::to_string(code_page);
    switch (code_page) {
    case 866:
        return "IBM866";
    case 20866:
        return "KOI8-R";
    case CP_UTF8:
        return "UTF-8";
    default:
        return "";
    }
}

// The user's locale of a Windows process follows the PC, never the host's own settings; the
// language comes from LANGUAGE, which start_program set to the user's interface language.
void choose_locale() {
    const std::string set = code_set(GetACP());
    if (set.empty())
        return;
    setenv("LOCPATH", WIN32_HOST_LOCALE_DIR, 1);
    setenv("LC_ALL", ("en_US." + set).c_str(), 1);
}

template <typename Stream> void attach(Stream& stream, FILE* file) {
    stream.rdbuf(new __gnu_cxx::stdio_sync_filebuf<char>(file));
}

void start(int argc, char** argv) {
    machine::open_standard_descriptors();
    start_program(argc, argv);
    stdin = text_input(STDIN_FILENO);
    stdout = text_output(STDOUT_FILENO, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
    stderr = text_output(STDERR_FILENO, _IONBF);
    std::cin.rdbuf(input);
    attach(std::cout, stdout);
    attach(std::cerr, stderr);
    attach(std::clog, stderr);
    choose_locale();
    if (argc > 0)
        argv[0] = strdup(module_file_name().c_str());
}

} // namespace
} // namespace win32

// The linker hands the program's entry to this function instead of main (the option --wrap=main
// of win32_crt's users), so the start-up runs once every static object of every library is made,
// as the real run-time's does: the PC it asks for may have to be created, and that uses the card's
// and the code pages' own statics.
extern "C" int __real_main(int argc, char** argv, char** envp);

extern "C" int __wrap_main(int argc, char** argv, char** envp) {
    win32::start(argc, argv);
    return __real_main(argc, argv, envp);
}

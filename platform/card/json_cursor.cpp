/*
 * A pull-style JSON reader over a streamed TextSource that never holds more than a 64 KiB block of
 * the text. have() refills the block and keeps the unread tail contiguous in text_, with at_ as
 * the read position. Callers walk the document themselves: peek and take for punctuation,
 * close_at_once and another to step through containers, string and number for values, skip_value
 * for members they do not know, and end to reject trailing text. Strings are checked as UTF-8 and
 * their escapes decoded to UTF-8.
 */
#include "json_cursor.hpp"

#include "cp866.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace card_model {

namespace {

[[noreturn]] void malformed(const char* what) {
    throw std::invalid_argument(std::string("malformed JSON: ") + what);
}

bool is_space(char c) {
    // The c <= ' ' test rejects most characters at once; only JSON's four whitespace characters
    // count.
    return c <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the well-formed UTF-8 sequence of more than one byte at s[i], 0 when there is
// none: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t utf8_sequence(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed ranges of the second byte rule out overlong forms after E0 and F0,
        // surrogates after ED, and anything above U+10FFFF after F4. Lead bytes C0, C1 and F5 to
        // FF get no length and fail.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // The length is checked against the text before the second byte is read.
    if (length == 0 || i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

template <class T> bool whole_number(std::string_view token, T& value) {
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be used. An overflow reports an error, so 18446744073709551616 fails
    // here and number falls back to floating point.
    return error == std::errc() && end == token.data() + token.size();
}

} // namespace

JsonCursor::JsonCursor(TextSource source) : source_(std::move(source)), block_(1 << 16, '\0') {
    // Skips a UTF-8 byte order mark.
    if (have(3) && text_.substr(at_, 3) == "\xEF\xBB\xBF")
        at_ += 3;
}

bool JsonCursor::have(size_t n) {
    // Moves the unread tail to the front of block_ and reads in behind it until n bytes are there.
    // A read of 0 bytes marks the end, after which this returns false. Each refill resets at_ and
    // replaces text_, so positions taken before it no longer hold. n cannot exceed the block's
    // 65536 bytes.
    while (text_.size() - at_ < n) {
        if (ended_)
            return false;
        const size_t left = text_.size() - at_;
        if (left > 0)
            std::memmove(block_.data(), text_.data() + at_, left);
        at_ = 0;
        const size_t read = source_.read(block_.data() + left, block_.size() - left);
        ended_ = read == 0;
        text_ = std::string_view(block_.data(), left + read);
    }
    return true;
}

char JsonCursor::peek() {
    for (;;) {
        // Whitespace is skipped across refills. Running out of text here throws, so each caller
        // that peeks expects more input.
        while (at_ < text_.size() && is_space(text_[at_]))
            ++at_;
        if (at_ < text_.size())
            return text_[at_];
        if (!have(1))
            malformed("the text ends too early");
    }
}

void JsonCursor::take(char c) {
    if (peek() != c)
        malformed("a character out of place");
    ++at_;
}

bool JsonCursor::close_at_once(char close) {
    if (peek() != close)
        return false;
    ++at_;
    return true;
}

bool JsonCursor::another(char close) {
    const char c = peek();
    if (c != ',' && c != close)
        malformed("a member or element not followed by a comma or the end");
    ++at_;
    return c == ',';
}

const std::string& JsonCursor::string() {
    if (peek() != '"')
        throw std::invalid_argument("not a string");
    // value_ is reused, so the returned reference holds only until the next string is read,
    // including reads inside skip_value.
    read_string(value_);
    return value_;
}

void JsonCursor::read_string(std::string& out) {
    take('"');
    out.clear();
    for (;;) {
        if (!have(1))
            malformed("a string without its end");
        const size_t start = at_;
        // A run of plain ASCII is copied in a single append.
        while (at_ < text_.size()) {
            const auto c = static_cast<uint8_t>(text_[at_]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++at_;
        }
        out.append(text_, start, at_ - start);
        // The run stopped at the end of the buffer: the loop goes back to have(1) to refill and go
        // on, with the run already saved in out.
        if (at_ == text_.size())
            continue;
        const auto c = static_cast<uint8_t>(text_[at_]);
        if (c == '"') {
            ++at_;
            return;
        }
        if (c == '\\') {
            read_escape(out);
        } else if (c < 0x20) {
            malformed("a control character in a string");
        } else {
            // Makes sure a multi-byte sequence split by a refill is whole in text_. Near the end
            // of the text, utf8_sequence checks the length itself.
            have(4);
            const size_t length = utf8_sequence(text_, at_);
            if (length == 0)
                malformed("a string that is not UTF-8");
            out.append(text_, at_, length);
            at_ += length;
        }
    }
}

void JsonCursor::read_escape(std::string& out) {
    // The backslash and its escape letter must both be in the buffer.
    if (!have(2))
        malformed("a string without its end");
    ++at_; // the backslash
    const char c = text_[at_++];
    switch (c) {
    case '"':
    case '\\':
    case '/':
        out += c;
        return;
    case 'b':
        out += '\b';
        return;
    case 'f':
        out += '\f';
        return;
    case 'n':
        out += '\n';
        return;
    case 'r':
        out += '\r';
        return;
    case 't':
        out += '\t';
        return;
    case 'u':
        break;
    default:
        malformed("an unknown escape");
    }
    unsigned code = read_hex4();
    if (code >= 0xDC00 && code <= 0xDFFF)
        malformed("a low surrogate without its high one");
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (!have(2) || text_.substr(at_, 2) != "\\u")
            malformed("a high surrogate without its low one");
        at_ += 2;
        const unsigned low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF)
            malformed("a high surrogate without its low one");
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, static_cast<char32_t>(code));
}

unsigned JsonCursor::read_hex4() {
    have(4);
    unsigned value = 0;
    for (int k = 0; k < 4; ++k, ++at_) {
        // Digits missing at the end of the text are read as '\0' and rejected.
        const char c = at_ < text_.size() ? text_[at_] : '\0';
        const int digit = is_digit(c)            ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            malformed("a \\u escape without four hex digits");
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return value;
}

nlohmann::json JsonCursor::number() {
    const char first = peek();
    if (first != '-' && !is_digit(first))
        throw std::invalid_argument("not a number");
    number_.clear();
    // An accepted character is moved from the text into number_.
    const auto next_is = [&](std::string_view any) {
        if (!have(1) || any.find(text_[at_]) == std::string_view::npos)
            return false;
        number_ += text_[at_++];
        return true;
    };
    const auto digits = [&] {
        if (!next_is("0123456789"))
            malformed("a number without its digits");
        while (next_is("0123456789")) {
        }
    };
    next_is("-");
    // A leading 0 takes no more digits, so in 012 only 0 is read and the 1 is left for the caller,
    // where another() rejects it.
    if (!next_is("0"))
        digits();
    bool whole = true;
    if (next_is(".")) {
        whole = false;
        digits();
    }
    if (next_is("eE")) {
        whole = false;
        next_is("+-");
        digits();
    }
    if (whole) {
        // A whole number too large for 64 bits is floating point, as in a full parse.
        uint64_t positive = 0;
        int64_t negative = 0;
        if (first != '-' && whole_number(number_, positive))
            return positive;
        if (first == '-' && whole_number(number_, negative))
            return negative;
    }
    // number_ has passed the grammar above, so strtod reads all of it.
    return std::strtod(number_.c_str(), nullptr);
}

void JsonCursor::read_literal() {
    for (const std::string_view literal : {"true", "false", "null"}) {
        if (have(literal.size()) && text_.substr(at_, literal.size()) == literal) {
            at_ += literal.size();
            return;
        }
    }
    malformed("an unknown value");
}

// Without recursion: an unknown member may nest deeper than the stack would take.
void JsonCursor::skip_value() {
    // The stack stands in for recursion. Each entry is the closing character the reader waits for.
    std::vector<char> open; // the closing character of each container entered
    do {
        const char c = peek();
        if (c == '{' || c == '[') {
            ++at_;
            const char close = c == '{' ? '}' : ']';
            // An empty container is a complete value and goes straight to the closing loop below.
            if (!close_at_once(close)) {
                open.push_back(close);
                // In an object, the first key and its colon are read here, so the next pass reads
                // the member's value.
                if (close == '}') {
                    read_string(value_);
                    take(':');
                }
                continue;
            }
        } else if (c == '"') {
            read_string(value_);
        } else if (c == '-' || is_digit(c)) {
            number();
        } else {
            read_literal();
        }
        // The value is complete: leave the containers it completes, up to the next value.
        while (!open.empty()) {
            if (!another(open.back())) {
                open.pop_back();
                continue;
            }
            if (open.back() == '}') {
                read_string(value_);
                take(':');
            }
            break;
        }
    } while (!open.empty());
}

void JsonCursor::end() {
    // After the value, only whitespace may remain until the source ends.
    while (have(1)) {
        if (!is_space(text_[at_]))
            malformed("text after the value");
        ++at_;
    }
}

} // namespace card_model

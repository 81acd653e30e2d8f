// A strict reader of JSON text that walks it value by value as it reads it block by block, for a
// state file too long to build as a tree first. It takes exactly the text a full parse takes
// (RFC 8259, UTF-8 only, a byte order mark allowed at the start, nothing but white space after
// the value) and types numbers as a full parse does, so a field is checked the same way in
// either form.
#pragma once

#include "text_source.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace card_model {

class JsonCursor {
public:
    explicit JsonCursor(TextSource source);

    // Each of these throws std::invalid_argument when the text holds something else.

    // An object: on_key(key) for each member, in the order of the text; on_key reads the
    // member's value (skip_value to pass over it). The key is valid until the value is read.
    template <class OnKey> void object(OnKey&& on_key) {
        take('{');
        if (close_at_once('}'))
            return;
        do {
            read_string(key_);
            take(':');
            on_key(std::as_const(key_));
        } while (another('}'));
    }

    // An array: on_element() for each element; on_element reads it.
    template <class OnElement> void array(OnElement&& on_element) {
        take('[');
        if (close_at_once(']'))
            return;
        do
            on_element();
        while (another(']'));
    }

    // A string value, unescaped; valid until the next value is read.
    const std::string& string();
    // A number: unsigned when it is a whole number of 0 or more that fits 64 bits, integer when
    // a negative one that fits, floating point otherwise.
    nlohmann::json number();
    // Any value, checked as strictly as the others.
    void skip_value();
    // Only white space left.
    void end();

private:
    // Whether n bytes of the text are there from at_ on, reading on when they are not yet.
    bool have(size_t n);
    char peek();
    void take(char c);
    bool close_at_once(char close);
    bool another(char close);
    void read_string(std::string& out);
    void read_escape(std::string& out);
    unsigned read_hex4();
    void read_literal();

    TextSource source_;
    bool ended_ = false;
    std::string block_;     // what was read and not yet taken, from at_ on
    std::string_view text_; // the part of block_ that holds text
    size_t at_ = 0;
    std::string key_;
    std::string value_;
    std::string number_;
};

} // namespace card_model

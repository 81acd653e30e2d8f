// The hive file is line-based text (docs/registry.md): a signature line, then key lines
// "[\path]" each followed by its value lines "name"=type:data.
#include "registry_hive.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <utility>

const char HIVE_FILE_SIGNATURE[] = "TAVREL-HIVE 1";

namespace {

// Folds only ASCII a–z to upper case, whatever the locale; every other byte, including bytes of
// 0x80 and up, compares as it is.
char fold_case(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Pairs a value type with the word that names it on a value line; parse_data looks a type word up
// here, and the words match those readable_data writes.
struct TypeName {
    uint32_t type;
    const char* name;
};

// Types written with a readable data form; any other type is written as hex(N).
const TypeName TYPE_NAMES[] = {
    {HIVE_TYPE_SZ, "sz"},
    {HIVE_TYPE_EXPAND_SZ, "expand_sz"},
    {HIVE_TYPE_MULTI_SZ, "multi_sz"},
    {HIVE_TYPE_DWORD, "dword"},
    {HIVE_TYPE_QWORD, "qword"},
    {HIVE_TYPE_BINARY, "binary"},
};

// Puts a backslash before each quote and backslash, and writes control bytes and DEL as \xHH;
// bytes of 0x80 and up pass through unchanged. For example, a"b followed by a tab becomes
// "a\"b\x09". LineReader::quoted accepts exactly these three escapes.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Writes two upper-case hex digits per byte, separated by commas: bytes 0x41 0x42 give 41,42.
// Empty data gives an empty string, which hex_list reads back as empty data.
std::string hex_bytes(const std::string& data) {
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, i ? ",%02X" : "%02X", static_cast<unsigned char>(data[i]));
        out += buf;
    }
    return out;
}

// Writes the bytes from last to first with no separators, so DWORD data 01 02 00 00 comes out as
// 00000201, most significant digit first. LineReader::little_endian reverses this.
std::string little_endian_hex(const std::string& data) {
    std::string out;
    for (size_t i = data.size(); i-- > 0;) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(data[i]));
        out += buf;
    }
    return out;
}

// Splits string data at its terminators; nullopt when the data has no final terminator.
std::optional<std::vector<std::string>> split_terminated(const std::string& data) {
    if (data.empty() || data.back() != '\0')
        return std::nullopt;
    // "a\0b\0" gives a and b. "a\0\0" gives a and an empty last part, which is how the extra
    // terminator of a multi-string list shows up.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(data.substr(start, end - start));
    return parts;
}

// Sets type_name to the word for the value's readable form. It stays null when the data doesn't
// fit that form, and the caller then writes hex(N). SZ and EXPAND_SZ data is readable only with
// one terminator, placed at the end: "ab\0" is readable, while "a\0b\0" and "ab" fall back to hex.
std::string readable_data(const HiveValue& value, const char*& type_name) {
    type_name = nullptr;
    auto parts = split_terminated(value.data);
    switch (value.type) {
    case HIVE_TYPE_SZ:
    case HIVE_TYPE_EXPAND_SZ:
        if (parts && parts->size() == 1) {
            type_name = value.type == HIVE_TYPE_SZ ? "sz" : "expand_sz";
            return quote(parts->front());
        }
        break;
    case HIVE_TYPE_MULTI_SZ:
        // Needs at least one string plus the empty part left by the final double terminator.
        // "a\0b\0\0" splits into a, b and an empty part and is written "a","b". A lone "\0" splits
        // into one part and falls back to hex.
        if (parts && parts->size() >= 2 && parts->back().empty()) {
            std::string out;
            for (size_t i = 0; i + 1 < parts->size(); ++i)
                out += (i ? "," : "") + quote((*parts)[i]);
            type_name = "multi_sz";
            return out;
        }
        break;
    case HIVE_TYPE_DWORD:
    case HIVE_TYPE_QWORD:
        // Only exactly 4 or 8 bytes are readable; any other length is written as hex under the
        // type number.
        if (value.data.size() == (value.type == HIVE_TYPE_DWORD ? 4u : 8u)) {
            type_name = value.type == HIVE_TYPE_DWORD ? "dword" : "qword";
            return little_endian_hex(value.data);
        }
        break;
    case HIVE_TYPE_BINARY:
        type_name = "binary";
        return hex_bytes(value.data);
    }
    // Reached by types with no readable form and by data that failed its type's check; type_name
    // is still null here.
    return hex_bytes(value.data);
}

void write_value(std::ostream& out, const HiveValue& value) {
    // The unnamed value is written as @, which parse_value_line reads back as an empty name. Every
    // non-empty name is quoted.
    out << (value.name.empty() ? "@" : quote(value.name)) << '=';
    const char* type_name;
    std::string data = readable_data(value, type_name);
    // With no type word, the number goes in decimal inside hex(...), the form LineReader::decimal
    // reads back.
    if (type_name)
        out << type_name;
    else
        out << "hex(" << value.type << ')';
    out << ':' << data << '\n';
}

// Writes the key line, its values, then its subkeys depth first. The root's path is empty and is
// written as [\]; a key B under A comes out as [\A\B]. Every key gets a line even with no values,
// so empty keys are read back too.
void write_key(std::ostream& out, const HiveKey& key, const std::string& path) {
    out << '[' << (path.empty() ? "\\" : path) << "]\n";
    for (const HiveValue& value : key.values)
        write_value(out, value);
    for (const HiveKey& subkey : key.subkeys)
        write_key(out, subkey, path + '\\' + subkey.name);
}

// Reads the text of a value line from position pos; every function below returns false on a
// malformed line.
class LineReader {
public:
    // Holds a reference to line, so the line must outlive the reader; pos_ only moves forward.
    explicit LineReader(const std::string& line) : line_(line) {}

    // The data readers end with this check, so text left after the data makes the line malformed.
    bool at_end() const { return pos_ == line_.size(); }
    // Moves past c only when c is next and otherwise stays put, which lets callers test for an
    // optional '@' or ','.
    bool take(char c) {
        if (pos_ < line_.size() && line_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool quoted(std::string& text) {
        if (!take('"'))
            return false;
        text.clear();
        while (pos_ < line_.size()) {
            char c = line_[pos_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                text += c;
                continue;
            }
            if (pos_ >= line_.size())
                return false;
            char escaped = line_[pos_++];
            if (escaped == 'x') {
                unsigned byte;
                if (!hex_number(2, byte))
                    return false;
                text += static_cast<char>(byte);
            } else if (escaped == '"' || escaped == '\\') {
                text += escaped;
            } else {
                return false;
            }
        }
        return false;
    }
    // Takes the text up to the next ':' or '(' without consuming that byte. So dword:00000001
    // yields dword, and hex(N):… yields hex and leaves the '(' for parse_data.
    bool word(std::string& text) {
        size_t end = line_.find_first_of(":(", pos_);
        if (end == std::string::npos)
            return false;
        text = line_.substr(pos_, end - pos_);
        pos_ = end;
        return true;
    }
    // The loop stops as soon as value passes 0xFFFFFFFF, so value can't overflow 64 bits. A number
    // above the limit, such as 4294967296, fails, and so does an empty digit run.
    bool decimal(uint32_t& number) {
        size_t start = pos_;
        uint64_t value = 0;
        while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_])) &&
               value <= 0xFFFFFFFFu)
            value = value * 10 + static_cast<unsigned>(line_[pos_++] - '0');
        number = static_cast<uint32_t>(value);
        return pos_ > start && value <= 0xFFFFFFFFu;
    }
    // Needs exactly `digits` hex digits, in either case. The position may already have moved when
    // this fails, but every caller then rejects the whole line.
    bool hex_number(size_t digits, unsigned& number) {
        if (line_.size() - pos_ < digits)
            return false;
        number = 0;
        for (size_t i = 0; i < digits; ++i) {
            int nibble = hex_digit(line_[pos_++]);
            if (nibble < 0)
                return false;
            number = number * 16 + static_cast<unsigned>(nibble);
        }
        return true;
    }
    // Reads the comma-separated two-digit bytes that hex_bytes writes, through to the end of the
    // line. An empty rest gives empty data; a trailing comma or a one- or three-digit byte fails.
    bool hex_list(std::string& data) {
        data.clear();
        if (at_end())
            return true;
        do {
            unsigned byte;
            if (!hex_number(2, byte))
                return false;
            data += static_cast<char>(byte);
        } while (take(','));
        return at_end();
    }
    // Reads 2*bytes hex digits with no separators and fills the data from its last byte: 00000201
    // gives 01 02 00 00.
    bool little_endian(size_t bytes, std::string& data) {
        data.assign(bytes, '\0');
        for (size_t i = bytes; i-- > 0;) {
            unsigned byte;
            if (!hex_number(2, byte))
                return false;
            data[i] = static_cast<char>(byte);
        }
        return at_end();
    }

private:
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = fold_case(c);
        return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    }

    const std::string& line_;
    size_t pos_ = 0;
};

// With several false, exactly one quoted string is read and stored with its terminator. With
// several true, a comma-separated list is read and closed by an extra terminator: "a","b" becomes
// a\0b\0\0, and an empty list becomes a single \0.
bool parse_strings(LineReader& reader, HiveValue& value, bool several) {
    value.data.clear();
    if (several && reader.at_end()) {
        value.data += '\0';
        return true;
    }
    do {
        std::string text;
        if (!reader.quoted(text))
            return false;
        value.data += text + '\0';
    } while (several && reader.take(','));
    if (several)
        value.data += '\0';
    return reader.at_end();
}

// hex(N) accepts any type number with raw bytes, including the numbers of named types. A named
// word needs ':' followed by its type's form, and an unknown word fails.
bool parse_data(LineReader& reader, const std::string& type_name, HiveValue& value) {
    if (type_name == "hex") {
        return reader.take('(') && reader.decimal(value.type) && reader.take(')') &&
               reader.take(':') && reader.hex_list(value.data);
    }
    auto known = std::find_if(std::begin(TYPE_NAMES), std::end(TYPE_NAMES),
                              [&](const TypeName& t) { return type_name == t.name; });
    if (known == std::end(TYPE_NAMES) || !reader.take(':'))
        return false;
    value.type = known->type;
    switch (value.type) {
    case HIVE_TYPE_SZ:
    case HIVE_TYPE_EXPAND_SZ:
        return parse_strings(reader, value, false);
    case HIVE_TYPE_MULTI_SZ:
        return parse_strings(reader, value, true);
    case HIVE_TYPE_DWORD:
        return reader.little_endian(4, value.data);
    case HIVE_TYPE_QWORD:
        return reader.little_endian(8, value.data);
    // Of the named types, only binary is left for this case.
    default:
        return reader.hex_list(value.data);
    }
}

// Parses name=type:data, where the name is @ or a quoted string. The value is stored through
// set_value, so a later line with the same name, in any letter case, replaces the earlier one in
// this key.
bool parse_value_line(const std::string& line, HiveKey& key) {
    LineReader reader(line);
    HiveValue value;
    if (!reader.take('@') && !reader.quoted(value.name))
        return false;
    std::string type_name;
    if (!reader.take('=') || !reader.word(type_name) || !parse_data(reader, type_name, value))
        return false;
    key.set_value(value.name, value.type, value.data);
    return true;
}

} // namespace

// Byte-by-byte comparison with ASCII case folding only, so names of different lengths never match.
bool registry_names_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return fold_case(x) == fold_case(y);
           });
}

std::vector<std::string> registry_path_parts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return parts;
}

// Reuses the const lookup; the result points into this non-const key, so casting the const away is
// allowed.
HiveKey* HiveKey::find_subkey(const std::string& subkey_name) {
    return const_cast<HiveKey*>(std::as_const(*this).find_subkey(subkey_name));
}

const HiveKey* HiveKey::find_subkey(const std::string& subkey_name) const {
    for (const HiveKey& key : subkeys)
        if (registry_names_equal(key.name, subkey_name))
            return &key;
    return nullptr;
}

const HiveValue* HiveKey::find_value(const std::string& value_name) const {
    for (const HiveValue& value : values)
        if (registry_names_equal(value.name, value_name))
            return &value;
    return nullptr;
}

// Returns the matching subkey, or appends an empty one under the given spelling. Appending can
// move this key's subkeys, so pointers or references taken earlier to any of them may no longer be
// valid.
HiveKey& HiveKey::subkey(const std::string& subkey_name) {
    if (HiveKey* found = find_subkey(subkey_name))
        return *found;
    subkeys.push_back(HiveKey{subkey_name, {}, {}});
    return subkeys.back();
}

// An empty path returns this key, and the first missing part returns null.
const HiveKey* HiveKey::find_path(const std::string& path) const {
    const HiveKey* key = this;
    for (const std::string& part : registry_path_parts(path))
        if (!(key = key->find_subkey(part)))
            return nullptr;
    return key;
}

// Creates each missing key along the way, so a key is always returned.
HiveKey& HiveKey::make_path(const std::string& path) {
    HiveKey* key = this;
    for (const std::string& part : registry_path_parts(path))
        key = &key->subkey(part);
    return *key;
}

// Replaces the type and data of the first value whose name matches in any letter case, and keeps
// that value's existing spelling and position. Otherwise the new value is appended, and write_key
// writes values in this order.
void HiveKey::set_value(const std::string& value_name, uint32_t type, const std::string& data) {
    auto found = std::find_if(values.begin(), values.end(), [&](const HiveValue& value) {
        return registry_names_equal(value.name, value_name);
    });
    if (found == values.end())
        values.push_back(HiveValue{value_name, type, data});
    else
        *found = HiveValue{found->name, type, data};
}

std::string hive_sz(const std::string& text) {
    return text + '\0';
}

// Least significant byte first: 0x12345678 becomes 78 56 34 12.
std::string hive_dword(uint32_t value) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>(value >> (8 * i));
    return data;
}

// Each string has its own terminator, with one more after the last; an empty list gives a single
// terminator.
std::string hive_multi_sz(const std::vector<std::string>& texts) {
    std::string data;
    for (const std::string& text : texts)
        data += text + '\0';
    return data + '\0';
}

// The signature is compared without anything from a carriage return on. Blank lines and lines
// starting with ; are skipped. A [\path] line selects or creates a key, and any other line is a
// value for the selected key. One malformed line, or a value before the first key line, rejects
// the whole file.
std::optional<HiveKey> parse_hive_text(std::istream& in) {
    std::string line;
    if (!std::getline(in, line) || line.substr(0, line.find('\r')) != HIVE_FILE_SIGNATURE)
        return std::nullopt;
    HiveKey root;
    HiveKey* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') // a hive edited with Windows line ends
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // [A] fails because the backslash is required; [\] selects the root.
            if (line.back() != ']' || line.size() < 3 || line[1] != '\\')
                return std::nullopt;
            // current is reset on every key line; value lines add only values, never subkeys, so
            // current stays valid until then.
            current = &root.make_path(line.substr(1, line.size() - 2));
        } else if (!current || !parse_value_line(line, *current)) {
            return std::nullopt;
        }
    }
    return root;
}

void write_hive_text(std::ostream& out, const HiveKey& root) {
    out << HIVE_FILE_SIGNATURE << '\n';
    write_key(out, root, "");
}

// root is changed only when the file opens and parses. Any failure to open is reported as missing.
HiveFileStatus read_hive_file(const std::string& host_path, HiveKey& root) {
    std::ifstream in(host_path, std::ios::binary);
    if (!in)
        return HiveFileStatus::missing;
    std::optional<HiveKey> parsed = parse_hive_text(in);
    if (!parsed)
        return HiveFileStatus::not_a_hive;
    root = std::move(*parsed);
    return HiveFileStatus::ok;
}

// The text goes to host_path with .tmp appended and is renamed over host_path only after a
// successful flush, so a failed write leaves the existing file untouched.
bool write_hive_file(const std::string& host_path, const HiveKey& root) {
    std::string temporary = host_path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        write_hive_text(out, root);
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), host_path.c_str()) == 0;
}

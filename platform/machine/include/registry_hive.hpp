// Registry keys and values of the simulated PC and the text form of its hive files.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Value types as the registry numbers them.
enum : uint32_t {
    HIVE_TYPE_NONE = 0,
    HIVE_TYPE_SZ = 1,
    HIVE_TYPE_EXPAND_SZ = 2,
    HIVE_TYPE_BINARY = 3,
    HIVE_TYPE_DWORD = 4,
    HIVE_TYPE_MULTI_SZ = 7,
    HIVE_TYPE_QWORD = 11,
};

struct HiveValue {
    std::string name; // empty: the key's default value
    uint32_t type = HIVE_TYPE_NONE;
    std::string data; // raw bytes as a query returns them (strings with their terminators)
};

// A key keeps its subkeys and values in insertion order so that enumeration by index is stable.
struct HiveKey {
    std::string name;
    std::vector<HiveValue> values;
    std::vector<HiveKey> subkeys;

    HiveKey* find_subkey(const std::string& subkey_name);
    const HiveKey* find_subkey(const std::string& subkey_name) const;
    const HiveValue* find_value(const std::string& value_name) const;
    // Finds or creates the subkey; the name keeps the letter case it was first given.
    HiveKey& subkey(const std::string& subkey_name);
    // Walks a path of names separated by '\\'; empty parts are skipped.
    const HiveKey* find_path(const std::string& path) const;
    HiveKey& make_path(const std::string& path);
    void set_value(const std::string& value_name, uint32_t type, const std::string& data);
};

// Registry names compare without regard to the letter case of Latin letters.
bool registry_names_equal(std::string_view a, std::string_view b);
// Splits a path at '\\', dropping empty parts.
std::vector<std::string> registry_path_parts(const std::string& path);

// Helpers that give a value's data the layout a query returns.
std::string hive_sz(const std::string& text);
std::string hive_dword(uint32_t value);
std::string hive_multi_sz(const std::vector<std::string>& texts);

// The first line of every hive file; a file that does not start with it is not a hive.
extern const char HIVE_FILE_SIGNATURE[];

std::optional<HiveKey> parse_hive_text(std::istream& in);
void write_hive_text(std::ostream& out, const HiveKey& root);

enum class HiveFileStatus { ok, missing, not_a_hive };
HiveFileStatus read_hive_file(const std::string& host_path, HiveKey& root);
// Written whole through a temporary file, so a reader never sees half a hive.
bool write_hive_file(const std::string& host_path, const HiveKey& root);

/*
 * Checks the text form of hives. A HiveKey tree built with make_path and set_value is written by
 * write_hive_text and read back by parse_hive_text, which gives an empty optional for text it
 * refuses. Writing the parsed tree again must give the same text, names are found regardless of
 * letter case, and path parts split at backslashes with empty parts dropped.
 */
#include "registry_hive.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::optional<HiveKey> parse(const std::string& text) {
    std::istringstream in(text);
    return parse_hive_text(in);
}

TEST(RegistryHive, WritesEveryTypeAndReadsItBack) {
    HiveKey root;
    root.set_value("", HIVE_TYPE_SZ, hive_sz("root default"));
    // Quotes and brackets in a key name, and a backslash, quotes and a tab in value text, exercise
    // the escaping, since brackets enclose key paths and quotes enclose names and text.
    HiveKey& key = root.make_path("Software\\Name \"quoted\" [x]");
    key.set_value("Text", HIVE_TYPE_SZ, hive_sz("a\\b \"c\"\tend"));
    key.set_value("Path", HIVE_TYPE_EXPAND_SZ, hive_sz("%SystemRoot%"));
    key.set_value("List", HIVE_TYPE_MULTI_SZ, hive_multi_sz({"one", "two"}));
    key.set_value("Empty list", HIVE_TYPE_MULTI_SZ, hive_multi_sz({}));
    key.set_value("Number", HIVE_TYPE_DWORD, hive_dword(0x12345678));
    key.set_value("Big", HIVE_TYPE_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    key.set_value("Bytes", HIVE_TYPE_BINARY, std::string("\x00\xff", 2));
    key.set_value("Odd", 0x1234, std::string("\x7f", 1));
    // Two bytes under a dword type. The round trip shows the writer puts this in a form the parser
    // accepts, even though dword:1 text is refused.
    key.set_value("Short dword", HIVE_TYPE_DWORD, "ab");
    root.make_path("Empty key");

    std::ostringstream out;
    write_hive_text(out, root);
    std::optional<HiveKey> back = parse(out.str());
    ASSERT_TRUE(back);
    std::ostringstream again;
    write_hive_text(again, *back);
    EXPECT_EQ(out.str(), again.str());

    // Looked up in another letter case, while the stored name keeps the case it was made with.
    const HiveKey* read = back->find_path("SOFTWARE\\name \"QUOTED\" [X]");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, "Name \"quoted\" [x]");
    for (const HiveValue& value : key.values) {
        const HiveValue* found = read->find_value(value.name);
        ASSERT_NE(found, nullptr) << value.name;
        EXPECT_EQ(found->type, value.type) << value.name;
        EXPECT_EQ(found->data, value.data) << value.name;
    }
    ASSERT_NE(back->find_value(""), nullptr);
    EXPECT_NE(back->find_path("empty KEY"), nullptr);
}

TEST(RegistryHive, WritesTheDocumentedForm) {
    HiveKey root;
    // Keys come out in the order they were made, each parent before its child, with the root [\]
    // written even without values. The default value is written as @ and a dword as eight hex
    // digits.
    root.make_path("Select").set_value("Current", HIVE_TYPE_DWORD, hive_dword(1));
    root.make_path("A\\B").set_value("", HIVE_TYPE_SZ, hive_sz("x"));
    std::ostringstream out;
    write_hive_text(out, root);
    EXPECT_EQ(out.str(), "TAVREL-HIVE 1\n[\\]\n[\\Select]\n\"Current\"=dword:00000001\n"
                         "[\\A]\n[\\A\\B]\n@=sz:\"x\"\n");
}

TEST(RegistryHive, RefusesWhatIsNoHive) {
    // Each text is refused as a whole: a missing header, a header in lower case, and each
    // malformed line. The last one has a type number beyond 32 bits.
    const char* const texts[] = {
        "",
        "tavrel-hive 1\n[\\]\n",
        "TAVREL-HIVE 1\n\"v\"=dword:00000001\n",   // a value before any key
        "TAVREL-HIVE 1\n[\\]\n\"v\"=dword:1\n",    // short dword
        "TAVREL-HIVE 1\n[\\]\n\"v\"=word:0001\n",  // unknown type
        "TAVREL-HIVE 1\n[\\]\n\"v=sz:\"x\"\n",     // unclosed name
        "TAVREL-HIVE 1\n[\\]\n\"v\"=sz:\"\\q\"\n", // unknown escape
        "TAVREL-HIVE 1\n[\\]\n\"v\"=binary:0g\n",  // bad hex
        "TAVREL-HIVE 1\n[key]\n",                  // key path without its leading '\'
        "TAVREL-HIVE 1\n[\\]\n\"v\"=hex(99999999999):00\n",
    };
    for (const char* text : texts)
        EXPECT_FALSE(parse(text)) << text;
}

TEST(RegistryHive, ReadsWindowsLineEnds) {
    // CR LF line ends read as plain line ends, so no CR reaches the data, and sz data is stored
    // with its zero.
    std::optional<HiveKey> root = parse("TAVREL-HIVE 1\r\n[\\A]\r\n\"v\"=sz:\"x\"\r\n");
    ASSERT_TRUE(root);
    const HiveKey* key = root->find_path("A");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->find_value("v"), nullptr);
    EXPECT_EQ(key->find_value("v")->data, std::string("x\0", 2));
}

TEST(RegistryHive, NamesCompareWithoutLetterCase) {
    EXPECT_TRUE(registry_names_equal("ControlSet001", "CONTROLSET001"));
    EXPECT_FALSE(registry_names_equal("Select", "Selected"));
    // Doubled, leading and trailing backslashes give no empty parts.
    EXPECT_EQ(registry_path_parts("\\\\A\\\\B\\"), (std::vector<std::string>{"A", "B"}));
}

} // namespace

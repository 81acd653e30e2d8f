// Enumeration of keys and values by index: the order, the size rules, ERROR_MORE_DATA and
// ERROR_NO_MORE_ITEMS, and every value type as it was written.
#include "registry_record.hpp"
#include "win32_testing.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Subkeys written out of order and in mixed letter case; values of every type, unknown type
// numbers and data shorter than its type.
const char HIVE[] = "TAVREL-HIVE 1\n"
                    "[\\]\n"
                    "[\\zeta]\n"
                    "[\\Alpha]\n"
                    "[\\beta\\inner]\n"
                    "[\\_under]\n"
                    "[\\Types]\n"
                    "\"Zed\"=sz:\"last name, first value\"\n"
                    "@=sz:\"default\"\n"
                    "\"None\"=hex(0):0A,FF\n"
                    "\"Sz\"=sz:\"text\"\n"
                    "\"Expand\"=expand_sz:\"%SystemRoot%\\\\x\"\n"
                    "\"Binary\"=binary:01,02\n"
                    "\"EmptyBinary\"=binary:\n"
                    "\"Dword\"=dword:ffffffff\n"
                    "\"Big\"=hex(5):00,00,01,00\n"
                    "\"Link\"=hex(6):41,00,00,00\n"
                    "\"Multi\"=multi_sz:\"a\",\"b\"\n"
                    "\"Resources\"=hex(8):01\n"
                    "\"Full\"=hex(9):02\n"
                    "\"Requirements\"=hex(10):03\n"
                    "\"Qword\"=qword:ffffffffffffffff\n"
                    "\"Unknown\"=hex(42):05\n"
                    "\"ShortDword\"=hex(4):01,02,03\n"
                    "\"ShortQword\"=hex(11):01\n";

// Each test starts with an empty call record and HIVE written to C:\enum.dat, then mounted as
// HKEY_USERS\icredit. Every key opened through open() is closed at teardown before the hive is
// unloaded, because a hive with an open key refuses to unload.
class RegistryEnum : public ::testing::Test {
protected:
    // The backup and restore privileges must be on before RegLoadKeyA, which answers
    // ERROR_PRIVILEGE_NOT_HELD while either one is off.
    RegistryEnum() {
        registry_calls_clear();
        pc_.write('C', "enum.dat", HIVE);
        enable_privileges();
        EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "icredit", "C:\\enum.dat"), ERROR_SUCCESS);
    }
    // Closing comes first because RegUnLoadKeyA answers ERROR_ACCESS_DENIED while any key of the
    // hive is open, and its result is not checked here.
    ~RegistryEnum() override {
        for (HKEY key : opened_)
            RegCloseKey(key);
        RegUnLoadKeyA(HKEY_USERS, "icredit");
    }

    // Turns on SE_BACKUP_NAME and then SE_RESTORE_NAME in the process token, each through a
    // TOKEN_PRIVILEGES that holds a single entry.
    static void enable_privileges() {
        HANDLE token;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
        for (const char* name : {SE_BACKUP_NAME, SE_RESTORE_NAME}) {
            TOKEN_PRIVILEGES privileges{};
            privileges.PrivilegeCount = 1;
            ASSERT_TRUE(LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid));
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
        }
        CloseHandle(token);
    }
    // Opens a key and fails the test with the subkey's name on error. It keeps whatever handle
    // comes back, so the destructor closes it. The default access is KEY_READ.
    HKEY open(HKEY root, const char* subkey, REGSAM access = KEY_READ) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(root, subkey, 0, access, &key), ERROR_SUCCESS) << subkey;
        opened_.push_back(key);
        return key;
    }
    // Sets the error that the named function is to return and applies the configuration. Clearing
    // failing_calls later likewise needs apply() afterwards.
    void fail_call(const char* name, DWORD error) {
        pc_.config().failing_calls[name] = error;
        pc_.apply();
    }

    win32::TemporaryPc pc_;
    std::vector<HKEY> opened_;
};

// Lists the subkey names of key by asking for index 0, 1, 2 and so on until a call stops
// succeeding, and that first failure is expected to be ERROR_NO_MORE_ITEMS. The size is reset to
// the whole buffer before each call because a successful call overwrites it with the name's
// length. That length is checked to leave out the terminating zero.
std::vector<std::string> subkey_names(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof name;
        LONG result = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) {
            EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
            return names;
        }
        EXPECT_EQ(size, std::string(name).size());
        names.push_back(name);
    }
}

TEST_F(RegistryEnum, SubkeysComeInTheRegistrysCaseInsensitiveOrder) {
    struct Case {
        HKEY root;
        const char* subkey;
        std::vector<std::string> names;
    };
    // The expected names for each key, in enumeration order. beta is listed although HIVE names
    // only [\beta\inner], so the keys along a written path exist too. Types holds only values and
    // lists no subkeys.
    const Case cases[] = {
        // '_' (0x5F) sorts after the upper-case letters, as names are compared upper-cased.
        {HKEY_USERS, "icredit", {"Alpha", "beta", "Types", "zeta", "_under"}},
        {HKEY_USERS, "icredit\\beta", {"inner"}},
        {HKEY_USERS, "icredit\\Types", {}},
        // A link below a mounted hive is enumerated with the hive's own keys.
        {HKEY_LOCAL_MACHINE, "SYSTEM", {"ControlSet001", "CurrentControlSet", "Select"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = subkey_names(open(c.root, c.subkey));
        if (std::string(c.subkey) == "SYSTEM") // the default PC's hive holds more keys
            names.erase(std::remove_if(names.begin(), names.end(),
                                       [](const std::string& n) {
                                           // Keeps only the three names this case expects, so the
                                           // check covers their relative order without depending
                                           // on the other keys of the default SYSTEM hive.
                                           return n != "ControlSet001" &&
                                                  n != "CurrentControlSet" && n != "Select";
                                       }),
                        names.end());
        EXPECT_EQ(names, c.names) << c.subkey;
    }
    // A hive mounted by name is a subkey of HKEY_USERS.
    std::vector<std::string> users = subkey_names(HKEY_USERS);
    EXPECT_NE(std::find(users.begin(), users.end(), "icredit"), users.end());
}

TEST_F(RegistryEnum, KeyNameSizesLeaveOutTheTerminatingZero) {
    HKEY root = open(HKEY_USERS, "icredit");
    struct Case {
        DWORD index;
        DWORD size;
        LONG result;
        DWORD size_after;
        const char* name;
    };
    // Index 0 is Alpha, five characters. A size of 6 holds it and its zero and comes back as 5,
    // while a size of 5 gives ERROR_MORE_DATA. Index 4, _under, is the last of the five subkeys,
    // so index 5 and above give ERROR_NO_MORE_ITEMS and leave the size as passed.
    const Case cases[] = {
        {0, 6, ERROR_SUCCESS, 5, "Alpha"},       // exactly the name and its zero
        {0, 5, ERROR_MORE_DATA, 5, ""},          // no room for the zero; size unchanged
        {4, 7, ERROR_SUCCESS, 6, "_under"},      // the last index
        {5, 255, ERROR_NO_MORE_ITEMS, 255, ""},  // past the end
        {99, 255, ERROR_NO_MORE_ITEMS, 255, ""}, //
    };
    for (const Case& c : cases) {
        // The buffer starts empty, and its text is compared only when the call succeeds.
        char name[256] = "";
        DWORD size = c.size;
        EXPECT_EQ(RegEnumKeyExA(root, c.index, name, &size, nullptr, nullptr, nullptr, nullptr),
                  c.result)
            << c.index << " " << c.size;
        EXPECT_EQ(size, c.size_after) << c.index << " " << c.size;
        if (c.result == ERROR_SUCCESS)
            EXPECT_STREQ(name, c.name);
    }
}

TEST_F(RegistryEnum, QueryInfoGivesCountsAndLongestSizes) {
    struct Case {
        const char* subkey;
        DWORD subkeys, max_subkey, values, max_name, max_data;
    };
    // At icredit there are five subkeys, the longest being _under with 6 characters, and no
    // values. At Types there are 18 values and no subkeys. Name lengths leave out the zero, but
    // the data size of a sz value includes it, so the longest data is 22 characters plus 1, or 23
    // bytes.
    const Case cases[] = {
        {"icredit", 5, 6, 0, 0, 0},
        // "Requirements" is the longest name (12); the longest data is the first value's.
        {"icredit\\Types", 0, 0, 18, 12, sizeof "last name, first value"},
    };
    for (const Case& c : cases) {
        HKEY key = open(HKEY_USERS, c.subkey);
        // Every output starts at a value the call must replace: a class name of "x", counts of 99
        // and a nonzero time. The checks therefore show that each one was written. These keys have
        // no class, so the class comes back empty with size 0 and max_class 0.
        char class_name[260] = "x";
        DWORD class_size = sizeof class_name;
        DWORD subkeys = 99, max_subkey = 99, max_class = 99, values = 99, max_name = 99,
              max_data = 99, security = 0;
        FILETIME time{1, 1};
        ASSERT_EQ(RegQueryInfoKeyA(key, class_name, &class_size, nullptr, &subkeys, &max_subkey,
                                   &max_class, &values, &max_name, &max_data, &security, &time),
                  ERROR_SUCCESS);
        EXPECT_EQ(subkeys, c.subkeys) << c.subkey;
        EXPECT_EQ(max_subkey, c.max_subkey) << c.subkey;
        EXPECT_EQ(values, c.values) << c.subkey;
        EXPECT_EQ(max_name, c.max_name) << c.subkey;
        EXPECT_EQ(max_data, c.max_data) << c.subkey;
        EXPECT_EQ(max_class, 0u);
        EXPECT_STREQ(class_name, "");
        EXPECT_EQ(class_size, 0u);
        EXPECT_GT(security, 0u);
    }
    // Every output but the value count may be null. The call still succeeds and fills only that
    // one.
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKeyA(open(HKEY_USERS, "icredit\\Types"), nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                               nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 18u);
}

// One expected value: its name, its type number, and its data as raw bytes in a std::string, which
// can hold zero bytes.
struct ValueCase {
    const char* name;
    DWORD type;
    std::string data;
};

// Builds a byte string from a list of numbers. Each number is cut to a char, so 0xFF becomes the
// byte FF. Zero bytes are kept, whereas a string literal would end at them.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

TEST_F(RegistryEnum, ValuesComeInTheOrderWrittenWithTheirTypesAndData) {
    // Values come back in the order HIVE writes them, unsorted, unlike subkeys. Zed comes first,
    // and the default value, written @ and reported with an empty name, comes second. String data
    // carries its terminating zero, as in "default" with 8 bytes. The expand_sz text keeps
    // %SystemRoot% unexpanded and a single backslash, 14 characters plus the zero. multi_sz ends
    // each string with a zero and adds one more zero, giving 5 bytes for a and b. Unknown type
    // numbers, and data shorter than its type, come back as written.
    const ValueCase expected[] = {
        {"Zed", REG_SZ, std::string("last name, first value", sizeof "last name, first value")},
        {"", REG_SZ, std::string("default", 8)},
        {"None", REG_NONE, bytes({0x0A, 0xFF})},
        {"Sz", REG_SZ, std::string("text", 5)},
        {"Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x", 15)},
        {"Binary", REG_BINARY, bytes({1, 2})},
        {"EmptyBinary", REG_BINARY, ""},
        {"Dword", REG_DWORD, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"Big", REG_DWORD_BIG_ENDIAN, bytes({0, 0, 1, 0})},
        {"Link", REG_LINK, bytes({0x41, 0, 0, 0})},
        {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
        {"Resources", REG_RESOURCE_LIST, bytes({1})},
        {"Full", REG_FULL_RESOURCE_DESCRIPTOR, bytes({2})},
        {"Requirements", REG_RESOURCE_REQUIREMENTS_LIST, bytes({3})},
        {"Qword", REG_QWORD, std::string(8, '\xFF')},
        {"Unknown", 42, bytes({5})},
        {"ShortDword", REG_DWORD, bytes({1, 2, 3})},
        {"ShortQword", REG_QWORD, bytes({1})},
    };
    HKEY key = open(HKEY_USERS, "icredit\\Types");
    DWORD index = 0;
    for (const ValueCase& c : expected) {
        char name[16383];
        // Declared inside the loop, so each index is asked with full buffer sizes. type starts at
        // 99 so the check shows it was written.
        DWORD name_size = sizeof name, type = 99;
        BYTE data[260];
        DWORD data_size = sizeof data;
        ASSERT_EQ(RegEnumValueA(key, index, name, &name_size, nullptr, &type, data, &data_size),
                  ERROR_SUCCESS)
            << c.name;
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(name_size, std::string(c.name).size()) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        // data_size, not a zero byte, bounds the comparison, so binary data holding zeros and the
        // empty binary value compare exactly.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), data_size), c.data) << c.name;
        ++index;
    }
    char name[16383];
    DWORD name_size = sizeof name;
    // Index 18, one past the last value, ends the enumeration, and type and data may be null.
    EXPECT_EQ(RegEnumValueA(key, 18, name, &name_size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryEnum, ValueSizeRules) {
    HKEY key = open(HKEY_USERS, "icredit\\Types");
    // Every case reads index 0, the value Zed: a name of 3 characters and 23 bytes of sz data,
    // zero included.
    const std::string zed = "last name, first value";
    struct Case {
        const char* what;
        DWORD name_size;
        bool data_buffer;
        DWORD data_size;
        LONG result;
        DWORD name_size_after;
        DWORD data_size_after;
    };
    // In fits, a name size of 4 holds Zed and its zero and comes back as 3. In size only, no data
    // buffer is passed and the call still reports the 23 bytes needed. In stale name size, the 3
    // that a call leaves is too small to pass again, so a retry must add one for the zero.
    const Case cases[] = {
        {"fits", 4, true, 23, ERROR_SUCCESS, 3, 23},
        // Data too large: the name is stored and its size set, the size needed reported.
        {"data one short", 16383, true, 22, ERROR_MORE_DATA, 3, 23},
        {"size only", 16383, false, 0, ERROR_SUCCESS, 3, 23},
        // A retry with the name size the failed call left has no room for the name's zero.
        {"stale name size", 3, true, 23, ERROR_MORE_DATA, 3, 23},
    };
    for (const Case& c : cases) {
        // Buffers are zero-filled. On success the sz data brings its own zero, which ends the
        // comparison with zed.
        char name[16383] = "";
        BYTE data[64] = {};
        DWORD name_size = c.name_size, data_size = c.data_size;
        EXPECT_EQ(RegEnumValueA(key, 0, name, &name_size, nullptr, nullptr,
                                c.data_buffer ? data : nullptr, &data_size),
                  c.result)
            << c.what;
        EXPECT_EQ(name_size, c.name_size_after) << c.what;
        EXPECT_EQ(data_size, c.data_size_after) << c.what;
        if (c.result == ERROR_SUCCESS && c.data_buffer)
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), zed) << c.what;
    }
    // A data buffer passed with no size pointer is refused with ERROR_INVALID_PARAMETER.
    char name[16];
    DWORD name_size = sizeof name;
    BYTE data[4];
    EXPECT_EQ(RegEnumValueA(key, 0, name, &name_size, nullptr, nullptr, data, nullptr),
              ERROR_INVALID_PARAMETER);
}

// A handle allows only what its access mask grants. KEY_QUERY_VALUE alone cannot list subkeys, and
// KEY_ENUMERATE_SUB_KEYS alone can neither list values nor answer RegQueryInfoKeyA.
TEST_F(RegistryEnum, EnumerationNeedsItsAccessAndAHandle) {
    HKEY values_only = open(HKEY_USERS, "icredit", KEY_QUERY_VALUE);
    HKEY keys_only = open(HKEY_USERS, "icredit\\Types", KEY_ENUMERATE_SUB_KEYS);
    char name[256];
    DWORD size = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(values_only, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    // The size is set again before each call so that none depends on what the failed call before
    // it left.
    size = sizeof name;
    EXPECT_EQ(RegEnumValueA(keys_only, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryInfoKeyA(keys_only, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    size = sizeof name;
    // A made-up handle value that no open returned gives ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegEnumKeyExA(reinterpret_cast<HKEY>(0x1234), 0, name, &size, nullptr, nullptr,
                            nullptr, nullptr),
              ERROR_INVALID_HANDLE);
}

TEST_F(RegistryEnum, FailsAndRecordsLikeTheOtherCalls) {
    HKEY key = open(HKEY_USERS, "icredit\\Types");
    struct Case {
        const char* function;
        LONG error;
    };
    // Each of the three functions in turn is made to fail with its own error. The call must return
    // that error and leave exactly one record naming the function and holding the result.
    const Case cases[] = {
        {"RegQueryInfoKeyA", ERROR_ACCESS_DENIED},
        {"RegEnumKeyExA", ERROR_KEY_DELETED},
        {"RegEnumValueA", ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case& c : cases) {
        fail_call(c.function, c.error);
        // Cleared after fail_call, so the record holds only the call made below.
        registry_calls_clear();
        char name[256];
        DWORD size = sizeof name, values = 0;
        const std::string function = c.function;
        // Chooses the function to call by its name. Each call has minimal arguments, with the
        // value count or the name buffer as its only output.
        LONG result = function == "RegQueryInfoKeyA"
                          ? RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, &values, nullptr, nullptr, nullptr, nullptr)
                      : function == "RegEnumKeyExA"
                          ? RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr)
                          : RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(result, c.error) << c.function;
        std::vector<RegistryCall> calls = registry_calls();
        ASSERT_EQ(calls.size(), 1u) << c.function;
        EXPECT_EQ(calls[0].function, function);
        EXPECT_EQ(calls[0].result, c.error);
        // Clears the failure and applies again before the next case, so at most one function fails
        // at a time.
        pc_.config().failing_calls.clear();
        pc_.apply();
    }
    // Applying the configuration starts a new process, which holds no handles.
    key = open(HKEY_USERS, "icredit\\Types");
    registry_calls_clear();
    char name[256];
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumValueA(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    std::vector<RegistryCall> calls = registry_calls();
    ASSERT_EQ(calls.size(), 1u);
    // The record's key is the full path, beginning with the root's name, and its argument is the
    // index written in decimal.
    EXPECT_EQ(calls[0].key, "HKEY_USERS\\icredit\\Types");
    EXPECT_EQ(calls[0].argument, "3");
}

} // namespace

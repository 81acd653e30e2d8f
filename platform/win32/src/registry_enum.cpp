// RegQueryInfoKeyA, RegEnumKeyExA and RegEnumValueA: a key's subkeys and values by index.
#include "registry_calls.hpp"
#include "registry_store.hpp"

#include "windows.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The size a query reports for a key's security descriptor: an empty self-relative one.
constexpr DWORD SECURITY_DESCRIPTOR_SIZE = 20;

// Looks up the key of an open handle that was opened with the access needed.
long lookup_with_access(HKEY hkey, REGSAM needed, RegistryCall& call, RegistryKeyLookup& lookup) {
    // Predefined roots come back with KEY_ALL_ACCESS and so pass any check below.
    REGSAM access = 0;
    if (!registry_handle_path(hkey, call.key, &access))
        return ERROR_INVALID_HANDLE;
    // Every bit of needed must be present: a handle opened with KEY_QUERY_VALUE alone fails a
    // subkey enumeration with ERROR_ACCESS_DENIED.
    if ((access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    // The access check comes first, so a handle without the rights never reaches the hive lookup.
    return registry_handle_lookup(hkey, call.key, lookup);
}

// The checks of an enumeration before it reads the entry at index: an injected fault, the
// arguments, the handle's access and the index against count(lookup).
template <class Count>
long check_entry(HKEY hkey, REGSAM needed, bool valid_arguments, DWORD index, Count count,
                 RegistryCall& call, RegistryKeyLookup& lookup) {
    // The checks run in a fixed order, fault, arguments, access, index, so the first that fails
    // decides the error.
    if (long fault = registry_injected_fault(call.function.c_str()))
        return fault;
    if (!valid_arguments)
        return ERROR_INVALID_PARAMETER;
    const long error = lookup_with_access(hkey, needed, call, lookup);
    // The index is compared only after a successful lookup: on a key with three entries, indices 0
    // to 2 succeed and 3 ends the enumeration with ERROR_NO_MORE_ITEMS.
    if (error == ERROR_SUCCESS && index >= count(lookup))
        return ERROR_NO_MORE_ITEMS;
    return error;
}

void set(LPDWORD target, DWORD value) {
    if (target)
        *target = value;
}

// Stores a name with its terminating zero in a buffer of *size characters; *size receives the
// length without the zero. A name that leaves no room for its zero is ERROR_MORE_DATA.
long store_name(const std::string& name, LPSTR buffer, LPDWORD size) {
    // Both the buffer and its size are required.
    if (!buffer || !size)
        return ERROR_INVALID_PARAMETER;
    // *size counts the zero: "Run" needs at least 4; with 3 the result is ERROR_MORE_DATA and
    // *size stays 3.
    if (*size <= name.size())
        return ERROR_MORE_DATA;
    // c_str supplies the terminating zero, hence the one extra byte.
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Keys have no class: an empty one, when the caller asks for it.
long store_empty_class(LPSTR class_name, LPDWORD class_size) {
    // Without a size, asking for the class is invalid and not asking for it succeeds.
    if (!class_size)
        return class_name ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (class_name) {
        // A buffer of zero characters has no room even for the terminating zero.
        if (*class_size == 0)
            return ERROR_MORE_DATA;
        class_name[0] = '\0';
    }
    *class_size = 0;
    return ERROR_SUCCESS;
}

void clear_time(LPFILETIME time) {
    // A zero FILETIME is written because keys carry no write time here.
    if (time)
        *time = FILETIME{0, 0};
}

} // namespace

extern "C" LONG WINAPI RegQueryInfoKeyA(HKEY hkey, LPSTR class_name, LPDWORD class_size,
                                        LPDWORD reserved, LPDWORD subkeys,
                                        LPDWORD max_subkey_length, LPDWORD max_class_length,
                                        LPDWORD values, LPDWORD max_value_name_length,
                                        LPDWORD max_value_length, LPDWORD security_descriptor_size,
                                        LPFILETIME last_write_time) {
    RegistryCall call{"RegQueryInfoKeyA", "", "", 0, 0};
    if ((call.result = registry_injected_fault(call.function.c_str())))
        return registry_record(call);
    RegistryKeyLookup lookup;
    // The handle is looked up only when reserved is null, and the class is stored only after the
    // lookup succeeded.
    if (reserved)
        call.result = ERROR_INVALID_PARAMETER;
    else if ((call.result = lookup_with_access(hkey, KEY_QUERY_VALUE, call, lookup)) ==
             ERROR_SUCCESS)
        call.result = store_empty_class(class_name, class_size);
    if (call.result != ERROR_SUCCESS)
        return registry_record(call);
    size_t longest_subkey = 0, longest_name = 0, longest_data = 0;
    // Names of the key's own subkeys and of linked_subkeys both count toward the longest subkey
    // name, in characters without the zero.
    for (const HiveKey& subkey : lookup.key->subkeys)
        longest_subkey = std::max(longest_subkey, subkey.name.size());
    for (const std::string& name : lookup.linked_subkeys)
        longest_subkey = std::max(longest_subkey, name.size());
    // The longest value name is in characters and the longest data in bytes, taken over all the
    // key's values.
    for (const HiveValue& value : lookup.key->values) {
        longest_name = std::max(longest_name, value.name.size());
        longest_data = std::max(longest_data, value.data.size());
    }
    set(subkeys, static_cast<DWORD>(lookup.subkey_count()));
    set(max_subkey_length, static_cast<DWORD>(longest_subkey));
    set(max_class_length, 0);
    set(values, static_cast<DWORD>(lookup.key->values.size()));
    set(max_value_name_length, static_cast<DWORD>(longest_name));
    set(max_value_length, static_cast<DWORD>(longest_data));
    set(security_descriptor_size, SECURITY_DESCRIPTOR_SIZE);
    // Each output pointer is optional; null ones are skipped by set and clear_time.
    clear_time(last_write_time);
    return registry_record(call);
}

extern "C" LONG WINAPI RegEnumKeyExA(HKEY hkey, DWORD index, LPSTR name, LPDWORD name_size,
                                     LPDWORD reserved, LPSTR class_name, LPDWORD class_size,
                                     LPFILETIME last_write_time) {
    // The index is recorded as text, such as "2", in the call's argument.
    RegistryCall call{"RegEnumKeyExA", "", std::to_string(index), 0, 0};
    RegistryKeyLookup lookup;
    // Both name and name_size are required and reserved must be null; the caller needs
    // KEY_ENUMERATE_SUB_KEYS.
    call.result = check_entry(
        hkey, KEY_ENUMERATE_SUB_KEYS, !reserved && name && name_size, index,
        [](const RegistryKeyLookup& key) { return key.subkey_count(); }, call, lookup);
    if (call.result != ERROR_SUCCESS)
        return registry_record(call);
    // The name is stored before the class and the time, so a name that does not fit leaves the
    // class buffer untouched.
    if ((call.result = store_name(lookup.subkey_name(index), name, name_size)) == ERROR_SUCCESS &&
        (call.result = store_empty_class(class_name, class_size)) == ERROR_SUCCESS)
        clear_time(last_write_time);
    return registry_record(call);
}

extern "C" LONG WINAPI RegEnumValueA(HKEY hkey, DWORD index, LPSTR name, LPDWORD name_size,
                                     LPDWORD reserved, LPDWORD type, LPBYTE data,
                                     LPDWORD data_size) {
    RegistryCall call{"RegEnumValueA", "", std::to_string(index), 0, 0};
    RegistryKeyLookup lookup;
    // A data buffer without data_size is invalid, while data_size without a buffer asks just for
    // the size.
    call.result = check_entry(
        hkey, KEY_QUERY_VALUE, !reserved && name && name_size && (!data || data_size), index,
        [](const RegistryKeyLookup& key) { return key.key->values.size(); }, call, lookup);
    if (call.result != ERROR_SUCCESS)
        return registry_record(call);
    // check_entry has already compared index with the count of values, so this index is in range.
    const HiveValue& value = lookup.key->values[index];
    // A name buffer that is too small fails the whole call before the type or data are written.
    if ((call.result = store_name(value.name, name, name_size)) != ERROR_SUCCESS)
        return registry_record(call);
    set(type, value.type);
    // Without data_size the call returns only the name and the type.
    if (!data_size)
        return registry_record(call);
    // *data_size receives the byte count before the buffer is checked, so a caller told
    // ERROR_MORE_DATA learns the size to retry with, while its name and type are already written.
    const DWORD available = *data_size;
    *data_size = static_cast<DWORD>(value.data.size());
    if (!data)
        return registry_record(call);
    if (available < value.data.size())
        call.result = ERROR_MORE_DATA;
    else
        std::memcpy(data, value.data.data(), value.data.size());
    return registry_record(call);
}

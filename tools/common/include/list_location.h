// The list file's location as the card keeps it, stored and read back through the control
// device of the Windows driver.
#pragma once

#include <cstdint>
#include <string>

// Tells the card which list a location request is about.
enum ListSelector : uint8_t {
    LIST_SELECTOR_FILES = 0,
    LIST_SELECTOR_REGISTRY = 255,
};

#pragma pack(push, 1)
struct integrity_control_params {
    uint8_t fs_type;
    uint8_t fs_codepage;
    uint8_t fs_serial[8]; // little-endian
    char file_path[1024]; // CP866, '/' between the parts, NUL-terminated, zero behind
};

// The buffer of a location request: the selector, then the record.
struct integrity_control_request {
    uint8_t selector;
    integrity_control_params params;
};
#pragma pack(pop)

static_assert(sizeof(integrity_control_params) == 1034, "the card keeps 1034 bytes");
static_assert(sizeof(integrity_control_request) == 1035, "a location request carries 1035 bytes");

// Stores the location of the named list file in the card; false after a message on standard
// error.
bool device_set_list_location(ListSelector selector, const std::string& name);

// The local path (CP866) of the list file whose location the card holds; false after a message
// on standard error.
bool device_get_list_location(ListSelector selector, std::string& local_path);

// The message for a failed location request, from the last-error value it left.
std::string list_location_error_text(uint32_t last_error, bool storing);

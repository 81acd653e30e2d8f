/*
 * Checks that list_location_error_text turns card status codes into the messages the tools print,
 * once for storing and once for reading. It also checks that the request records the card takes
 * behind a one-byte selector are laid out with no padding.
 */
#include "list_location.h"

#include <gtest/gtest.h>

TEST(ListLocationErrors, CardStatusesBecomeMessages) {
    struct Case {
        uint32_t error;
        const char* storing;
        const char* reading;
    };
    // Known codes give fixed text, and 0xE0002A01 is the one known code whose wording changes with
    // the direction. The last two rows fall back to the generic write or read failure, with the
    // code printed as eight upper-case hex digits.
    const std::vector<Case> cases = {
        {0xE0000001, "Error: wrong device mode.", "Error: wrong device mode."},
        {0xE0000007, "Error: operation not permitted (user is not administrator).",
         "Error: operation not permitted (user is not administrator)."},
        {0xE0002A01, "Error: writing wasn't permitted.", "Error: reading wasn't permitted."},
        {0xE0004B01, "Error: device has not been switched to OS mode.",
         "Error: device has not been switched to OS mode."},
        {0xE0000008, "Error: failed to write data to device (0xE0000008).",
         "Error: failed to read data from device (0xE0000008)."},
        {0xC0000023, "Error: failed to write data to device (0xC0000023).",
         "Error: failed to read data from device (0xC0000023)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list_location_error_text(c.error, true), c.storing);
        EXPECT_EQ(list_location_error_text(c.error, false), c.reading);
    }
}

TEST(ListLocationErrors, RequestLayoutIsTheCardsRecordBehindTheSelector) {
    EXPECT_EQ(offsetof(integrity_control_request, params), 1u);
    EXPECT_EQ(offsetof(integrity_control_params, fs_codepage), 1u);
    // From fs_serial at 2 to file_path at 10 is an 8-byte gap, so the path follows the serial
    // directly with no alignment padding.
    EXPECT_EQ(offsetof(integrity_control_params, fs_serial), 2u);
    EXPECT_EQ(offsetof(integrity_control_params, file_path), 10u);
}

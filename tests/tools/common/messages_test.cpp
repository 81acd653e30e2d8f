/*
 * Checks message_format's printf-style formatting, and that message returns text unchanged when no
 * translation for it is loaded.
 */
#include "messages.h"

#include <gtest/gtest.h>

TEST(Messages, FormatsPrintfStyle) {
    EXPECT_EQ("Error: file C:\\a.txt not found.",
              message_format("Error: file %s not found.", "C:\\a.txt"));
    EXPECT_EQ("Error: failed to read data from device (0xE0004B01).",
              message_format("Error: failed to read data from device (0x%08X).", 0xE0004B01u));
}

TEST(Messages, TextWithoutTranslationStaysAsWritten) {
    EXPECT_EQ("Error: wrong device mode.", message("Error: wrong device mode."));
}

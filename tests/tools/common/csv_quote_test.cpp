/*
 * A table-driven check of csv_quote. Fields holding a semicolon, comma or double quote are wrapped
 * in quotes with inner quotes doubled, while the others, even CR LF, pass through unchanged.
 */
#include "csv_quote.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* field;
    const char* quoted;
};

const Case cases[] = {
    {"a;b", "\"a;b\""},
    {"say \"hi\" now", "\"say \"\"hi\"\" now\""},
    {"a,b", "\"a,b\""},
    {"\"", "\"\"\"\""},
    {"plain text", "plain text"},
    {"", ""},
    {"two\r\nlines", "two\r\nlines"},
};
} // namespace

TEST(CsvQuote, QuotesOnlyFieldsThatNeedIt) {
    for (const Case& c : cases)
        EXPECT_EQ(c.quoted, csv_quote(c.field)) << c.field;
}

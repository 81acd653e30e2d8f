// The message tables: their size, their codes and that every text reached CP866.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cp866_text.h"
#include "log_formatters.h"
#include "log_message_table.h"
#include "record_builder.h"

namespace {

// Copies rows up to, but not including, the end row whose text and formatter are both null.
std::vector<LogMessageEntry> rows_of(const LogMessageEntry* table) {
    std::vector<LogMessageEntry> rows;
    for (; table->text || table->formatter; ++table)
        rows.push_back(*table);
    return rows;
}

// Codes must be unique within a table. Fixed rows need non-empty text that comes back unchanged
// through utf8 and cp866, so the stored bytes must already be CP866. Other rows need a formatter.
void expect_valid_rows(const std::vector<LogMessageEntry>& rows) {
    std::set<LogEventCode> codes;
    for (const LogMessageEntry& row : rows) {
        EXPECT_TRUE(codes.insert(row.code).second) << "code " << row.code << " twice";
        if (row.kind == kFixedMessage) {
            const std::string text = row.text;
            EXPECT_FALSE(text.empty()) << "code " << row.code;
            EXPECT_EQ(cp866(utf8(text)), text) << "code " << row.code;
        } else {
            EXPECT_NE(row.formatter, nullptr) << "code " << row.code;
        }
    }
}

std::string lookup(LogEventCode code, const MainRecord& record, const LogMessageEntry* table,
                   int* result, std::size_t size = 1024) {
    // Prefilled with 0x7F: if the lookup wrote no NUL, those bytes would show up in the result and
    // the comparison would fail.
    std::string buffer(size, '\x7F');
    *result = lookup_log_message(buffer.data(), size, code, record.data(), table);
    return utf8(buffer.c_str());
}

} // namespace

TEST(Cp866Text, ConvertsTheRussianAlphabetAsIconvDoes) {
    const std::string alphabet =
        "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
        " azAZ09.,;:()/-!";
    std::string converted;
    ASSERT_TRUE(utf8_to_cp866(alphabet, converted));
    // The converter and the cp866_text wrapper must both match the cp866 helper for every letter,
    // Ё and ё included, and for the listed ASCII characters.
    EXPECT_EQ(converted, cp866(alphabet));
    EXPECT_EQ(std::string(cp866_text("Ёё Яя").c_str()), cp866("Ёё Яя"));
}

TEST(Cp866Text, RefusesCharactersWithoutACp866Byte) {
    std::string out = "kept";
    EXPECT_FALSE(utf8_to_cp866("€", out));
    EXPECT_FALSE(utf8_to_cp866("\xD0", out)); // cut multi-byte character
    // A refused conversion, whether of an unmapped character or of a cut UTF-8 sequence, leaves
    // the output string as it was.
    EXPECT_EQ(out, "kept");
}

TEST(LogMessageTable, Holds116RowsOf71TextsAnd45Formatters) {
    const LogMessageTable& table = log_message_table();
    EXPECT_TRUE(table.all_texts_converted());
    const auto rows = rows_of(table.rows());
    ASSERT_EQ(rows.size(), 116u);
    EXPECT_EQ(table.size(), 116u);
    std::size_t fixed = 0;
    for (const LogMessageEntry& row : rows)
        fixed += row.kind == kFixedMessage;
    // 71 fixed rows out of 116 leaves 45 formatter rows.
    EXPECT_EQ(fixed, 71u);
    EXPECT_EQ(rows.front().code, 0x0001);
    EXPECT_EQ(rows.back().code, 0x8030);
    // Index 116 is the end row, just past the 116 counted rows.
    const LogMessageEntry end = table.rows()[116];
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.kind, kFixedMessage);
    expect_valid_rows(rows);
}

TEST(SubcodeTables, HoldTheirRowsInEachEventsTable) {
    const std::vector<std::pair<LogEventCode, std::size_t>> expected = {
        {0x001F, 6},  {0x0023, 22}, {0x0024, 12}, {0x0025, 16}, {0x0026, 13}, {0x0027, 15},
        {0x0028, 13}, {0x002E, 13}, {0x002F, 15}, {0x0031, 14}, {0x0032, 13}, {0x0061, 8}};
    std::size_t total = 0;
    for (const auto& [event, count] : expected) {
        const LogMessageEntry* table = subcode_table(event);
        ASSERT_NE(table, nullptr) << event;
        const auto rows = rows_of(table);
        EXPECT_EQ(rows.size(), count) << event;
        for (const LogMessageEntry& row : rows)
            EXPECT_EQ(row.kind, kFixedMessage);
        expect_valid_rows(rows);
        total += rows.size();
    }
    // 6+22+12+16+13+15+13+13+15+14+13+8 makes 160 subcode rows.
    EXPECT_EQ(total, 160u);
    // Code 0x0010 has a fixed text and no subcode table.
    EXPECT_EQ(subcode_table(0x0010), nullptr);
}

TEST(SubcodeTables, KeepTheTextsLetterForLetter) {
    const auto sub001f = rows_of(subcode_table(0x001F));
    // The trailing space is part of the stored text.
    EXPECT_EQ(std::string(sub001f[0].text),
              cp866("Ошибка: предъявленный носитель не является АНП "));
    const auto sub0024 = rows_of(subcode_table(0x0024));
    // Split so that the 'c' before 'тему' stays a Latin letter, which the table must hold as it
    // is.
    const std::string latin_c = "АНП не создан: заданный идентификатор пользователя для сквозного "
                                "входа в си"
                                "c"
                                "тему (login) уже используется";
    EXPECT_EQ(std::string(sub0024[0].text), cp866(latin_c));
    EXPECT_NE(std::string(sub0024[0].text).find(cp866("сиcтему")), std::string::npos);
}

TEST(LookupLogMessage, CopiesAFixedTextWithItsNul) {
    int result = 0;
    EXPECT_EQ(lookup(0x0010, main_record(0x0010), log_message_table().rows(), &result),
              "Успешная аутентификация");
    // 23 text bytes plus the NUL.
    EXPECT_EQ(result, 24);
}

TEST(LookupLogMessage, CutsAFixedTextToTheBuffer) {
    int result = 0;
    const std::string text =
        lookup(0x0010, main_record(0x0010), log_message_table().rows(), &result, 10);
    // A 10-byte buffer keeps nine characters, 'Успешная ' with its space, plus the NUL, and the
    // result is the 10 bytes written.
    EXPECT_EQ(text, "Успешная ");
    EXPECT_EQ(result, 10);
}

TEST(LookupLogMessage, GivesTheUnknownTextForACodeOutsideTheTable) {
    int result = 0;
    EXPECT_EQ(lookup(0x0008, main_record(0x0008), log_message_table().rows(), &result),
              "Неизвестный код сообщения");
    EXPECT_EQ(result, -2);
    // With no table every code is unknown. The 12-byte buffer holds 'Неизвестный' (11 bytes) and
    // the NUL, and the result stays -2 despite the cut.
    EXPECT_EQ(lookup(0x0010, main_record(0x0010), nullptr, &result, 12), "Неизвестный");
    EXPECT_EQ(result, -2);
}

TEST(LookupLogMessage, RefusesAMissingBufferSizeOrRecord) {
    char buffer[8] = "x";
    const MainRecord record = main_record(0x0010);
    const LogMessageEntry* table = log_message_table().rows();
    EXPECT_EQ(lookup_log_message(nullptr, 8, 0x0010, record.data(), table), -1);
    EXPECT_EQ(lookup_log_message(buffer, 0, 0x0010, record.data(), table), -1);
    EXPECT_EQ(lookup_log_message(buffer, 8, 0x0010, nullptr, table), -1);
    // None of the -1 refusals writes to the buffer.
    EXPECT_STREQ(buffer, "x");
}

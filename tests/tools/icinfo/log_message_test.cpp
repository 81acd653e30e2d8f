// A whole log record as the reports show it: prefix, message and line breaks.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "log_message.h"
#include "log_message_table.h"
#include "record_builder.h"

namespace {

// Holds the return value of format_log_message and the buffer up to its first NUL, converted to
// UTF-8 by utf8() so tests can compare against readable strings.
struct Formatted {
    int result;
    std::string text; // UTF-8
};

// Formats into a zero-filled buffer of size bytes. Reading back through c_str() stops at the first
// NUL, so even output with no terminator of its own ends at the zero padding.
Formatted format(LogKind log, const uint8_t* record, std::size_t width, std::size_t size = 1024) {
    std::string buffer(size, '\0');
    const int result = format_log_message(buffer.data(), size, log, record, width);
    return {result, utf8(buffer.c_str())};
}

// Splits on '\n'. getline drops the separators, so a trailing newline adds no empty last line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Counts display columns by re-encoding to CP866, where each character is one byte. The UTF-8 byte
// size would count each Cyrillic letter twice.
std::size_t columns(const std::string& utf8_line) {
    return cp866(utf8_line).size();
}

} // namespace

TEST(FormatLogMessage, PrefixesTheMainLogSession) {
    const MainRecord record = main_record(0x0010, 42);
    const Formatted out = format(LogKind::main, record.data(), kTextWrapWidth);
    EXPECT_EQ(out.text, "[00042]: Успешная аутентификация");
    // 24 is the message alone plus its NUL: 'Успешная аутентификация' is 23 CP866 bytes, and the
    // 9-column prefix '[00042]: ' is not counted.
    EXPECT_EQ(out.result, 24);
}

TEST(FormatLogMessage, PrefixesTheIntegrityLogSession) {
    // Session 65535, the largest 16-bit value, prints as all five digits, and object 17 ends the
    // message.
    const IntegrityRecord record = integrity_record(0x9012, 65535, 17);
    const Formatted out = format(LogKind::integrity, record.data(), kCsvWrapWidth);
    EXPECT_EQ(out.text, "[65535]: Ошибка проверки имитовставки контролируемого файла 17");
}

TEST(FormatLogMessage, WrapsEvent0003AfterASyllable) {
    const MainRecord record = main_record(0x0003, 1);
    const auto text = lines(format(LogKind::main, record.data(), kTextWrapWidth).text);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0], "[00001]: Включен режим замера времени начальной инициализации ПЭВМ и вре-");
    // 73 columns, the last of them the hyphen added at the syllable break.
    EXPECT_EQ(columns(text[0]), 73u);
    EXPECT_EQ(text[1].rfind("мени запуска", 0), 0u);
}

TEST(FormatLogMessage, WrapsEvent0017AtTheSlash) {
    const MainRecord record = main_record(0x0017, 1);
    const auto text = lines(format(LogKind::main, record.data(), kTextWrapWidth).text);
    ASSERT_EQ(text.size(), 2u);
    // Five UTF-8 bytes: two Cyrillic letters of two bytes each, plus the hyphen.
    EXPECT_EQ(text[0].substr(text[0].size() - 5), "ад-");
    EXPECT_EQ(text[1], "министратора");
}

TEST(FormatLogMessage, MovesAWordWithoutAPointToTheNextLine) {
    const MainRecord record = main_record(0x0023, 1, {0x07, 0x00});
    const auto text = lines(format(LogKind::main, record.data(), kTextWrapWidth).text);
    ASSERT_EQ(text.size(), 2u);
    // A trailing space rather than a hyphen shows that the word moved to the next line whole.
    EXPECT_EQ(text[0].back(), ' ');
    EXPECT_EQ(text[1].rfind("создания АНП", 0), 0u);
    for (const std::string& line : text)
        EXPECT_LT(columns(line), 74u);
}

TEST(FormatLogMessage, LeavesAnUnknownCodeUnbroken) {
    const MainRecord record = main_record(0x0008, 3);
    const Formatted out = format(LogKind::main, record.data(), 10);
    // An unknown code yields -2, and its text stays on one line even at a 10-column width.
    EXPECT_EQ(out.result, -2);
    EXPECT_EQ(out.text, "[00003]: Неизвестный код сообщения");
}

TEST(FormatLogMessage, TakesACodeOfTheOtherLogAsUnknown) {
    // 0x9001 is given to the main log and 0x0010 to the integrity log. Each is outside that log's
    // table, so both print the unknown text.
    const MainRecord main = main_record(0x9001, 1);
    EXPECT_EQ(format(LogKind::main, main.data(), kTextWrapWidth).text,
              "[00001]: Неизвестный код сообщения");
    const IntegrityRecord integrity = integrity_record(0x0010, 2, 0);
    const Formatted out = format(LogKind::integrity, integrity.data(), kTextWrapWidth);
    EXPECT_EQ(out.result, -2);
    EXPECT_EQ(out.text, "[00002]: Неизвестный код сообщения");
}

TEST(FormatLogMessage, GivesCsvRowsNoLineBreaks) {
    const MainRecord record = main_record(0x0003, 1);
    const Formatted out = format(LogKind::main, record.data(), kCsvWrapWidth);
    EXPECT_EQ(out.text.find('\n'), std::string::npos);
    // For CSV the result is the whole text minus the 9-byte prefix, plus the NUL, the same rule
    // that gives 24 above.
    EXPECT_EQ(out.result, static_cast<int>(cp866(out.text).size() - 9 + 1));
}

TEST(FormatLogMessage, RefusesAMissingBufferOrRecord) {
    const MainRecord record = main_record(0x0010);
    char buffer[8] = "x";
    EXPECT_EQ(format_log_message(nullptr, 8, LogKind::main, record.data(), 74), -1);
    EXPECT_EQ(format_log_message(buffer, 0, LogKind::main, record.data(), 74), -1);
    EXPECT_EQ(format_log_message(buffer, 8, LogKind::main, nullptr, 74), -1);
    // All three refusals return -1 without writing, so the buffer still holds "x".
    EXPECT_STREQ(buffer, "x");
}

// Every code of the table, and codes it lacks, in buffers of exactly 1 to 40 bytes: the sanitizers
// see any byte written or read outside them.
TEST(FormatLogMessage, StaysInsideSmallBuffersForEveryCode) {
    std::vector<uint16_t> codes = {0x0000, 0x0008, 0x8000, 0xFFFF};
    // The table ends at a row whose text and formatter are both null. That row is not added.
    for (const LogMessageEntry* row = log_message_table().rows(); row->text || row->formatter;
         ++row)
        codes.push_back(row->code);
    for (uint16_t code : codes) {
        for (LogKind log : {LogKind::main, LogKind::integrity}) {
            MainRecord record = main_record(code, 12345, {0x1C, 0x00, 'K', 0, 'K', 1, 0xDA, 0x07});
            if (log == LogKind::integrity)
                record = {0x39, 0x30, uint8_t(code), uint8_t(code >> 8), 0x01, 0x02};
            // Copying just log_record_size bytes into a heap block of exactly that size puts any
            // read past the record outside the allocation.
            const auto exact = std::make_unique<uint8_t[]>(log_record_size(log));
            std::copy_n(record.begin(), log_record_size(log), exact.get());
            for (std::size_t size = 1; size <= 40; ++size) {
                // Width 5 is narrower than the prefix itself.
                for (std::size_t width : {std::size_t{5}, kTextWrapWidth, kCsvWrapWidth}) {
                    const auto buffer = std::make_unique<char[]>(size);
                    const int result =
                        format_log_message(buffer.get(), size, log, exact.get(), width);
                    // Each call either reports an unknown code or returns a count from 1 to the
                    // buffer size, and the NUL must land inside the buffer.
                    EXPECT_TRUE(result == -2 || (result >= 1 && result <= int(size)))
                        << code << " size " << size << " result " << result;
                    EXPECT_LT(strnlen(buffer.get(), size), size) << code << " size " << size;
                }
            }
        }
    }
}

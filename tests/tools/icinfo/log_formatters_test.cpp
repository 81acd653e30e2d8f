// Every formatter with records built for its branches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_message_table.h"
#include "record_builder.h"

namespace {

// name labels failures, record is a whole main-log-sized area, and expected is UTF-8 that is
// converted to CP866 for the length check.
struct Case {
    const char* name;
    uint16_t code;
    MainRecord record;
    std::string expected; // UTF-8
};

// An integrity record at the start of a zero-filled main-log-sized area.
MainRecord integrity_area(uint16_t code, uint16_t object) {
    // Zero-filling makes every byte past the integrity record read as 0 for formatters that look
    // further into the area.
    MainRecord area{};
    const IntegrityRecord record = integrity_record(code, 1, object);
    std::memcpy(area.data(), record.data(), record.size());
    return area;
}

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Filling with 0x7F makes a missing terminator show up as stray characters in c_str, which
        // breaks the comparison.
        std::string buffer(1024, '\x7F');
        const int result = lookup_log_message(buffer.data(), buffer.size(), c.code, c.record.data(),
                                              log_message_table().rows());
        EXPECT_EQ(utf8(buffer.c_str()), c.expected) << c.name;
        // The result is the message's CP866 length plus its terminator; a 40-byte message returns
        // 41.
        EXPECT_EQ(result, static_cast<int>(cp866(c.expected).size() + 1)) << c.name;
    }
}

// Flag fields are expected to read 'K' as yes or allowed and 0 as no; lowercase 'k' and other
// values read differently.
const uint8_t K = 'K';
// The eight bytes are printed in order as two uppercase hex digits each, joined by dots.
const std::string kHex8Number = "01.02.0A.0B.10.20.A0.FF";
const std::initializer_list<uint8_t> kHex8Bytes = {0x01, 0x02, 0x0A, 0x0B, 0x10, 0x20, 0xA0, 0xFF};

} // namespace

TEST(MainLogFormatters, TimingAndNumbers) {
    // Numbers are little-endian: D2 04 is 1234, 39 30 is 12345, and 40 E2 01 00 is 123456, printed
    // as its last five digits 23456. FFFFFFFF is 4294967295, printed as 67295.
    expect_cases({
        {"timing", 0x0004, main_record(0x0004, 0, {0xD2, 0x04, 0xFF, 0xFF}),
         "Завершен замер времени начальной инициализации ПЭВМ и времени запуска основной части "
         "ПО АПМДЗ. Новое значение таймерв (сек.) = инициализация 1234, запуск 65535"},
        {"user record", 0x0050, main_record(0x0050, 0, {0x39, 0x30}),
         "Удалена запись БД пользователей No 12345"},
        {"user record 0", 0x0050, main_record(0x0050), "Удалена запись БД пользователей No 0"},
        {"object timeout modulo", 0x0080, main_record(0x0080, 0, {0x40, 0xE2, 0x01, 0x00}),
         "Ошибка: истекло время, отведенное на подтверждение целостности поставленного на "
         "контроль объекта ОС No 23456"},
        {"checksum largest", 0x0081, main_record(0x0081, 0, {0xFF, 0xFF, 0xFF, 0xFF}),
         "Ошибка проверки контрольной суммы, соответствующей контролируемому объекту ОС No "
         "67295. Целостность объекта ОС нарушена!"},
    });
}

TEST(MainLogFormatters, DatesAndTimes) {
    const std::string card_sync = "Выполнена синхронизация часов РВ АПМДЗ (прежнее значение ";
    const std::string invalid = card_sync + "недействительно) и времени ПЭВМ";
    // Date bytes are minute, hour, day, month and a little-endian year: {5, 9, 3, 7, 0xDA, 0x07}
    // reads 09:05 03/07/2010. Hours 24, minutes 60, day 32, month 13 and years 1899 (0x076B) or
    // 10000 (0x2710) print the invalid text. Day and month 0 with year 1900 (0x076C) still print
    // as a date.
    expect_cases({
        {"mismatch", 0x000B, main_record(0x000B, 0, {5, 9, 3, 7, 0xDA, 0x07}),
         "Ошибка: обнаружено недопустимое расхождение времени ПЭВМ (09:05 03/07/2010) и часов РВ "
         "АПМДЗ"},
        {"pc sync", 0x000C,
         main_record(0x000C, 0, {5, 9, 3, 7, 0xDA, 0x07, 59, 23, 31, 12, 0x0F, 0x27}),
         "Выполнена синхронизация времени ПЭВМ (прежнее значение 23:59 31/12/9999) с часами РВ "
         "АПМДЗ (09:05 03/07/2010)"},
        {"card sync", 0x000D, main_record(0x000D, 0, {5, 9, 3, 7, 0xDA, 0x07}),
         card_sync + "09:05 03/07/2010) и времени ПЭВМ"},
        {"day and month 0 pass", 0x000D, main_record(0x000D, 0, {0, 0, 0, 0, 0x6C, 0x07}),
         card_sync + "00:00 00/00/1900) и времени ПЭВМ"},
        {"hours 24", 0x000D, main_record(0x000D, 0, {5, 24, 3, 7, 0xDA, 0x07}), invalid},
        {"minutes 60", 0x000D, main_record(0x000D, 0, {60, 9, 3, 7, 0xDA, 0x07}), invalid},
        {"day 32", 0x000D, main_record(0x000D, 0, {5, 9, 32, 7, 0xDA, 0x07}), invalid},
        {"month 13", 0x000D, main_record(0x000D, 0, {5, 9, 3, 13, 0xDA, 0x07}), invalid},
        {"year 1899", 0x000D, main_record(0x000D, 0, {5, 9, 3, 7, 0x6B, 0x07}), invalid},
        {"year 10000", 0x000D, main_record(0x000D, 0, {5, 9, 3, 7, 0x10, 0x27}), invalid},
    });
}

TEST(MainLogFormatters, UserRightsAndFlags) {
    const std::string rights = "Успешное изменение полномочий пользователя No ";
    // The first byte is the user number, printed as its last two digits (123 gives 23). For the
    // four flags, 'K' prints yes or allowed, 0 prints no or forbidden, and any other byte,
    // including 1, 2, 7 and 'k', prints Err. For 0x002C, 'K' selects the forced-delete text and
    // 'k' the plain one.
    expect_cases({
        {"mixed flags", 0x002B, main_record(0x002B, 0, {5, K, 0, K, 7}),
         rights + "5: Блокирован - Да; Администратор - Нет; Смена пароля - Разрешена; Скв. вход "
                  "в ОС - Err"},
        {"other flags", 0x002B, main_record(0x002B, 0, {123, 1, K, 0, 0}),
         rights + "23: Блокирован - Err; Администратор - Да; Смена пароля - Запрещена; Скв. "
                  "вход в ОС - Запрещен"},
        {"autologon on", 0x002B, main_record(0x002B, 0, {0, 0, 'k', 2, K}),
         rights + "0: Блокирован - Нет; Администратор - Err; Смена пароля - Err; Скв. вход в ОС "
                  "- Разрешен"},
        {"forced delete", 0x002C, main_record(0x002C, 0, {K}),
         "Выполнено принудительное удаление учетной записи пользователя"},
        {"delete", 0x002C, main_record(0x002C, 0, {'k'}),
         "Выполнено удаление учетной записи пользователя"},
    });
}

TEST(MainLogFormatters, MediumNumbers) {
    // All six codes print the same eight data bytes in the dotted hex form of kHex8Number.
    expect_cases({
        {"password", 0x002D, main_record(0x002D, 0, kHex8Bytes),
         "Выполнена смена пароля аутентификации. Смену выполнил владелец АНП No " + kHex8Number},
        {"uip", 0x0030, main_record(0x0030, 0, kHex8Bytes),
         "Выполнена смена УИП. Смену выполнил владелец АНП No " + kHex8Number},
        {"format", 0x0041, main_record(0x0041, 0, kHex8Bytes),
         "Успешное форматирование НДК No " + kHex8Number},
        {"write", 0x0043, main_record(0x0043, 0, kHex8Bytes),
         "Успешная запись НДК No " + kHex8Number},
        {"read", 0x0045, main_record(0x0045, 0, kHex8Bytes),
         "Успешное чтение НДК No " + kHex8Number},
        {"write error", 0x0064, main_record(0x0064, 0, kHex8Bytes),
         "Ошибка записи данных на носитель No " + kHex8Number},
    });
}

TEST(MainLogFormatters, CardModes) {
    const std::string mode =
        "Ошибка: изменен режим функционирования платы АПМДЗ. Установлен режим ";
    // The mode byte is matched case-sensitively: 'K', 'a' and '*' name modes, while 'A', unlike
    // 'a', falls to the unknown-mode text.
    expect_cases({
        {"abi", 0x0072, main_record(0x0072, 0, {'K'}), mode + "АРМ АБИ."},
        {"standalone", 0x0072, main_record(0x0072, 0, {'a'}), mode + "Автономного АРМ."},
        {"dl", 0x0072, main_record(0x0072, 0, {'*'}), mode + "АРМ ДЛ."},
        {"other", 0x0072, main_record(0x0072, 0, {'A'}), mode + "Неизвестный режим."},
    });
}

TEST(MainLogFormatters, SubcodesOfTheirEvent) {
    // The subcode is a little-endian 16-bit value: {0x20, 0x00} and {0x20, 0x03} both give the
    // same text for 0x0023. A record without data selects the subcode-0 row, and the trailing
    // blank of 0x001F's text is part of the message.
    expect_cases({
        {"trailing blank", 0x001F, main_record(0x001F, 0, {0x1C, 0x00}),
         "Ошибка: предъявленный носитель не является АНП "},
        {"subcode 0 row", 0x0061, main_record(0x0061),
         "Запрещена запись в устройство хранения АПМДЗ"},
        {"allowed", 0x0061, main_record(0x0061, 0, {0x2A, 0x4B}), "Разрешено чтение ЖРС"},
        {"0x0020", 0x0023, main_record(0x0023, 0, {0x20, 0x00}),
         "АНП не создан: принято недостаточно данных"},
        {"0x0320", 0x0023, main_record(0x0023, 0, {0x20, 0x03}),
         "АНП не создан: принято недостаточно данных"},
        {"last of 0x0032", 0x0032, main_record(0x0032, 0, {0x10, 0x00}),
         "УИП не изменен: неверные показания RTC"},
    });
}

TEST(MainLogFormatters, UnknownSubcodeGivesTheUnknownText) {
    const MainRecord record = main_record(0x001F, 0, {0x12, 0x01});
    char buffer[64];
    // A subcode with no row makes the lookup return -2 and write the unknown-message text instead.
    EXPECT_EQ(lookup_log_message(buffer, sizeof buffer, 0x001F, record.data(),
                                 log_message_table().rows()),
              -2);
    EXPECT_EQ(utf8(buffer), "Неизвестный код сообщения");
}

TEST(IntegrityLogFormatters, ObjectNumbers) {
    // For 0x9005, the object's high byte is the disk and its low byte plus one is the partition:
    // 0x0201 gives disk 2, partition 2, and 0x00FF gives partition 256. For 0x9013, 0xFFFE and
    // 0xFFFF name the two lists, while 0xFFFD is printed as file 65533.
    expect_cases({
        {"boot sector", 0x9005, integrity_area(0x9005, 0x0201),
         "Ошибка проверки имитовставки загрузочного сектора ЖМД 2, раздел 2"},
        {"boot sector high disk", 0x9005, integrity_area(0x9005, 0xFF00),
         "Ошибка проверки имитовставки загрузочного сектора ЖМД 255, раздел 1"},
        {"boot sector last partition", 0x9005, integrity_area(0x9005, 0x00FF),
         "Ошибка проверки имитовставки загрузочного сектора ЖМД 0, раздел 256"},
        {"file imito 0", 0x9012, integrity_area(0x9012, 0),
         "Ошибка проверки имитовставки контролируемого файла 0"},
        {"chain", 0x9001, integrity_area(0x9001, 65535),
         "Ошибка проверки имитовставки цепочки загрузочных записей (MBR, EBR) ЖМД 65535"},
        {"memory area", 0x9022, integrity_area(0x9022, 7),
         "Ошибка проверки имитовставки области ОП ПЭВМ 7"},
        {"registry list", 0x9013, integrity_area(0x9013, 0xFFFE),
         "Ошибка проверки журнала ФС при контроле целостности списка контролируемых записей "
         "реестра"},
        {"file list", 0x9013, integrity_area(0x9013, 0xFFFF),
         "Ошибка проверки журнала ФС при контроле целостности списка контролируемых файлов"},
        {"file", 0x9013, integrity_area(0x9013, 0xFFFD),
         "Ошибка проверки журнала ФС при контроле целостности файла 65533"},
    });
}

TEST(Formatters, RefuseAMissingBufferOrRecord) {
    const LogMessageEntry* table = log_message_table().rows();
    const MainRecord record = main_record(0x0004);
    char buffer[16];
    // The table ends at the first row with neither text nor formatter, and only rows of
    // kFormattedMessage kind have a formatter to call.
    for (const LogMessageEntry* row = table; row->text || row->formatter; ++row) {
        if (row->kind != kFormattedMessage)
            continue;
        // Each formatter is expected to return -1 for a null buffer, a zero size or a null record.
        EXPECT_EQ(row->formatter(nullptr, 16, record.data()), -1) << row->code;
        EXPECT_EQ(row->formatter(buffer, 0, record.data()), -1) << row->code;
        EXPECT_EQ(row->formatter(buffer, 16, nullptr), -1) << row->code;
    }
}

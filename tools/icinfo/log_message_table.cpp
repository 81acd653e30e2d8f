// The Russian messages of the log event codes: main-log events 0x0001 to 0x0091, integrity-log
// events with bit 15 set (0x80xx a finished check or computation, 0x90xx an error a check found).
#include "log_message_table.h"

#include <vector>

#include "cp866_text.h"
#include "log_formatters.h"

namespace {

// clang-format off
constexpr auto kPasswordChangedBy = cp866_text("Выполнена смена пароля аутентификации. Смену выполнил владелец АНП No ");
// Prefix of 0x0030, built like kPasswordChangedBy for 0x002D: format_medium_event appends the 8
// parameter bytes as HEX8 after it.
constexpr auto kUipChangedBy = cp866_text("Выполнена смена УИП. Смену выполнил владелец АНП No ");
// Successful format, write and read prefixes for 0x0041, 0x0043 and 0x0045; the failures 0x0040,
// 0x0042 and 0x0044 are fixed rows that print no number.
constexpr auto kMediumFormatted = cp866_text("Успешное форматирование НДК No ");
// Converted while compiling, like every constant here, so a character with no CP866 byte stops the
// build instead of failing at run time.
constexpr auto kMediumWritten = cp866_text("Успешная запись НДК No ");
// Like the other prefixes it ends in a space, which is what separates the text from the value
// appended after it.
constexpr auto kMediumRead = cp866_text("Успешное чтение НДК No ");
// Used by main-log event 0x0064; the number comes from the same 8 parameter bytes as for the other
// medium events.
constexpr auto kMediumWriteError = cp866_text("Ошибка записи данных на носитель No ");
// The integrity prefixes from here on go through format_object_event, which appends the record's
// 16-bit object number; this one is for 0x9001.
constexpr auto kBootRecordChainError = cp866_text("Ошибка проверки имитовставки цепочки загрузочных записей (MBR, EBR) ЖМД ");
// Disk-label error, 0x9003; the boot-sector error 0x9005 uses format_boot_sector_error instead,
// which splits the object number into disk and partition.
constexpr auto kDiskLabelError = cp866_text("Ошибка проверки имитовставки метки ЖМД ");
// File events 0x900E to 0x9012 print the file's object number; the file-journal error 0x9013 is
// not among them and goes to format_journal_error, which gives the two list markers their own
// texts.
constexpr auto kFileCopiesDiffer = cp866_text("Найдены различающиеся копии файла ");
constexpr auto kFileVolumeMissing = cp866_text("Не найден том, содержащий файл ");
constexpr auto kFileVolumeFsError = cp866_text("Ошибка ФС тома, содержащего файл ");
constexpr auto kFileReadError = cp866_text("Ошибка чтения контролируемого файла ");
constexpr auto kFileImitoError = cp866_text("Ошибка проверки имитовставки контролируемого файла ");
// Registry events 0x901B to 0x9021 mirror the file group, but here the journal error is an
// ordinary object event with no list-marker cases.
constexpr auto kRegistryCopiesDiffer = cp866_text("Найдены различающиеся копии записи реестра ");
constexpr auto kRegistryVolumeMissing = cp866_text("Не найден том, содержащий запись реестра ");
constexpr auto kRegistryVolumeFsError = cp866_text("Ошибка ФС тома, содержащего запись реестра ");
// Only the registry group has a hive-file error, 0x901E.
constexpr auto kRegistryHiveError = cp866_text("Ошибка файла реестра, содержащего запись реестра ");
constexpr auto kRegistryReadError = cp866_text("Ошибка чтения контролируемой записи реестра ");
constexpr auto kRegistryImitoError = cp866_text("Ошибка проверки имитовставки контролируемой записи реестра ");
// Prints the object number as it is, even 0xFFFE or 0xFFFF, because row 0x9021 does not go through
// format_journal_error.
constexpr auto kRegistryJournalError = cp866_text("Ошибка проверки журнала ФС при контроле целостности записи реестра ");
// Memory-area event 0x9022, the last object event; the CMOS rows after it are fixed texts.
constexpr auto kMemoryAreaImitoError = cp866_text("Ошибка проверки имитовставки области ОП ПЭВМ ");

// Fixed texts stay in UTF-8 here and are converted once when LogMessageTable is built; formatter
// rows carry nullptr text. Main-log codes come first in ascending order with gaps, then the
// integrity codes with 0x90xx and 0x80xx interleaved; the lookup is a linear first-match scan, so
// order only matters if a code repeats. No end row is written here, the constructor appends it.
// 0x0090 and 0x0091 have bit 15 clear and so count as main-log codes.
const std::vector<LogMessageSource> kLogMessages = {
{0x0001, "АПМДЗ переведен в рабочий режим", nullptr},
    {0x0002, "АПМДЗ переведен в режим инсталляции", nullptr},
    {0x0003, "Включен режим замера времени начальной инициализации ПЭВМ и времени запуска основной части ПО АПМДЗ", nullptr},
    {0x0004, nullptr, format_timing_finished},
    {0x0005, "Ошибка: истекло время ожидания получения управления расширением BIOS. ПЭВМ заблокирована", nullptr},
    {0x0006, "Ошибка: истекло время, отведенное на выполнение аутентификации. ПЭВМ заблокирована", nullptr},
    {0x0007, "Ошибка: истекло время ожидания получения управления ПО АПМДЗ. ПЭВМ заблокирована", nullptr},
    {0x000A, "Ошибка: неверные показания часов РВ АПМДЗ", nullptr},
    {0x000B, nullptr, format_clock_mismatch},
    {0x000C, nullptr, format_pc_clock_synced},
    {0x000D, nullptr, format_card_clock_synced},
    {0x0010, "Успешная аутентификация", nullptr},
    {0x0011, "Ошибка: попытка аутентификации рядового пользователя - только администратор может выполнить аутентификацию", nullptr},
    {0x0012, "Ошибка: идентификатор пользователя в ОС (login) изменился с момента предыдущей аутентификации", nullptr},
    {0x0013, "Ошибка: предъявленный АНП не был предварительно зарегистрирован в АПМДЗ", nullptr},
    {0x0014, "Ошибка: предъявленный АНП был заменен другим в процессе выполнения аутентификации", nullptr},
    {0x0015, "Ошибка: обнаружен аппаратный сбой платы АПМДЗ в процессе выполнения аутентификации", nullptr},
    {0x0016, "Ошибка: превышен лимит неуспешных попыток входа", nullptr},
    {0x0017, "Ошибка: попытка аутентификации заблокированного пользователя/администратора", nullptr},
    {0x0018, "Ошибка: попытка аутентификации пользователя/администратора, заблокированного на АНП", nullptr},
    {0x0019, "Ошибка: неверный пароль аутентификации", nullptr},
    {0x001A, "Ошибка: тип предъявленного АНП не совпадает с типом АНП в учетных данных АПМДЗ", nullptr},
    {0x001B, "Ошибка: превышено число успешных попыток входа до смены пароля", nullptr},
    {0x001C, "Ошибка: истек срок действия пароля аутентификации", nullptr},
    {0x001D, "Ошибка: истек срок действия УИП", nullptr},
    {0x001E, "Ошибка: истек срок действия главного ключа платы АПМДЗ", nullptr},
    {0x001F, nullptr, format_event_subcode<0x001F>},
    {0x0020, "Создан АНП администратора", nullptr},
    {0x0021, "АНП администратора зарегистрирован в АПМДЗ", nullptr},
    {0x0022, "АНП администратора был создан и зарегистрирован в АПМДЗ", nullptr},
    {0x0023, nullptr, format_event_subcode<0x0023>},
    {0x0024, nullptr, format_event_subcode<0x0024>},
    {0x0025, nullptr, format_event_subcode<0x0025>},
    {0x0026, nullptr, format_event_subcode<0x0026>},
    {0x0027, nullptr, format_event_subcode<0x0027>},
    {0x0028, nullptr, format_event_subcode<0x0028>},
    {0x0029, "Создан АНП пользователя", nullptr},
    {0x002A, "АНП пользователя зарегистрирован в АПМДЗ", nullptr},
    {0x002B, nullptr, format_user_rights_changed},
    {0x002C, nullptr, format_user_deleted},
    {0x002D, nullptr, format_medium_event<kPasswordChangedBy>},
    {0x002E, nullptr, format_event_subcode<0x002E>},
    {0x002F, nullptr, format_event_subcode<0x002F>},
    {0x0030, nullptr, format_medium_event<kUipChangedBy>},
    {0x0031, nullptr, format_event_subcode<0x0031>},
    {0x0032, nullptr, format_event_subcode<0x0032>},
    {0x0040, "Ошибка: сбой форматирования НДК", nullptr},
    {0x0041, nullptr, format_medium_event<kMediumFormatted>},
    {0x0042, "Ошибка: сбой записи НДК", nullptr},
    {0x0043, nullptr, format_medium_event<kMediumWritten>},
    {0x0044, "Ошибка: сбой чтения НДК", nullptr},
    {0x0045, nullptr, format_medium_event<kMediumRead>},
    {0x0048, "Ошибка: сбой изменения параметров АНП", nullptr},
    {0x0049, "Успешное изменение параметров АНП", nullptr},
    {0x004A, "Ошибка: сбой отмены регистрации АНП", nullptr},
    {0x004B, "Успешная отмена регистрации АНП", nullptr},
    {0x0050, nullptr, format_user_record_deleted},
    {0x0051, "Выполнена очистка БД пользователей", nullptr},
    {0x0060, "Выполнен переход в режим загрузки ОС с полномочиями администратора", nullptr},
    {0x0061, nullptr, format_event_subcode<0x0061>},
    {0x0062, "В процессе выполнения КЦ обнаружены ошибки", nullptr},
    {0x0063, "Ошибка: попытка загрузки со сменного носителя информации", nullptr},
    {0x0064, nullptr, format_medium_event<kMediumWriteError>},
    {0x0070, "Обнаружена ошибка командного тракта платы АПМДЗ", nullptr},
    {0x0071, "Сброс командного тракта платы АПМДЗ", nullptr},
    {0x0072, nullptr, format_card_mode_changed},
    {0x0073, "Выполнена смена главного ключа", nullptr},
    {0x0080, nullptr, format_object_timeout},
    {0x0081, nullptr, format_checksum_error},
    {0x0082, "Работа подсистемы контроля целостности объектов ОС приостановлена", nullptr},
    {0x0083, "Работа подсистемы контроля целостности объектов ОС возобновлена", nullptr},
    {0x0084, "Зафиксирована DoS (Denial of Service) атака на АПМДЗ со стороны ПО ПЭВМ", nullptr},
    {0x0090, "Ошибка теста ФДСЧ в ходе выполнения периодического самотестирования АПМДЗ", nullptr},
    {0x0091, "Ошибка теста шифратора в ходе выполнения периодического самотестирования АПМДЗ", nullptr},
    {0x9001, nullptr, format_object_event<kBootRecordChainError>},
    {0x8002, "Завершена проверка имитовставок цепочек загрузочных записей (MBR, EBR) ЖМД", nullptr},
    {0x9003, nullptr, format_object_event<kDiskLabelError>},
    {0x8004, "Завершена проверка имитовставок меток ЖМД", nullptr},
    {0x9005, nullptr, format_boot_sector_error},
    {0x8006, "Завершена проверка имитовставок загрузочных секторов томов ЖМД", nullptr},
    {0x9007, "Превышено допустимое число зеркалированных томов со списком контролируемых файлов", nullptr},
    {0x9008, "Не найден том, содержащий файл со списком контролируемых файлов", nullptr},
    {0x9009, "Ошибка ФС тома со списком контролируемых файлов", nullptr},
    {0x900A, "Не найден файл со списком контролируемых файлов", nullptr},
    {0x900B, "Ошибка проверки имитовставки файла со списком контролируемых файлов", nullptr},
    {0x800C, "Завершена проверка имитовставок контролируемых файлов", nullptr},
    {0x900D, "Ошибка чтения файла со списком контролируемых файлов", nullptr},
    {0x900E, nullptr, format_object_event<kFileCopiesDiffer>},
    {0x900F, nullptr, format_object_event<kFileVolumeMissing>},
    {0x9010, nullptr, format_object_event<kFileVolumeFsError>},
    {0x9011, nullptr, format_object_event<kFileReadError>},
    {0x9012, nullptr, format_object_event<kFileImitoError>},
    {0x9013, nullptr, format_journal_error},
    {0x9014, "Превышено допустимое число зеркалированных томов со списком записей реестра", nullptr},
    {0x9015, "Не найден том, содержащий файл со списком контролируемых записей реестра", nullptr},
    {0x9016, "Ошибка ФС тома со списком контролируемых записей реестра", nullptr},
    {0x9017, "Не найден файл со списком контролируемых записей реестра", nullptr},
    {0x9018, "Ошибка проверки имитовставки файла со списком контролируемых записей реестра", nullptr},
    {0x8019, "Завершена проверка имитовставок контролируемых записей реестра", nullptr},
    {0x901A, "Ошибка чтения файла со списком контролируемых записей реестра", nullptr},
    {0x901B, nullptr, format_object_event<kRegistryCopiesDiffer>},
    {0x901C, nullptr, format_object_event<kRegistryVolumeMissing>},
    {0x901D, nullptr, format_object_event<kRegistryVolumeFsError>},
    {0x901E, nullptr, format_object_event<kRegistryHiveError>},
    {0x901F, nullptr, format_object_event<kRegistryReadError>},
    {0x9020, nullptr, format_object_event<kRegistryImitoError>},
    {0x9021, nullptr, format_object_event<kRegistryJournalError>},
    {0x9022, nullptr, format_object_event<kMemoryAreaImitoError>},
    {0x8023, "Завершена проверка имитовставок контролируемых областей ОП ПЭВМ", nullptr},
    {0x9024, "Ошибка проверки имитовставки областей CMOS BIOS", nullptr},
    {0x8025, "Завершена проверка имитовставки областей CMOS BIOS", nullptr},
    {0x8026, "Завершено формирование имитовставок контролируемых областей ОП ПЭВМ", nullptr},
    {0x8027, "Завершено формирование имитовставок контролируемых областей CMOS BIOS", nullptr},
    {0x8028, "Завершено формирование имитовставок загрузочных записей (MBR, EBR) и загрузочных секторов ЖМД", nullptr},
    {0x8029, "Завершено формирование имитовставок контролируемых файлов", nullptr},
    {0x8030, "Завершено формирование имитовставок контролируемых записей реестра", nullptr},
};
// clang-format on

} // namespace

// A function-local static, built on the first call, initialised only once even under concurrent
// calls, and kept for the program's life. format_log_message passes these rows only when a code's
// bit 15 matches its log, so code 0x9005 in a main-log record gets the unknown-code text and -2.
const LogMessageTable& log_message_table() {
    // Returned by reference because the table cannot be copied: its rows point into its own texts.
    static const LogMessageTable table(kLogMessages);
    return table;
}

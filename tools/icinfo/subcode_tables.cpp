// The subcode tables of the main-log events that report a failed or a changed operation: the
// subcode is the card's status word of the operation (for 0x0061, the access setting: resource in
// the low byte, 'K' for allowed or 0 for forbidden in the high byte).
#include <map>
#include <utility>
#include <vector>

#include "card_records.h"
#include "log_formatters.h"
#include "tvrl_status.h"

namespace {

// clang-format off
const std::vector<LogMessageSource> kSubcodes001F = {
    {LPC_STATUS_NOT_AUM, "Ошибка: предъявленный носитель не является АНП ", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "Ошибка: обнаружено короткое замыкание в считывателе", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "Ошибка: неверный тип носителя, предъявленного для аутентификации", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "Ошибка: неверное значение контрольной суммы серийного номера предъявленного носителя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "Ошибка: нет связи со считывателем АНП", nullptr},
    {LPC_STATUS_MEDIUM_IS_CDM, "Ошибка: подключенный носитель является НДК", nullptr},
};

// Subcodes of event 0x0023, which kSubcodeSources pairs with this table. Every text starts with
// "АНП не создан:" and the cause follows. LPC_STATUS_RX_SHORT and LPC_STATUS_RX_UNDERRUN carry the
// same text, so those two statuses print alike.
const std::vector<LogMessageSource> kSubcodes0023 = {
    {LPC_STATUS_WRONG_MODE, "АНП не создан: в текущем режиме невозможно выполнение операции создания АНП", nullptr},
    {LPC_STATUS_NOT_ADMIN, "АНП не создан: пользователь, инициировавший выполнение операции создания АНП, не является администратором", nullptr},
    {LPC_STATUS_RTC_ERROR, "АНП не создан: неверные показания RTC", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "АНП не создан: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "АНП не создан: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "АНП не создан: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "АНП не создан: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "АНП не создан: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_NO_MEMORY, "АНП не создан: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "АНП не создан: сбой чтения/записи АНП администратора", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "АНП не создан: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_MEDIUM_IS_CDM, "АНП не создан: подключен действующий НДК", nullptr},
    {LPC_STATUS_AUM_OF_CURRENT_USER, "АНП не создан: подключен АНП аутентифицированного администратора", nullptr},
    {LPC_STATUS_NOT_AUM, "АНП не создан: подключен зарегистрированный АНП", nullptr},
    {LPC_STATUS_AUM_NOT_REGISTERED, "АНП не создан: подключен действующий АНП", nullptr},
    {LPC_STATUS_AUM_IN_DEVICE, "АНП не создан: АНП зарегистрирован в плате АПМДЗ", nullptr},
    {LPC_STATUS_AUM_IN_USER_DB, "АНП не создан: АНП зарегистрирован в БД пользователей", nullptr},
    {LPC_STATUS_RX_SHORT, "АНП не создан: принято недостаточно данных", nullptr},
    {LPC_STATUS_RX_TIMEOUT, "АНП не создан: истекло время ожидания данных", nullptr},
    {LPC_STATUS_RX_OVERRUN, "АНП не создан: переполнение при приеме данных", nullptr},
    {LPC_STATUS_RX_UNDERRUN, "АНП не создан: принято недостаточно данных", nullptr},
    {LPC_STATUS_RX_ERROR, "АНП не создан: ошибка передачи данных", nullptr},
};

// Event 0x0024 shares the prefix of 0x0023 but has its own rows. LPC_STATUS_0009,
// LPC_STATUS_AUM_REPLACED and LPC_STATUS_NO_SPACE appear here and not in 0x0023, and the mode,
// rights and receive-error rows of 0x0023 are absent.
const std::vector<LogMessageSource> kSubcodes0024 = {
    {LPC_STATUS_0009, "АНП не создан: заданный идентификатор пользователя для сквозного входа в сиcтему (login) уже используется", nullptr},
    {LPC_STATUS_NO_MEMORY, "АНП не создан: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "АНП не создан: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "АНП не создан: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "АНП не создан: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "АНП не создан: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "АНП не создан: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "АНП не создан: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "АНП не создан: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_AUM_REPLACED, "АНП не создан: АНП был заменен в ходе выполнения запрошенной операции", nullptr},
    {LPC_STATUS_RTC_ERROR, "АНП не создан: неверные показания RTC", nullptr},
    {LPC_STATUS_NO_SPACE, "АНП не создан: отсутствует свободное место в БД пользователей", nullptr},
};

// Event 0x0025, where every text starts with "АНП не зарегистрирован:". A status's text depends on
// the event: LPC_STATUS_NOT_AUM reads differently here than in 0x0023, which is why each event has
// its own table.
const std::vector<LogMessageSource> kSubcodes0025 = {
    {LPC_STATUS_WRONG_MODE, "АНП не зарегистрирован: в текущем режиме невозможно выполнение операции регистрации АНП", nullptr},
    {LPC_STATUS_NOT_ADMIN, "АНП не зарегистрирован: пользователь, инициировавший выполнение операции регистрации АНП, не является администратором", nullptr},
    {LPC_STATUS_RTC_ERROR, "АНП не зарегистрирован: неверные показания RTC", nullptr},
    {LPC_STATUS_NO_MEMORY, "АНП не зарегистрирован: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_AUM_NOT_REGISTERED, "АНП не зарегистрирован: подключен неинициализированный носитель", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "АНП не зарегистрирован: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "АНП не зарегистрирован: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "АНП не зарегистрирован: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "АНП не зарегистрирован: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "АНП не зарегистрирован: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "АНП не зарегистрирован: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "АНП не зарегистрирован: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_MEDIUM_IS_CDM, "АНП не зарегистрирован: подключен действующий НДК", nullptr},
    {LPC_STATUS_AUM_OF_CURRENT_USER, "АНП не зарегистрирован: подключен АНП аутентифицированного админинистратора", nullptr},
    {LPC_STATUS_NOT_AUM, "АНП не зарегистрирован: подключен ранее зарегистрированный АНП", nullptr},
    {LPC_STATUS_4B15, "АНП не зарегистрирован: подключенный АНП не содержит сигнатуру АНП администратора (регистрация на АРМ АБИ)", nullptr},
};

// Event 0x0026 shares the prefix of 0x0025. LPC_STATUS_AUM_REPLACED, LPC_STATUS_WRONG_PASSWORD,
// LPC_STATUS_NO_SPACE and LPC_STATUS_NO_DEVICE_AUM_SLOT are added, and the LPC_STATUS_4B15 row has
// the same text as in 0x0025.
const std::vector<LogMessageSource> kSubcodes0026 = {
    {LPC_STATUS_AUM_NOT_CONNECTED, "АНП не зарегистрирован: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "АНП не зарегистрирован: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "АНП не зарегистрирован: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "АНП не зарегистрирован: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "АНП не зарегистрирован: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_NO_MEMORY, "АНП не зарегистрирован: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "АНП не зарегистрирован: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "АНП не зарегистрирован: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_AUM_REPLACED, "АНП не зарегистрирован: АНП был заменен в ходе выполнения запрошенной операции", nullptr},
    {LPC_STATUS_WRONG_PASSWORD, "АНП не зарегистрирован: неверный пароль аутентификации", nullptr},
    {LPC_STATUS_4B15, "АНП не зарегистрирован: подключенный АНП не содержит сигнатуру АНП администратора (регистрация на АРМ АБИ)", nullptr},
    {LPC_STATUS_NO_SPACE, "АНП не зарегистрирован: нет свободной ячейки для регистрации АРМ на АНП", nullptr},
    {LPC_STATUS_NO_DEVICE_AUM_SLOT, "АНП не зарегистрирован: в АПМДЗ нет свободной записи для регистрации АНП", nullptr},
};

// Event 0x0027, where every text starts with "АНП не создан/не зарегистрирован:". As in 0x0023,
// the five receive errors close the table and LPC_STATUS_RX_SHORT shares its text with
// LPC_STATUS_RX_UNDERRUN.
const std::vector<LogMessageSource> kSubcodes0027 = {
    {LPC_STATUS_WRONG_MODE, "АНП не создан/не зарегистрирован: в текущем режиме невозможно выполнение операции создания и регистрации АНП", nullptr},
    {LPC_STATUS_RTC_ERROR, "АНП не создан/не зарегистрирован: неверные показания RTC", nullptr},
    {LPC_STATUS_NO_MEMORY, "АНП не создан/не зарегистрирован: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "АНП не создан/не зарегистрирован: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "АНП не создан/не зарегистрирован: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "АНП не создан/не зарегистрирован: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "АНП не создан/не зарегистрирован: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "АНП не создан/не зарегистрирован: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "АНП не создан/не зарегистрирован: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "АНП не создан/не зарегистрирован: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_RX_SHORT, "АНП не создан/не зарегистрирован: принято недостаточно данных", nullptr},
    {LPC_STATUS_RX_TIMEOUT, "АНП не создан/не зарегистрирован: истекло время ожидания данных", nullptr},
    {LPC_STATUS_RX_OVERRUN, "АНП не создан/не зарегистрирован: переполнение при приеме данных", nullptr},
    {LPC_STATUS_RX_UNDERRUN, "АНП не создан/не зарегистрирован: принято недостаточно данных", nullptr},
    {LPC_STATUS_RX_ERROR, "АНП не создан/не зарегистрирован: ошибка передачи данных", nullptr},
};

// Event 0x0028 shares the prefix of 0x0027. LPC_STATUS_NO_WORKSTATION_DB_SLOT appears in no table
// but this one, and LPC_STATUS_NO_SPACE reads differently here than in 0x0024.
const std::vector<LogMessageSource> kSubcodes0028 = {
    {LPC_STATUS_AUM_NOT_CONNECTED, "АНП не создан/не зарегистрирован: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "АНП не создан/не зарегистрирован: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "АНП не создан/не зарегистрирован: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "АНП не создан/не зарегистрирован: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "АНП не создан/не зарегистрирован: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_NO_MEMORY, "АНП не создан/не зарегистрирован: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "АНП не создан/не зарегистрирован: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "АНП не создан/не зарегистрирован: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_AUM_REPLACED, "АНП не создан/не зарегистрирован: АНП был заменен в ходе выполнения запрошенной операции", nullptr},
    {LPC_STATUS_RTC_ERROR, "АНП не создан/не зарегистрирован: неверные показания RTC", nullptr},
    {LPC_STATUS_NO_WORKSTATION_DB_SLOT, "АНП не создан/не зарегистрирован: в БД АРМ АБИ нет свободной записи для регистрации АНП", nullptr},
    {LPC_STATUS_NO_SPACE, "АНП не создан/не зарегистрирован: нет свободной ячейки для регистрации АРМ на АНП", nullptr},
    {LPC_STATUS_NO_DEVICE_AUM_SLOT, "АНП не создан/не зарегистрирован: в АПМДЗ нет свободной записи для регистрации АНП", nullptr},
};

// Event 0x002E, where every text starts with "Пароль не изменен:". The rows cover the same medium
// and reader statuses as the other tables, each with the password prefix.
const std::vector<LogMessageSource> kSubcodes002E = {
    {LPC_STATUS_WRONG_MODE, "Пароль не изменен: в текущем режиме невозможно выполнение операции смены пароля АНП", nullptr},
    {LPC_STATUS_RTC_ERROR, "Пароль не изменен: неверные показания RTC", nullptr},
    {LPC_STATUS_NO_MEMORY, "Пароль не изменен: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_NOT_AUM, "Пароль не изменен: подключен неинициализированный носитель", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "Пароль не изменен: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "Пароль не изменен: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "Пароль не изменен: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "Пароль не изменен: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "Пароль не изменен: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "Пароль не изменен: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "Пароль не изменен: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_MEDIUM_IS_CDM, "Пароль не изменен: подключен действующий НДК", nullptr},
    {LPC_STATUS_AUM_NOT_REGISTERED, "Пароль не изменен: подключен незарегистрированный АНП", nullptr},
};

// Event 0x002F shares the prefix of 0x002E. LPC_STATUS_4B15 has a text here unlike its text in
// 0x0025 and 0x0026, and LPC_STATUS_NOT_PERMITTED and LPC_STATUS_NOT_OS_MODE appear only in this
// table.
const std::vector<LogMessageSource> kSubcodes002F = {
    {LPC_STATUS_NOT_PERMITTED, "Пароль не изменен: запрещена смена пароля аутентификации на АРМ ДЛ", nullptr},
    {LPC_STATUS_4B15, "Пароль не изменен: пользователь не может изменять пароль другого пользователя", nullptr},
    {LPC_STATUS_NOT_OS_MODE, "Пароль не изменен: пользователю запрещена смена пароля аутентификации", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "Пароль не изменен: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "Пароль не изменен: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "Пароль не изменен: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "Пароль не изменен: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "Пароль не изменен: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_NO_MEMORY, "Пароль не изменен: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "Пароль не изменен: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "Пароль не изменен: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_AUM_REPLACED, "Пароль не изменен: АНП был заменен в ходе выполнения запрошенной операции", nullptr},
    {LPC_STATUS_0014, "Пароль не изменен: нет данных о регистрации АРМ на АНП", nullptr},
    {LPC_STATUS_WRONG_PASSWORD, "Пароль не изменен: неверный пароль аутентификации", nullptr},
    {LPC_STATUS_RTC_ERROR, "Пароль не изменен: неверные показания RTC", nullptr},
};

// Event 0x0031, where every text starts with "УИП не изменен:". LPC_STATUS_NOT_AUM and
// LPC_STATUS_AUM_NOT_REGISTERED carry the same text here, so those two statuses print alike for
// this event.
const std::vector<LogMessageSource> kSubcodes0031 = {
    {LPC_STATUS_WRONG_MODE, "УИП не изменен: в текущем режиме невозможно выполнение операции смены УИП", nullptr},
    {LPC_STATUS_NOT_ADMIN, "УИП не изменен: пользователь, инициировавший выполнение операции сменя УИП, не является администратором", nullptr},
    {LPC_STATUS_RTC_ERROR, "УИП не изменен: неверные показания RTC", nullptr},
    {LPC_STATUS_NO_MEMORY, "УИП не изменен: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_NOT_AUM, "УИП не изменен: подключен незарегистрированный АНП", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "УИП не изменен: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "УИП не изменен: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "УИП не изменен: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "УИП не изменен: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "УИП не изменен: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "УИП не изменен: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "УИП не изменен: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_MEDIUM_IS_CDM, "УИП не изменен: подключен действующий НДК", nullptr},
    {LPC_STATUS_AUM_NOT_REGISTERED, "УИП не изменен: подключен незарегистрированный АНП", nullptr},
};

// Event 0x0032 shares the prefix of 0x0031. It opens with LPC_STATUS_0009 and, like 0x002F, has
// rows for LPC_STATUS_0014 and LPC_STATUS_WRONG_PASSWORD.
const std::vector<LogMessageSource> kSubcodes0032 = {
    {LPC_STATUS_0009, "УИП не изменен: предыдущая смена УИП не была завершена", nullptr},
    {LPC_STATUS_AUM_NOT_CONNECTED, "УИП не изменен: носитель отсуствует в считывателе", nullptr},
    {LPC_STATUS_ONE_WIRE_SHORT, "УИП не изменен: короткое замыкание в интерфейсе считывателя", nullptr},
    {LPC_STATUS_NO_READER_LINK, "УИП не изменен: нет связи со считывателем", nullptr},
    {LPC_STATUS_WRONG_MEDIUM_TYPE, "УИП не изменен: неверный тип носителя", nullptr},
    {LPC_STATUS_MEDIUM_CRC_ERROR, "УИП не изменен: неверный CRC серийного номера носителя", nullptr},
    {LPC_STATUS_NO_MEMORY, "УИП не изменен: сбой выделения временного буфера в памяти", nullptr},
    {LPC_STATUS_IBUTTON_IO_ERROR, "УИП не изменен: сбой чтения/записи АНП", nullptr},
    {LPC_STATUS_DEVICE_ERROR, "УИП не изменен: обнаружен аппаратный сбой платы АПМДЗ", nullptr},
    {LPC_STATUS_AUM_REPLACED, "УИП не изменен: АНП был заменен в ходе выполнения запрошенной операции", nullptr},
    {LPC_STATUS_0014, "УИП не изменен: нет данных о регистрации АРМ на АНП", nullptr},
    {LPC_STATUS_WRONG_PASSWORD, "УИП не изменен: неверный пароль аутентификации", nullptr},
    {LPC_STATUS_RTC_ERROR, "УИП не изменен: неверные показания RTC", nullptr},
};

// The keys are raw access words rather than LPC_STATUS names: the high byte is 0x4B ('K') for
// allowed or 0x00 for forbidden, and the low byte is the resource. For example, 0x4B2A allows
// resource 0x2A and 0x002A forbids it. Four resources each get a forbidden row and an allowed row.
const std::vector<LogMessageSource> kSubcodes0061 = {
    {0x0000, "Запрещена запись в устройство хранения АПМДЗ", nullptr},
    {0x4B00, "Разрешена запись в устройство хранения АПМДЗ", nullptr},
    {0x004B, "Запрещено чтение БД пользователей АРМ АБИ", nullptr},
    {0x4B4B, "Разрешено чтение БД пользователей АРМ АБИ", nullptr},
    {0x002A, "Запрещено чтение ЖРС", nullptr},
    {0x4B2A, "Разрешено чтение ЖРС", nullptr},
    {0x0061, "Запрещен доступ к параметрам КЦ", nullptr},
    {0x4B61, "Разрешен доступ к параметрам КЦ", nullptr},
};

// clang-format on

const std::pair<LogEventCode, const std::vector<LogMessageSource>*> kSubcodeSources[] = {
    {0x001F, &kSubcodes001F}, {0x0023, &kSubcodes0023}, {0x0024, &kSubcodes0024},
    {0x0025, &kSubcodes0025}, {0x0026, &kSubcodes0026}, {0x0027, &kSubcodes0027},
    {0x0028, &kSubcodes0028}, {0x002E, &kSubcodes002E}, {0x002F, &kSubcodes002F},
    {0x0031, &kSubcodes0031}, {0x0032, &kSubcodes0032}, {0x0061, &kSubcodes0061},
};

// Builds the map from kSubcodeSources on the first call, one LogMessageTable per event made from
// that event's rows. The function-local static is initialized once, even with concurrent first
// callers, and every later call returns the same map.
const std::map<LogEventCode, LogMessageTable>& subcode_tables() {
    static const auto tables = [] {
        std::map<LogEventCode, LogMessageTable> built;
        // try_emplace keeps the first entry for an event code, so a code listed twice in
        // kSubcodeSources would keep its first table.
        for (const auto& [event, rows] : kSubcodeSources)
            built.try_emplace(event, *rows);
        return built;
    }();
    return tables;
}

} // namespace

// Gives the rows of the event's subcode table, or nullptr for an event not listed in
// kSubcodeSources.
const LogMessageEntry* subcode_table(LogEventCode event) {
    const auto& tables = subcode_tables();
    const auto found = tables.find(event);
    return found == tables.end() ? nullptr : found->second.rows();
}

int format_subcode_message(char* buffer, std::size_t size, const uint8_t* record,
                           const LogMessageEntry* table) {
    // record is checked here because the subcode is read from it before lookup_log_message
    // receives it.
    if (!record)
        return -1;
    // The subcode is the 16-bit value at kMainLogParams. For event 0x0061, a subcode of 0x4B2A
    // selects the allowed row for resource 0x2A in kSubcodes0061.
    return lookup_log_message(buffer, size, read_u16(record, kMainLogParams), record, table);
}

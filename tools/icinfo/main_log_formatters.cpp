// Messages of the main-log events whose text carries the event's parameters.
#include "card_records.h"
#include "cp866_text.h"
#include "log_formatters.h"
#include "message_fragments.h"

namespace {

// Offset in a main-log record where the event's parameters start; every formatter below reads its
// values relative to it.
constexpr std::size_t kParams = kMainLogParams;

// The pieces are converted to CP866 at compile time, so c_str() hands each formatter text already
// in the output encoding.
constexpr auto kTimingFinished = cp866_text(
    "Завершен замер времени начальной инициализации ПЭВМ и времени запуска основной части ПО "
    "АПМДЗ. Новое значение таймерв (сек.) = инициализация ");
constexpr auto kTimingLaunch = cp866_text(", запуск ");
constexpr auto kClockMismatch =
    cp866_text("Ошибка: обнаружено недопустимое расхождение времени ПЭВМ (");
constexpr auto kClockMismatchEnd = cp866_text(") и часов РВ АПМДЗ");
constexpr auto kPcClockSynced =
    cp866_text("Выполнена синхронизация времени ПЭВМ (прежнее значение ");
constexpr auto kPcClockSyncedWith = cp866_text(") с часами РВ АПМДЗ (");
constexpr auto kCardClockSynced =
    cp866_text("Выполнена синхронизация часов РВ АПМДЗ (прежнее значение ");
// Written in place of the old card clock value when its bytes fail valid_date_time.
constexpr auto kInvalidTime = cp866_text("недействительно");
constexpr auto kCardClockSyncedEnd = cp866_text(") и времени ПЭВМ");
constexpr auto kRightsChanged = cp866_text("Успешное изменение полномочий пользователя No ");
constexpr auto kRightsBlocked = cp866_text(": Блокирован - ");
constexpr auto kRightsAdministrator = cp866_text("Администратор - ");
constexpr auto kRightsPassword = cp866_text("Смена пароля - ");
constexpr auto kRightsAutologon = cp866_text("Скв. вход в ОС - ");
constexpr auto kNo = cp866_text("Нет; ");
constexpr auto kYes = cp866_text("Да; ");
constexpr auto kForbiddenFem = cp866_text("Запрещена; ");
constexpr auto kAllowedFem = cp866_text("Разрешена; ");
constexpr auto kForbidden = cp866_text("Запрещен");
constexpr auto kAllowed = cp866_text("Разрешен");
constexpr auto kUserForcedDeleted =
    cp866_text("Выполнено принудительное удаление учетной записи пользователя");
constexpr auto kUserDeleted = cp866_text("Выполнено удаление учетной записи пользователя");
constexpr auto kUserRecordDeleted = cp866_text("Удалена запись БД пользователей No ");
constexpr auto kModeChanged =
    cp866_text("Ошибка: изменен режим функционирования платы АПМДЗ. Установлен режим ");
constexpr auto kModeAbi = cp866_text("АРМ АБИ.");
constexpr auto kModeStandalone = cp866_text("Автономного АРМ.");
constexpr auto kModeDl = cp866_text("АРМ ДЛ.");
constexpr auto kModeUnknown = cp866_text("Неизвестный режим.");
constexpr auto kObjectTimeout = cp866_text(
    "Ошибка: истекло время, отведенное на подтверждение целостности поставленного на контроль "
    "объекта ОС No ");
constexpr auto kChecksumError =
    cp866_text("Ошибка проверки контрольной суммы, соответствующей контролируемому объекту ОС No ");
constexpr auto kChecksumErrorEnd = cp866_text(". Целостность объекта ОС нарушена!");

// The three-way texts of a flag byte: 0 is off, 'K' on, anything else is an error.
const char* flag_text(uint8_t flag, const char* off, const char* on, const char* other) {
    if (flag == 0)
        return off;
    return flag == kFlagOn ? on : other;
}

// Checks the six-byte date-time at offset in the layout that date_time prints: minutes at +0,
// hours at +1, day at +2, month at +3 and a 16-bit year at +4. Day and month are tested only
// against upper limits, so day 0 or month 0 pass, while hour 24 or year 1899 fail.
bool valid_date_time(const uint8_t* record, std::size_t offset) {
    const unsigned year = read_u16(record, offset + 4);
    return record[offset + 1] <= 23 && record[offset] <= 59 && record[offset + 2] <= 31 &&
           record[offset + 3] <= 12 && year >= 1900 && year <= 9999;
}

// Names the card mode in a parameter byte; any byte other than the three listed gives the
// unknown-mode text.
const char* card_mode_text(uint8_t mode) {
    switch (mode) {
    case 'K':
        return kModeAbi.c_str();
    case 'a':
        return kModeStandalone.c_str();
    case '*':
        return kModeDl.c_str();
    default:
        return kModeUnknown.c_str();
    }
}

} // namespace

// Two 16-bit values, the initialization time at kParams and the launch time at kParams + 2, each
// without leading zeros. Five digits hold any 16-bit value, so none is cut.
int format_timing_finished(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        out.add(kTimingFinished.c_str()).number(read_u16(record, kParams), 5);
        out.add(kTimingLaunch.c_str()).number(read_u16(record, kParams + 2), 5);
    });
}

// One date-time at kParams, written without a validity check.
int format_clock_mismatch(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        out.add(kClockMismatch.c_str()).date_time(record, kParams).add(kClockMismatchEnd.c_str());
    });
}

// The record holds the PC's previous time at kParams + 6 and the card clock at kParams, so the
// later offset is printed first.
int format_pc_clock_synced(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        out.add(kPcClockSynced.c_str()).date_time(record, kParams + 6);
        out.add(kPcClockSyncedWith.c_str()).date_time(record, kParams).add(")");
    });
}

// Only this formatter checks the date-time; an invalid one is replaced by kInvalidTime instead of
// being printed as raw numbers.
int format_card_clock_synced(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        out.add(kCardClockSynced.c_str());
        if (valid_date_time(record, kParams))
            out.date_time(record, kParams);
        else
            out.add(kInvalidTime.c_str());
        out.add(kCardClockSyncedEnd.c_str());
    });
}

int format_user_rights_changed(char* buffer, std::size_t size, const uint8_t* record) {
    // The error text for the first three flags carries "; " to separate the next field; the last
    // flag ends the message, so it uses "Err".
    const char* other = "Err; ";
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // The user number is one byte printed with at most two digits, so only its last two count:
        // 123 appears as 23. The four flag bytes at kParams + 1 to kParams + 4 each give off, on
        // or error text through flag_text.
        out.add(kRightsChanged.c_str()).number(record[kParams], 2).add(kRightsBlocked.c_str());
        out.add(flag_text(record[kParams + 1], kNo.c_str(), kYes.c_str(), other));
        out.add(kRightsAdministrator.c_str());
        out.add(flag_text(record[kParams + 2], kNo.c_str(), kYes.c_str(), other));
        out.add(kRightsPassword.c_str());
        out.add(flag_text(record[kParams + 3], kForbiddenFem.c_str(), kAllowedFem.c_str(), other));
        out.add(kRightsAutologon.c_str());
        out.add(flag_text(record[kParams + 4], kForbidden.c_str(), kAllowed.c_str(), "Err"));
    });
}

int format_user_deleted(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // Only kFlagOn selects the forced-deletion text; 0 and every other byte give the plain
        // deletion text.
        out.add(record[kParams] == kFlagOn ? kUserForcedDeleted.c_str() : kUserDeleted.c_str());
    });
}

// The caller supplies the leading text. The kAumIdSize bytes at kParams follow as two-digit
// hexadecimal pairs joined by dots.
int format_medium_message(char* buffer, std::size_t size, const uint8_t* record, const char* text) {
    return write_pieces(buffer, size, record,
                        [&](PieceWriter& out) { out.add(text).hex8(record, kParams); });
}

int format_user_record_deleted(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // A 16-bit record number of at most five digits, without leading zeros.
        out.add(kUserRecordDeleted.c_str()).number(read_u16(record, kParams), 5);
    });
}

int format_card_mode_changed(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // The mode byte at kParams picks the ending through card_mode_text.
        out.add(kModeChanged.c_str()).add(card_mode_text(record[kParams]));
    });
}

int format_object_timeout(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // The object number is 32-bit but printed with at most five digits, so only the last five
        // count: 123456 appears as 23456.
        out.add(kObjectTimeout.c_str()).number(read_u32(record, kParams), 5);
    });
}

int format_checksum_error(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // The number is handled as in format_object_timeout, then a fixed closing sentence
        // follows.
        out.add(kChecksumError.c_str()).number(read_u32(record, kParams), 5);
        out.add(kChecksumErrorEnd.c_str());
    });
}

// Messages of the integrity-log events that name the checked object.
#include "card_records.h"
#include "cp866_text.h"
#include "log_formatters.h"
#include "message_fragments.h"

namespace {

// The two highest object numbers name the registry-record list and the file list in journal
// errors; any other number is printed after the file text.
constexpr uint16_t kRegistryListObject = 0xFFFE;
constexpr uint16_t kFileListObject = 0xFFFF;

constexpr auto kBootSectorError =
    cp866_text("Ошибка проверки имитовставки загрузочного сектора ЖМД ");
constexpr auto kPartition = cp866_text(", раздел ");
constexpr auto kRegistryListJournalError = cp866_text(
    "Ошибка проверки журнала ФС при контроле целостности списка контролируемых записей реестра");
constexpr auto kFileListJournalError =
    cp866_text("Ошибка проверки журнала ФС при контроле целостности списка контролируемых файлов");
constexpr auto kFileJournalError =
    cp866_text("Ошибка проверки журнала ФС при контроле целостности файла ");

uint16_t object_number(const uint8_t* record) {
    return read_u16(record, kIntegrityLogObject);
}

} // namespace

// Every row built with format_object_event comes here: its text, then the record's 16-bit object
// number.
int format_object_message(char* buffer, std::size_t size, const uint8_t* record, const char* text) {
    return write_pieces(buffer, size, record,
                        [&](PieceWriter& out) { out.add(text).number(object_number(record), 5); });
}

// The object number holds the partition index (from 0) in its low byte and the disk in its high.
int format_boot_sector_error(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // Disk from the high byte, then the partition from the low byte plus one, so object 0x0102
        // gives disk 1, partition 3.
        out.add(kBootSectorError.c_str()).number(record[kIntegrityLogObject + 1], 5);
        out.add(kPartition.c_str()).number(record[kIntegrityLogObject] + 1u, 5);
    });
}

int format_journal_error(char* buffer, std::size_t size, const uint8_t* record) {
    return write_pieces(buffer, size, record, [&](PieceWriter& out) {
        // Numbers other than the two list markers take the file text plus the number, so object 5
        // prints the file text followed by 5.
        const uint16_t object = object_number(record);
        if (object == kRegistryListObject)
            out.add(kRegistryListJournalError.c_str());
        else if (object == kFileListObject)
            out.add(kFileListJournalError.c_str());
        else
            out.add(kFileJournalError.c_str()).number(object, 5);
    });
}

// Formats arbitrary main-log and integrity-log records. The first input bytes pick the log, the
// event code (one of the table's, so that every formatter is reached, or the record's own), the
// buffer size and the wrap width; the rest are the record's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "card_records.h"
#include "log_message.h"
#include "log_message_table.h"

namespace {

std::vector<uint16_t> table_codes() {
    std::vector<uint16_t> codes;
    for (const LogMessageEntry* row = log_message_table().rows(); row->text || row->formatter;
         ++row)
        codes.push_back(row->code);
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::vector<uint16_t> codes = table_codes();
    if (size < 4)
        return 0;
    const LogKind log = data[0] & 1 ? LogKind::integrity : LogKind::main;
    const std::size_t pick = data[1];
    const std::size_t buffer_size = 1 + data[2] % 64 + (data[0] & 2 ? 960 : 0);
    const std::size_t width = data[3] % 3 == 0   ? kCsvWrapWidth
                              : data[3] % 3 == 1 ? kTextWrapWidth
                                                 : data[3] % 80;
    data += 4;
    size -= 4;

    const std::size_t record_size = log_record_size(log);
    const auto record = std::make_unique<uint8_t[]>(record_size);
    std::memset(record.get(), 0, record_size);
    std::memcpy(record.get(), data, std::min(size, record_size));
    if (pick < codes.size())
        write_u16(record.get(), log == LogKind::main ? kMainLogCode : kIntegrityLogCode,
                  codes[pick]);

    const auto buffer = std::make_unique<char[]>(buffer_size);
    const int result = format_log_message(buffer.get(), buffer_size, log, record.get(), width);
    if (result != -2 && (result < 1 || static_cast<std::size_t>(result) > buffer_size))
        __builtin_trap();
    if (strnlen(buffer.get(), buffer_size) == buffer_size)
        __builtin_trap();
    return 0;
}

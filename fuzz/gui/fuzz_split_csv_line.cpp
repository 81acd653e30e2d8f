// Lines of the console tools' CSV output, arbitrary or built from arbitrary fields. The first
// input byte chooses: an arbitrary line must split into as many fields as it has separators
// outside quotes (a line without quotes exactly at its semicolons); fields quoted as the tools
// quote them (each in quotes, inner quotes doubled, joined by ';') must come back unchanged.
#include "split_csv_line.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkArbitraryLine(const QString& line) {
    const QStringList fields = splitCsvLine(line);
    if (fields.size() != splitAtCsvSeparators(line).size())
        __builtin_trap();
    if (!line.contains('"') && fields != line.split(';'))
        __builtin_trap();
}

void checkQuotedFields(const QString& text) {
    const QStringList fields = text.split('\n');
    QStringList quoted;
    for (QString field : fields)
        quoted << '"' + field.replace('"', QLatin1String("\"\"")) + '"';
    if (splitCsvLine(quoted.join(';')) != fields)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    if (data[0] & 1)
        checkQuotedFields(text);
    else
        checkArbitraryLine(text);
    return 0;
}

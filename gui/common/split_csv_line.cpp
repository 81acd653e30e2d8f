#include "split_csv_line.h"

#include <algorithm>

void splitAtCsvSeparators(QStringView line, std::vector<QStringView>& parts) {
    // A semicolon followed by an even number of quotes up to the line end stands outside quotes.
    // Counted from the line's own quotes first, the parity after each character is known in one
    // pass from the start.
    parts.clear();
    const QChar* const end = line.data() + line.size();
    bool evenQuotesAfter = std::count(line.begin(), line.end(), QLatin1Char('"')) % 2 == 0;
    const QChar* start = line.data();
    for (const QChar* at = start; at != end; ++at) {
        if (*at == QLatin1Char('"')) {
            evenQuotesAfter = !evenQuotesAfter;
        } else if (*at == QLatin1Char(';') && evenQuotesAfter) {
            parts.emplace_back(start, at - start);
            start = at + 1;
        }
    }
    parts.emplace_back(start, end - start);
}

QStringList splitAtCsvSeparators(const QString& line) {
    std::vector<QStringView> parts;
    splitAtCsvSeparators(QStringView(line), parts);
    QStringList texts;
    texts.reserve(static_cast<int>(parts.size()));
    // Taken with mid, a part that is the whole line shares the line's text.
    for (const QStringView& part : parts)
        texts.append(line.mid(static_cast<int>(part.data() - line.constData()),
                              static_cast<int>(part.size())));
    return texts;
}

void appendUnquotedCsvField(QStringView field, QString& text) {
    if (field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.size() < 2 ? QStringView() : field.mid(1, field.size() - 2);
    const QChar* const end = field.data() + field.size();
    const QChar* start = field.data();
    // Each doubled quote gives its first quote and skips its second.
    for (const QChar* at = start; at != end; ++at) {
        if (*at == QLatin1Char('"') && at + 1 != end && at[1] == QLatin1Char('"')) {
            text.append(start, static_cast<int>(at + 1 - start));
            start = ++at + 1;
        }
    }
    text.append(start, static_cast<int>(end - start));
}

QString unquoteCsvField(const QString& field) {
    if (!field.contains(QLatin1Char('"')))
        return field;
    QString text = QLatin1String(""); // an empty field is an empty text, not a null one
    appendUnquotedCsvField(field, text);
    return text;
}

QStringList splitCsvLine(const QString& line) {
    QStringList fields = splitAtCsvSeparators(line);
    for (QString& field : fields)
        field = unquoteCsvField(field);
    return fields;
}

QString csvField(const QString& field) {
    QString text = field;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(';')))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

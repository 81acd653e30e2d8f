#include "split_csv_line.h"

#include <vector>

QStringList splitAtCsvSeparators(const QString& line) {
    // A semicolon followed by an even number of quotes up to the line end stands outside quotes:
    // found in one pass from the end, as the viewer splits every cell it shows.
    std::vector<int> separators; // from the last to the first
    bool evenQuotesAfter = true;
    for (int i = line.size() - 1; i >= 0; --i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            evenQuotesAfter = !evenQuotesAfter;
        else if (c == QLatin1Char(';') && evenQuotesAfter)
            separators.push_back(i);
    }
    QStringList parts;
    parts.reserve(static_cast<int>(separators.size()) + 1);
    int start = 0;
    for (auto at = separators.rbegin(); at != separators.rend(); ++at) {
        parts.append(line.mid(start, *at - start));
        start = *at + 1;
    }
    parts.append(line.mid(start));
    return parts;
}

QString unquoteCsvField(const QString& field) {
    QString text = field;
    if (text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return text.replace(QLatin1String("\"\""), QLatin1String("\""));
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

#include "split_csv_line.h"

#include <QRegExp>

QStringList splitAtCsvSeparators(const QString& line) {
    // A semicolon followed by an even number of quotes up to the line end stands outside quotes.
    // (QRegExp keeps match state, so each call has its own: the log reader splits in a thread.)
    const QRegExp separator(";(?=([^\"]*\"[^\"]*\")*(?![^\"]*\"))");
    return line.split(separator);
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

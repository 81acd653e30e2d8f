#include "split_csv_line.h"

#include <QRegExp>

QStringList splitAtCsvSeparators(const QString& line) {
    // A semicolon followed by an even number of quotes up to the line end stands outside quotes.
    // (QRegExp keeps match state, so each call has its own: the log reader splits in a thread.)
    const QRegExp separator(";(?=([^\"]*\"[^\"]*\")*(?![^\"]*\"))");
    return line.split(separator);
}

QStringList splitCsvLine(const QString& line) {
    QStringList fields = splitAtCsvSeparators(line);
    for (QString& field : fields) {
        if (field.startsWith('"') && field.endsWith('"'))
            field = field.mid(1, field.size() - 2);
        field.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    return fields;
}

QString csvField(const QString& field) {
    QString text = field;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(';')))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

#include "wildcard.h"

#include <QRegExp>

namespace {

const QString escaped = QStringLiteral("$()+.\\^{|}");

// Appends the set that starts behind the '[' at position i, up to (not including) its closing
// ']'; returns the position of that ']' (or the end of the mask).
int appendSet(const QString& mask, int i, QString& out) {
    if (i < mask.size() && mask[i] == '^')
        out += mask[i++];
    if (i < mask.size() && mask[i] == ']')
        out += mask[i++];
    for (; i < mask.size() && mask[i] != ']'; ++i) {
        if (mask[i] == '\\')
            out += '\\';
        out += mask[i];
    }
    return i;
}

QRegExp expression(const QString& mask) {
    return QRegExp(wildcardToRegExp(mask), Qt::CaseInsensitive, QRegExp::RegExp);
}

} // namespace

QString wildcardToRegExp(const QString& mask) {
    QString out;
    for (int i = 0; i < mask.size();) {
        const QChar c = mask[i++];
        if (c == '*')
            out += QLatin1String(".*");
        else if (c == '?')
            out += '.';
        else if (escaped.contains(c))
            out += '\\' + QString(c);
        else if (c == '[') {
            out += c;
            i = appendSet(mask, i, out);
        } else
            out += c;
    }
    return out;
}

bool passesFilter(const QString& name, const QString& mask) {
    return expression(mask).indexIn(name) >= 0;
}

bool fitsMask(const QString& name, const QString& mask) {
    return expression(mask).exactMatch(name);
}

#include "path_lookup.h"

namespace {

// Each character folded on its own, as the case-insensitive comparison folds it: a fold to
// several characters would make paths equal that the comparison tells apart.
QString folded(const QString& path) {
    QString result;
    result.reserve(path.size());
    for (int i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            const uint folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, path.at(++i)));
            result += QChar(QChar::highSurrogate(folded));
            result += QChar(QChar::lowSurrogate(folded));
        } else {
            result += c.toCaseFolded();
        }
    }
    return result;
}

} // namespace

PathLookup::PathLookup(const QList<QString>& paths) {
    folded_.reserve(paths.size());
    for (const QString& path : paths)
        folded_.insert(folded(path));
}

bool PathLookup::contains(const QString& path) const {
    // No list open, or nothing pending: no path to fold.
    return !folded_.isEmpty() && folded_.contains(folded(path));
}

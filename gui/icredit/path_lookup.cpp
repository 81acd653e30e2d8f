#include "path_lookup.h"

namespace {

// Each character folded on its own, as the case-insensitive comparison folds it: a fold to
// several characters would make paths equal that the comparison tells apart. Paths are mostly
// ASCII, whose letters fold without the table.
template <class Fn> void forEachFolded(const QString& path, Fn take) {
    const int size = path.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = path.at(i);
        const ushort unit = c.unicode();
        if (unit < 0x80) {
            take(unit >= 'A' && unit <= 'Z' ? ushort(unit + ('a' - 'A')) : unit);
        } else if (c.isHighSurrogate() && i + 1 < size && path.at(i + 1).isLowSurrogate()) {
            const uint folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, path.at(++i)));
            take(QChar::highSurrogate(folded));
            take(QChar::lowSurrogate(folded));
        } else {
            take(c.toCaseFolded().unicode());
        }
    }
}

} // namespace

uint PathLookup::Path::hash(const QString& text, uint seed) {
    // FNV-1a over the folded UTF-16 units.
    uint hash = 2166136261u ^ seed;
    forEachFolded(text, [&hash](ushort unit) { hash = (hash ^ unit) * 16777619u; });
    return hash;
}

PathLookup::PathLookup(const QList<QString>& paths) {
    paths_.reserve(paths.size());
    for (const QString& path : paths)
        paths_.insert({path});
}

bool PathLookup::contains(const QString& path) const {
    // No list open, or nothing pending: no path to hash.
    return !paths_.isEmpty() && paths_.contains({path});
}

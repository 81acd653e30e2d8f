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

// FNV-1a over the folded UTF-16 units, carried on from hash.
uint hashFolded(uint hash, const QString& text) {
    forEachFolded(text, [&hash](ushort unit) { hash = (hash ^ unit) * 16777619u; });
    return hash;
}

} // namespace

PathLookup::Key::Key(const QString& path) : text(path), hash(hashFolded(2166136261u, path)) {}

PathLookup::Key::Key(const Key& prefix, const QString& rest)
    : text(prefix.path()), rest(rest), hash(hashFolded(prefix.hash, rest)) {}

PathLookup::PathLookup(const QList<QString>& paths) {
    paths_.reserve(paths.size());
    for (const QString& path : paths)
        paths_.insert(Key(path));
}

bool PathLookup::contains(const QString& path) const {
    // No list open, or nothing pending: no path to hash.
    return !paths_.isEmpty() && paths_.contains(Key(path));
}

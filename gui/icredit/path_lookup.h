// Record paths looked up without regard to case, as the editor compares them everywhere. The
// tree's loops ask about every item they show, and a list holds thousands of records: a search
// through the list per item would stall the window on a large key.
#ifndef ICREDIT_PATH_LOOKUP_H
#define ICREDIT_PATH_LOOKUP_H

#include <QList>
#include <QSet>
#include <QString>

class PathLookup {
public:
    // A path kept as it is with its hash: it hashes by its letters folded to one case and
    // compares as QString::compare with Qt::CaseInsensitive, so that no folded copy is made of
    // the paths of a whole list, and a path asked of several lookups is hashed once.
    struct Key {
        explicit Key(const QString& path);
        // The path of prefix followed by rest, with prefix's hash carried on: the paths of a
        // key's values hash the key's path once. Prefix must not end inside a surrogate pair.
        Key(const Key& prefix, const QString& rest);
        // The parts are joined only when a lookup meets a path of the same hash: a key's
        // values are asked for by the thousand and found by the few.
        QString path() const { return rest.isEmpty() ? text : text + rest; }
        QString text;
        QString rest;
        uint hash;
        friend bool operator==(const Key& first, const Key& second) {
            return first.hash == second.hash &&
                   first.path().compare(second.path(), Qt::CaseInsensitive) == 0;
        }
        friend uint qHash(const Key& key, uint seed) { return key.hash ^ seed; }
    };

    explicit PathLookup(const QList<QString>& paths);

    // Whether a path equals one of the paths as QString::compare with Qt::CaseInsensitive
    // finds them equal.
    bool contains(const QString& path) const;
    bool contains(const Key& path) const { return paths_.contains(path); }
    bool isEmpty() const { return paths_.isEmpty(); }

private:
    QSet<Key> paths_;
};

#endif

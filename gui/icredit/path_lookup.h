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
    explicit PathLookup(const QList<QString>& paths);

    // Whether a path equals one of the paths as QString::compare with Qt::CaseInsensitive
    // finds them equal.
    bool contains(const QString& path) const;

private:
    // A path kept as it is: it hashes by its letters folded to one case and compares as
    // QString::compare with Qt::CaseInsensitive, so that no folded copy is made of the paths
    // of a whole list.
    struct Path {
        QString text;
        friend bool operator==(const Path& first, const Path& second) {
            return first.text.compare(second.text, Qt::CaseInsensitive) == 0;
        }
        static uint hash(const QString& text, uint seed);
        friend uint qHash(const Path& path, uint seed) { return hash(path.text, seed); }
    };
    QSet<Path> paths_;
};

#endif

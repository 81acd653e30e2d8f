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
    QSet<QString> folded_;
};

#endif

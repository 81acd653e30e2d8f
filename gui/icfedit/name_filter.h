// The file-name mask of the filter rows and of "Select by filter": a wildcard mask read as a
// case-insensitive regular expression.
#ifndef ICFEDIT_NAME_FILTER_H
#define ICFEDIT_NAME_FILTER_H

#include <QRegExp>
#include <QString>

class NameFilter {
public:
    explicit NameFilter(const QString& mask);
    // The expression is found anywhere in the name; an empty mask accepts every name and an
    // invalid one none.
    bool accepts(const QString& name) const;
    // The expression matches the whole name.
    bool matchesWhole(const QString& name) const;

private:
    QRegExp expression;
};

#endif

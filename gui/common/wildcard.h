// File-name masks ('*', '?' and character sets in brackets) as regular expressions.
#ifndef WILDCARD_H
#define WILDCARD_H

#include <QString>

// The regular expression, not anchored, that a mask stands for. Only '^' negates a set: a '!'
// after the opening bracket is a member of the set.
QString wildcardToRegExp(const QString& mask);

// Whether a name passes the filter of a mask: the mask's expression is found anywhere in the
// name, without regard to case; an empty mask passes every name.
bool passesFilter(const QString& name, const QString& mask);

// Whether a whole name fits a mask, without regard to case, as "Select by filter" selects.
bool fitsMask(const QString& name, const QString& mask);

#endif

/*
 * Tests names against the mask read as a case-insensitive regular expression, either anywhere in
 * the name or as the whole name.
 */
#include "name_filter.h"

#include "wildcard.h"

NameFilter::NameFilter(const QString& mask)
    : expression(wildcardToRegExp(mask), Qt::CaseInsensitive, QRegExp::RegExp) {}

bool NameFilter::accepts(const QString& name) const {
    return expression.isValid() && expression.indexIn(name) >= 0;
}

bool NameFilter::matchesWhole(const QString& name) const {
    return expression.isValid() && expression.exactMatch(name);
}

// Splits one line of semicolon-separated values with double-quote quoting, undoing the quoting
// that the console tools apply to their CSV fields.
#ifndef SPLIT_CSV_LINE_H
#define SPLIT_CSV_LINE_H

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The fields of line in order, unquoted and untrimmed; empty fields are kept, so an empty line
// gives one empty field.
QStringList splitCsvLine(const QString& line);

// The parts of line between the semicolons outside quotes, as they stand (quotes kept).
QStringList splitAtCsvSeparators(const QString& line);

// The same parts, viewed inside line: parts is emptied first and filled again, so that a reader of
// many lines reuses its storage and copies nothing it does not keep.
void splitAtCsvSeparators(QStringView line, std::vector<QStringView>& parts);

// A field as the console tools' CSV quoting writes it, for ';'-separated files: every '"' doubled,
// and the whole field in quotes when it holds '"' or ';'.
QString csvField(const QString& field);

// One field as the tools quote it, unquoted: the enclosing quotes go (when it both begins and ends
// with one) and each doubled quote becomes one.
QString unquoteCsvField(const QString& field);

// Appends field, unquoted as unquoteCsvField gives it, to text.
void appendUnquotedCsvField(QStringView field, QString& text);

#endif

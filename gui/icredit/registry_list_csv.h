// RegistryListCsv: the entries of a registry list as a semicolon-separated text file in the ANSI
// code page, the line "Place;Registry key;Registry value" first and then one entry a line.
#ifndef ICREDIT_REGISTRY_LIST_CSV_H
#define ICREDIT_REGISTRY_LIST_CSV_H

#include <QList>
#include <QMultiMap>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace RegistryListCsv {

extern const char header[];

// One entry of the file: place, key path and value name (empty for a key).
struct Row {
    QString place;
    QString key;
    QString value;
};

// The record paths an export writes, in this order: the pending additions, then the listed
// records in map order; those pending removal left out, and each once.
QStringList exportEntries(const QStringList& addedPaths, const QMultiMap<QString, long>& records,
                          const QStringList& removedPaths);

// The current user's hive file as the export names it: the system drive's root, the home path
// (its leading backslash dropped) and "\ntuser.dat".
QString currentUserHive(const QString& systemDirectory, const QString& homePath);

// The line of one record path, its HKEY_CURRENT_USER place written as currentUserHive; empty
// for a text that is no record path.
QString line(const QString& recordPath, const QString& currentUserHive);

// The record path of an imported row: a key entry when the value is blank. The current user's
// hive file stands for HKEY_CURRENT_USER again, so an export reads back as it was written.
QString recordPath(const Row& row, const QString& currentUserHive);

// How an entry the registry lacks is shown: place, key and value joined by backslashes.
QString missingText(const Row& row);

// Writes the entries into a new file that replaces fileName only once it is whole, so a failed
// export leaves an older file as it was. Shows the outcome in a box over parent.
bool exportFile(QWidget* parent, const QString& fileName, const QStringList& entries,
                const QString& currentUserHive);

// The rows of a file (lines of three fields; others are passed over), or nullopt when the file
// cannot be read or its first line is not the header, which a box over parent then tells.
std::optional<QList<Row>> importFile(QWidget* parent, const QString& fileName);

// Tells the outcome of an import: success, or the entries the registry lacks in a
// FilesListDialog.
void showImportResult(QWidget* parent, const QStringList& missing);

} // namespace RegistryListCsv

#endif

// What the window's tests share: a fresh simulated PC, the dialogs answered by the test, a main
// window on it, and ways to reach its items.
#ifndef ICREDIT_WINDOW_FIXTURE_H
#define ICREDIT_WINDOW_FIXTURE_H

#include "icredit.h"
#include "scripted_dialogs.h"
#include "win32_testing.hpp"

#include <memory>

namespace icredit_test {

// A hive file of the PC's hive format: the keys, each followed by its value lines.
std::string hiveText(const std::vector<std::string>& lines);

QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& name);
QStringList childNames(QTreeWidgetItem* item);
QTreeWidgetItem* root(const icredit& window, const QString& text);
QStringList paneNames(const icredit& window);
QTreeWidgetItem* paneRow(const icredit& window, const QString& name);
// Makes the key at path below root current, expanding the keys above it.
QTreeWidgetItem* showKey(icredit& window, const QString& rootText, const QStringList& path);

// The dump of a list on the default PC whose records (rows "RecNo;FileNo;key;value") lie in
// the running system's hives: file 1 SYSTEM, 2 SOFTWARE, 3 the current user's NTUSER.DAT, and
// the further hive files given (rows "FileNo;1;path below C:\").
QByteArray listDump(const QStringList& records, const QStringList& files = QStringList());
// A record path of place, key and (when given) value.
QString recordPath(const QStringList& parts);

struct Window {
    Window();
    win32::TemporaryPc pc;
    ScriptedDialogs dialogs;
    std::unique_ptr<icredit> window;
    // A new main window (after the PC changed).
    void restart();
    // The texts of the message boxes asked so far.
    QStringList messageTexts() const;
    // Writes a hive file to C:\name and loads it through "Load file"; its root.
    QTreeWidgetItem* loadHive(const std::string& name, const std::string& text);
};

} // namespace icredit_test

#endif

// What the editor's tests share: a fresh simulated PC, the dialogs answered by the test, and ways
// to reach rows of the main window.
#ifndef EDITOR_FIXTURE_H
#define EDITOR_FIXTURE_H

#include "FMain.h"
#include "scripted_dialogs.h"
#include "win32_testing.hpp"

#include <QTreeWidgetItem>

#include <memory>

namespace editor_test {

// A row of the tree or pane by its column text; none when absent.
QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& name);
QTreeWidgetItem* volumeRow(const FMain& window, const QString& mountPoint);
QTreeWidgetItem* paneRow(const FMain& window, const QString& name);
QStringList paneNames(const FMain& window);
QStringList childNames(QTreeWidgetItem* row);

// Makes the directory of the path current in the tree, expanding the rows above it.
QTreeWidgetItem* showDirectory(FMain& window, const QString& mountPoint, const QStringList& path);

// Selects the pane rows with these names, and only them.
void selectRows(FMain& window, const QStringList& names);

// Makes the real icfiles the icfiles.bat that the editor runs (a script first on PATH), for the
// rest of the test process.
void useRealIcfiles();

// Builds a list file with the real icfiles; every name is a Windows path of a file on the PC.
void makeList(const QString& listName, const QStringList& files);
// The file names a list holds, from `icfiles -i NAME -c`.
QStringList listedFiles(const QString& listName);

// A fresh PC with a few files, and a main window on it, for one test.
struct Editor {
    Editor();
    win32::TemporaryPc pc;
    ScriptedDialogs dialogs;
    std::unique_ptr<FMain> window;
    void write(const std::string& relative, const std::string& content = "x") {
        pc.write('C', relative, content);
    }
    // A new main window (after the PC changed).
    void restart();
};

} // namespace editor_test

#endif

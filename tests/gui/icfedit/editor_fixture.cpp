/*
 * Helpers shared by the editor tests: they find rows of the main window's tree and pane by column
 * text, select them, and drive the real icfiles to build and read list files. Volume rows and pane
 * rows are matched on column 1, and child rows on column 0. useRealIcfiles must run before the
 * editor starts icfiles.bat. Editor's constructor calls it and then builds a window with restart.
 */
#include "editor_fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace editor_test {

QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    }
    return nullptr;
}

QTreeWidgetItem* volumeRow(const FMain& window, const QString& mountPoint) {
    for (int i = 0; i < window.ui.twTree->topLevelItemCount(); ++i) {
        if (window.ui.twTree->topLevelItem(i)->text(1) == mountPoint)
            return window.ui.twTree->topLevelItem(i);
    }
    return nullptr;
}

QTreeWidgetItem* paneRow(const FMain& window, const QString& name) {
    for (int i = 0; i < window.ui.twList->topLevelItemCount(); ++i) {
        if (window.ui.twList->topLevelItem(i)->text(1) == name)
            return window.ui.twList->topLevelItem(i);
    }
    return nullptr;
}

QStringList paneNames(const FMain& window) {
    QStringList names;
    for (int i = 0; i < window.ui.twList->topLevelItemCount(); ++i)
        names << window.ui.twList->topLevelItem(i)->text(1);
    return names;
}

QStringList childNames(QTreeWidgetItem* row) {
    QStringList names;
    for (int i = 0; row && i < row->childCount(); ++i)
        names << row->child(i)->text(0);
    return names;
}

QTreeWidgetItem* showDirectory(FMain& window, const QString& mountPoint, const QStringList& path) {
    QTreeWidgetItem* row = volumeRow(window, mountPoint);
    for (const QString& name : path) {
        // Each row is expanded before its children are searched, and the walk returns null at the
        // first name not found.
        row->setExpanded(true);
        row = child(row, name);
        if (!row)
            return nullptr;
    }
    window.ui.twTree->setCurrentItem(row);
    row->setSelected(true);
    return row;
}

void selectRows(FMain& window, const QStringList& names) {
    window.ui.twList->clearSelection();
    for (const QString& name : names) {
        if (QTreeWidgetItem* row = paneRow(window, name))
            row->setSelected(true);
    }
}

namespace {

QString runIcfiles(const QStringList& arguments, const QByteArray& input) {
    QProcess icfiles;
    icfiles.start(ICFILES_PATH, arguments);
    icfiles.write(input);
    icfiles.closeWriteChannel();
    // Closing the write channel lets the tool see the end of its input. The wait has no timeout.
    icfiles.waitForFinished(-1);
    return QString::fromLocal8Bit(icfiles.readAllStandardOutput());
}

} // namespace

void useRealIcfiles() {
    // Static, so the folder and the script outlive the call for the whole test process. done keeps
    // later calls from adding the folder to PATH again.
    static QTemporaryDir folder;
    static bool done = false;
    if (done)
        return;
    QFile script(folder.filePath("icfiles.bat"));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nexec \"" ICFILES_PATH "\" \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder goes first in PATH, with ':' as the separator, so this script is found before any
    // other icfiles.bat.
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + qgetenv("PATH"));
    done = true;
}

void makeList(const QString& listName, const QStringList& files) {
    QByteArray commands;
    for (const QString& file : files)
        commands += "+" + file.toLocal8Bit() + "\n";
    runIcfiles({"-f", listName, "-"}, commands + "q\n");
}

QStringList listedFiles(const QString& listName) {
    QStringList files;
    const QStringList blocks =
        runIcfiles({"-i", listName, "-c"}, QByteArray()).split("\r\n\r\n", Qt::SkipEmptyParts);
    if (blocks.size() < 2)
        return files;
    const QStringList lines = blocks.at(1).split("\r\n", Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i)
        files << lines.at(i).section(';', 2);
    return files;
}

Editor::Editor() {
    useRealIcfiles();
    restart();
}

void Editor::restart() {
    // Resetting first destroys the old window before the new one is built, so two windows are
    // never alive at once.
    window.reset();
    window = std::make_unique<FMain>();
}

} // namespace editor_test

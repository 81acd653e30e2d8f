/*
 * These helpers are shared by the main window's tests. They write hive text in the PC's format and
 * find items by text, nullptr when nothing matches. Keys are found by column 0 of treeWidget and
 * value rows by column 1 of treeWidget_2. They also build list dumps with a fixed volume and file
 * header. Window owns the simulated PC, the scripted dialogs and the main window. loadHive queues
 * the file-dialog answer before it triggers "Load file".
 */
#include "window_fixture.h"

#include <QTreeWidgetItemIterator>

namespace icredit_test {

std::string hiveText(const std::vector<std::string>& lines) {
    std::string text = "TAVREL-HIVE 1\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Returns the first child whose column-0 text matches. A null parent gives nullptr.
QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    return nullptr;
}

QStringList childNames(QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

QTreeWidgetItem* root(const icredit& window, const QString& text) {
    for (int i = 0; i < window.ui.treeWidget->topLevelItemCount(); ++i)
        if (window.ui.treeWidget->topLevelItem(i)->text(0) == text)
            return window.ui.treeWidget->topLevelItem(i);
    return nullptr;
}

QStringList paneNames(const icredit& window) {
    QStringList names;
    for (int i = 0; i < window.ui.treeWidget_2->topLevelItemCount(); ++i)
        names << window.ui.treeWidget_2->topLevelItem(i)->text(1);
    return names;
}

QTreeWidgetItem* paneRow(const icredit& window, const QString& name) {
    for (int i = 0; i < window.ui.treeWidget_2->topLevelItemCount(); ++i)
        if (window.ui.treeWidget_2->topLevelItem(i)->text(1) == name)
            return window.ui.treeWidget_2->topLevelItem(i);
    return nullptr;
}

// Each item is expanded before its children are searched. The walk stops with nullptr at the first
// missing name, and the current item then stays unchanged.
QTreeWidgetItem* showKey(icredit& window, const QString& rootText, const QStringList& path) {
    QTreeWidgetItem* item = root(window, rootText);
    for (const QString& name : path) {
        if (!item)
            return nullptr;
        item->setExpanded(true);
        item = child(item, name);
    }
    if (item)
        window.ui.treeWidget->setCurrentItem(item);
    return item;
}

// Rows are joined with CRLF and encoded as UTF-8. Extra file rows follow file 3, and the two
// trailing empty strings end the records with a blank line. For example, records {"1;1;k;v"} ends
// the dump with "1;1;k;v\r\n\r\n".
QByteArray listDump(const QStringList& records, const QStringList& files) {
    QStringList lines{"VolNo;FS Type;FS Codepage;FS serial number;Device;Files",
                      "1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;3",
                      "",
                      "FileNo;VolNo;Filename",
                      "1;1;Windows\\System32\\config\\SYSTEM",
                      "2;1;Windows\\System32\\config\\SOFTWARE",
                      "3;1;Users\\Administrator\\NTUSER.DAT"};
    lines << files << ""
          << "RecNo;FileNo;Registry key name;Registry value name" << records << ""
          << "";
    return lines.join("\r\n").toUtf8();
}

// Parts are joined with a NUL character, so {"a","b"} gives "a\0b".
QString recordPath(const QStringList& parts) {
    return parts.join(QChar(0));
}

QStringList Window::messageTexts() const {
    QStringList texts;
    for (const dialogs::MessageRequest& request : dialogs.messages())
        texts << request.text;
    return texts;
}

Window::Window() {
    restart();
}

// The old window is destroyed before the new one is built, so two main windows never exist at
// once.
void Window::restart() {
    window.reset();
    window = std::make_unique<icredit>();
}

QTreeWidgetItem* Window::loadHive(const std::string& name, const std::string& text) {
    pc.write('C', name, text);
    dialogs.answerFiles({QString::fromStdString("C:\\" + name)});
    window->ui.actionLoad_file->trigger();
    return root(*window, QString::fromStdString("C:\\" + name));
}

} // namespace icredit_test

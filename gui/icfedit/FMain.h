// The main window of the file list editor: the volume and directory tree, the file pane with the
// control marks, and the open file list with the changes not yet saved.
#ifndef ICFEDIT_FMAIN_H
#define ICFEDIT_FMAIN_H

#include "backup_streams.h"
#include "dialogs.h"
#include "file_list.h"
#include "pc_settings.h"
#include "ui_FMain.h"

#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QStringList>

class QListWidgetItem;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// The editor's settings on the PC: its window state between runs.
class EditorSettings : public PcSettings {
public:
    EditorSettings() : PcSettings(QStringLiteral("velmarion"), QStringLiteral("icfedit")) {}
};

class FMain : public QMainWindow {
    Q_OBJECT

public:
    explicit FMain(QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    void updateStatusBar();
    void refreshCharsetColumn();
    void saveTreeState(QTreeView* tree, const QString& prefix);

    // Paths of a tree item: on its mount point (C:\\Windows\), on its device name, and inside its
    // volume (\Windows\); the empty text for no item.
    static QString itemPath(QTreeWidgetItem* item);
    static QString itemDevicePath(QTreeWidgetItem* item);
    static QString itemFsPath(QTreeWidgetItem* item);
    static bool hasSubdirectories(const QString& path);
    static StreamList ntfsStreams(const QString& path);

    // The open list and what is pending for it; the list-editing dialog changes the pending lists.
    QString listFile;
    QStringList pendingRemove;
    QMap<QString, quint32> missingRecords;
    QMap<QString, RecordKey> removedRecords;
    QStringList pendingAdd;
    FileList fileList;
    Ui_FMain ui;
    qint32 markCounter = 0;
    bool showStreams = false;
    bool duplicatedSerials = false;

public slots:
    void checkFiles();
    void messageChanged(const QString& message);
    void updateMenu();
    void open();
    void reopen();
    void refreshFiles();
    void reloadMTab();
    void newFile();
    void save();
    void saveAs();
    void exit();
    void importFile();
    void exportFile();
    void exportToFile();
    void importFromFile();
    void watch();
    void unwatch();
    void toggleView();
    void selectAll();
    void deselect();
    void editList();
    void selectMask();
    void filterChanged();
    void help();
    void about();
    void reloadState(QTreeWidgetItem* row);
    void reloadState(QListWidgetItem* item);
    void currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void currentItemChanged1(QTreeWidgetItem* item, QTreeWidgetItem* previous);
    void itemDoubleClicked(QTreeWidgetItem* row, int column);
    void itemDoubleClicked(QListWidgetItem* item);
    void showNtfsStreams();
    void restoreTreeState(QTreeWidget* tree, const QString& prefix);
    void on_twTree_itemExpanded(QTreeWidgetItem* item);
    void checkBoxStateChanged(int state);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool hasUnsavedChanges() const;
    // Asks to save unsaved changes; false when the command is to stop.
    bool askToSave(const QString& title, const QString& text);
    void discardMarks();
    // Ends a list child that holds changes of an aborted save, so that they are not written.
    void dropSentChanges();
    void clearPending();
    void relistCurrent();
    void showListState();
    void showMissing(const QStringList& paths, bool withTail);
    bool reload();
    void loadList();
    bool saveList();
    bool saveAsList();
    bool replaceTarget(const QString& name);
    bool reportChangeFailure(bool* failed);
    bool sendAdditions(dialogs::Progress& progress, bool* failed);
    bool sendRemovals(bool* failed);
    QStringList listedLocalPaths() const;

    static QStringList subdirectories(const QString& directory);
    // Reads the children of a row that has fewer than two; true when the current row was removed.
    bool fillChildren(QTreeWidgetItem* row, const QStringList& names);
    void restoreRows(QTreeWidgetItem* row, const QSet<QString>& expanded,
                     const QString& currentPath);

    QString rowLocalPath(QTreeWidgetItem* row) const;
    RecordKey rowRecordKey(QTreeWidgetItem* row) const;
    bool isListed(const RecordKey& key) const;
    QList<QTreeWidgetItem*> selectedRows() const;
    void addFileRows(const QString& directory, bool ntfs);

    // Changes of an aborted save that the list child holds and has not written.
    bool sentUnsaved = false;
};

#endif

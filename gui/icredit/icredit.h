// The main window of the registry list editor: the key tree of the live registry and of loaded
// hive files, the values pane with its filter, the marks of controlled keys and values, and the
// changes not yet saved to the open list.
#ifndef ICREDIT_ICREDIT_H
#define ICREDIT_ICREDIT_H

#include "dialogs.h"
#include "editor_settings.h"
#include "path_lookup.h"
#include "registry_list.h"
#include "registry_record_item.h"
#include "ui_icredit.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class HiveMount;
struct RecordCheck;
class QTreeWidget;
class QTreeWidgetItem;

class icredit : public QMainWindow {
    Q_OBJECT

public:
    explicit icredit(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~icredit() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void updateStatusBar();
    // The item path: the root's text, U+0000 and the key path below it; empty for no item.
    static QString itemPath(QTreeWidgetItem* item);
    // 0 below a system root, 1 below a hive root, 2 for no item.
    static int rootKind(QTreeWidgetItem* item);
    // The location that the registry functions read an item's key at.
    static QString registryLocation(QTreeWidgetItem* item);
    void readKeys(QTreeWidgetItem* item, const QString& location);
    void createRootItems();
    void loadHive(QTreeWidgetItem* root, const QString& file);
    void readValues(QTreeWidgetItem* item);
    void updateMarks();
    void applyList();
    void updateCheckStates();
    static void saveTreeState(QTreeWidget* tree, const QString& prefix);
    static void restoreTreeState(QTreeWidget* tree, const QString& prefix);

    // Whether a listed key, or the value under it, exists in the registry or in its hive file.
    // A place that names the current user's hive file comes back as HKEY_CURRENT_USER. check
    // holds what the entries of one run share (made from currentUserHive()).
    static bool recordExists(QString& place, const QString& key, const QString& value,
                             RecordCheck& check);
    // Asks about unsaved changes: -1 when they are still pending (the administrator cancelled or
    // the save failed), so that the caller does not go on and drop them; 0 otherwise.
    int maybeSave();
    // Opens the list named on the command line; a name of no existing file is passed over.
    void openFile(const QString& fileName);

    // The window's title while nothing is pending.
    static QString plainTitle();
    // The record paths of the open list, one a record.
    QStringList listedPaths() const;
    // Failures of the list and of the hive mounts that the next report shows.
    QStringList& errors() { return mRegistryList.mErrors; }

    Ui_icreditClass ui;
    QStringList mRootKeys;
    WindowStore mSettings;
    QStringList mAddedPaths;
    QStringList mRemovedPaths;
    RegistryList mRegistryList;
    bool mDuplicatedSerials = false;
    QStringList mHiveRoots;
    // On a first start the values pane's columns are fitted to the first values it shows: the
    // pane is empty when the window is built.
    bool mFitValueColumns = false;

public slots:
    void checkData();

private slots:
    void checkBoxStateChanged(int state);
    void hovered(QAction* action);
    void itemSelectionChanged();
    void focusChanged();
    void on_treeWidget_2_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_lineEdit_textChanged(const QString& text);
    void on_pushButton_clicked();
    void on_treeWidget_itemSelectionChanged();
    void on_treeWidget_itemExpanded(QTreeWidgetItem* item);
    void on_treeWidget_itemClicked(QTreeWidgetItem* item, int column);
    void on_treeWidget_itemChanged(QTreeWidgetItem* item, int column);
    void on_treeWidget_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_actionNew_triggered();
    void actionSave();
    void actionSaveAs();
    void actionOpen();
    void actionExit();
    void actionLoad();
    void actionEditList();
    void actionReload();
    void actionReloadKeys();
    void actionUnload();
    void actionSelectAll();
    void actionSelectByFilter();
    void actionClearSelection();
    void actionClearList();
    void actionWatch();
    void actionUnwatch();
    void actionHelp();
    void actionAbout();
    void actionExport();
    void actionImport();
    void exportToFile();
    void importFromFile();
    void messageChanged(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Sets a key's box as the window's own doing: no pending list changes.
    void setBox(QTreeWidgetItem* item, Qt::CheckState state);
    // Set while the window sets a key's box itself.
    bool mSettingBox = false;

    bool isListed(const QString& path) const;
    // The list and its pending changes, for a loop that asks about many items.
    struct Marks {
        PathLookup listed;
        PathLookup added;
        PathLookup removed;
        // Whether a key's box is ticked: listed and not queued for removal, or queued for
        // addition.
        bool controlled(const QString& path) const {
            return (listed.contains(path) && !removed.contains(path)) || added.contains(path);
        }
        bool isEmpty() const { return listed.isEmpty() && added.isEmpty() && removed.isEmpty(); }
    };
    Marks marks() const;
    // readKeys with the marks taken once by a caller that reads many keys.
    void readKeys(QTreeWidgetItem* item, const QString& location, const Marks& marked);
    // The hive file of an item below a hive root, mounted while the result lives; none for an
    // item below a system root.
    static std::unique_ptr<HiveMount> mountFor(QTreeWidgetItem* item);
    // Reads the subkeys of every child of item (expansion and double-click).
    void readChildren(QTreeWidgetItem* item);
    // Fits the values pane's columns to what it shows, once on a first start.
    void fitValueColumns();
    // The mark rule of the values pane's selection and of the focused view.
    void applySelectionRule();
    void applyFocusRule();
    enum class Mark { Control, Uncontrol, Toggle };
    QString markedState(const QString& state, const QString& path, Mark mark);
    void markSelection(Mark mark);
    void setStateText(QTreeWidgetItem* row, const QString& state);
    // The states of the values, translated once for all rows of a refill.
    struct ValueStates {
        ValueStates();
        // The state of the value of that name at valuesPath (its key's path and the
        // separator), which the pending lists and the list give.
        const RegistryRecordItem::State& of(const PathLookup::Key& valuesPath, const QString& name,
                                            const Marks& marked) const;
        RegistryRecordItem::State controlled, uncontrolled, added, removed;
    };
    // A value row's state from the marks, the row being a value at valuesPath; a row without
    // a state keeps it.
    static void markRow(QTreeWidgetItem* row, const PathLookup::Key& valuesPath,
                        const Marks& marked, const ValueStates& states);
    QString valuePath(QTreeWidgetItem* row) const;
    // What the values pane's marks were formed from (icredit_values.cpp).
    class MarkSources;
    // readValues, with the sources of the marks the pane was filled with.
    MarkSources fillValues(QTreeWidgetItem* item);
    // updateMarks, where the lists or the current key changed since the marks were formed.
    void updateMarksSince(const MarkSources& formed);
    void markTitle();
    void unmarkTitle();
    void settleTitle();
    // Shows the list's errors in one box and empties them; false when there were some.
    bool showErrors();

    // Save and Save as; true when every pending change is in the list file.
    bool saveList();
    bool saveListAs();
    // Sends the pending removals, then the pending additions, to the list's tool; stops at the
    // first that fails.
    bool sendPendingChanges();
    // After a change was refused: the tool ends without writing anything, so the list file
    // stays as it was, and the list is read again; the pending changes stay for another save.
    void abandonSave(const QString& fileName);
    // After a save that icregs did not confirm no session holds the list: it is read again as
    // it is now, since removals name the records of the last dump. False when that failed
    // (the reason was shown).
    bool sessionReady(const QString& fileName);
    // Sends the pending changes and has icregs write them: true once icregs confirmed that the
    // list file holds them, and nothing is pending then. Otherwise the reason was shown, the
    // list file is as it was and every change stays pending.
    bool writePendingChanges(const QString& fileName);
    // Opens a list file: success shows it, failure shows the errors and leaves no list open.
    void openList(const QString& fileName);
    // Shows a list file that opened, under the plain title, and checks its entries.
    void showOpenedList(const QString& fileName);
    // Asks whether to save pending changes first: false when the administrator cancelled or the
    // save failed.
    bool savedFirst(const dialogs::MessageRequest& question);
    // Drops the open list and the pending changes: no list is open afterwards.
    void closeList();
    // The current user's hive file as the registry's places name it.
    static QString currentUserHive();
};

#endif

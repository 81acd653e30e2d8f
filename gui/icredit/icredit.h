// The main window of the registry list editor: the key tree of the live registry and of loaded
// hive files, the values pane with its filter, the marks of controlled keys and values, and the
// changes not yet saved to the open list.
#ifndef ICREDIT_ICREDIT_H
#define ICREDIT_ICREDIT_H

#include "ui_icredit.h"

#include <QMainWindow>
#include <QSettings>
#include <QStringList>

#include <memory>

class HiveMount;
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

    // The record paths of the open list, one a record.
    QStringList listedPaths() const;
    // Failures of the list and of the hive mounts that the next report shows.
    QStringList& errors() { return mErrors; }

    Ui_icreditClass ui;
    QStringList mRootKeys;
    QSettings mSettings;
    QStringList mAddedPaths;
    QStringList mRemovedPaths;
    bool mDuplicatedSerials = false;
    QStringList mHiveRoots;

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
    void actionExit();
    void actionLoad();
    void actionReload();
    void actionReloadKeys();
    void actionUnload();
    void actionSelectAll();
    void actionSelectByFilter();
    void actionClearSelection();
    void actionWatch();
    void actionUnwatch();
    void actionHelp();
    void actionAbout();
    void messageChanged(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool isListed(const QString& path) const;
    // The hive file of an item below a hive root, mounted while the result lives; none for an
    // item below a system root.
    static std::unique_ptr<HiveMount> mountFor(QTreeWidgetItem* item);
    // Reads the subkeys of every child of item (expansion and double-click).
    void readChildren(QTreeWidgetItem* item);
    // The mark rule of the values pane's selection and of the focused view.
    void applySelectionRule();
    void applyFocusRule();
    enum class Mark { Control, Uncontrol, Toggle };
    QString markedState(const QString& state, const QString& path, Mark mark);
    void markSelection(Mark mark);
    void setStateText(QTreeWidgetItem* row, const QString& state);
    QString valuePath(QTreeWidgetItem* row) const;
    void markTitle();
    void unmarkTitle();
    void settleTitle();
    void showErrors();

    QStringList mErrors;
};

#endif

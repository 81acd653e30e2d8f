// The check boxes of the key tree on the shown window: whatever key the administrator ticks or
// unticks, with the mouse or the keyboard, is a pending change that the next save writes; the
// boxes that the window sets itself change no pending list.
#include "gui_test_main.h"
#include "replay_tool.h"
#include "window_fixture.h"

#include <QStyledItemDelegate>

using namespace icredit_test;

namespace {

const QString listFile = "C:\\Lists\\keys.rdb";
const QString title = "ZURUZ IC management tool for registry";
const QByteArray success = "Success: done.\r\n";

const QString zuruz = recordPath({"HKEY_LOCAL_MACHINE\\Software", "velmarion\\ZURUZ"});
const QString international = recordPath({"HKEY_CURRENT_USER", "Control Panel\\International"});

// The view's own delegate, to lay out an item as the view paints it.
struct ItemLayout : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

QModelIndex indexOf(QTreeWidget* tree, QTreeWidgetItem* item) {
    if (!item)
        return QModelIndex();
    QTreeWidgetItem* parent = item->parent();
    const int row = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    return tree->model()->index(row, 0, indexOf(tree, parent));
}

// The middle of the rectangle where the style draws the item's check box.
QPoint checkBoxCentre(QTreeWidget* tree, QTreeWidgetItem* item) {
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    option.rect = tree->visualItemRect(item);
    ItemLayout().initStyleOption(&option, indexOf(tree, item));
    return tree->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree)
        .center();
}

} // namespace

class IcreditKeyBoxesTest : public QObject {
    Q_OBJECT

    icredit& window() { return *w_->window; }
    QTreeWidget* tree() { return w_->window->ui.treeWidget; }

    // The key International below Control Panel, which is the current key; International is
    // neither selected nor current.
    QTreeWidgetItem* international() {
        QTreeWidgetItem* panel = showKey(window(), "HKEY_CURRENT_USER", {"Control Panel"});
        QTreeWidgetItem* key = child(panel, "International");
        tree()->scrollToItem(key);
        return key;
    }
    QTreeWidgetItem* zuruz() {
        QTreeWidgetItem* velmarion =
            showKey(window(), "HKEY_LOCAL_MACHINE\\Software", {"velmarion"});
        QTreeWidgetItem* key = child(velmarion, "ZURUZ");
        tree()->scrollToItem(key);
        return key;
    }
    void clickBox(QTreeWidgetItem* key) {
        QVERIFY(!key->isSelected());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          checkBoxCentre(tree(), key));
        QVERIFY(!key->isSelected());
    }
    // The title, the status line and Save tell the same.
    void checkModified(bool modified) {
        QCOMPARE(window().windowTitle(), modified ? title + '*' : title);
        QVERIFY(window().ui.statusBar->currentMessage().endsWith(
            modified ? "          Modified" : "          Not modified"));
        QCOMPARE(window().ui.actionSave->isEnabled(), modified);
    }

private slots:
    void init() {
        w_ = std::make_unique<Window>();
        fake_ = std::make_unique<ReplayTool>("icregs");
        window().mRegistryList.setWaitLimit(10000);
        w_->pc.write('C', "Lists/keys.rdb", "REGISTRY list as icregs wrote it");
        fake_->setDump(listDump({"1;2;velmarion\\ZURUZ;"}));
        window().openFile(listFile);
        QCOMPARE(window().ui.lineEdit_2->text(), listFile);
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }
    void cleanup() {
        QVERIFY2(w_->dialogs.unexpected().isEmpty(),
                 qPrintable(w_->dialogs.unexpected().join('|')));
        fake_.reset();
        w_.reset();
    }

    void aClickOnAnUnselectedKeysBoxIsSaved() {
        QTreeWidgetItem* added = international();
        QCOMPARE(added->checkState(0), Qt::Unchecked);
        clickBox(added);
        QCOMPARE(added->checkState(0), Qt::Checked);
        QCOMPARE(window().mAddedPaths, QStringList{::international});
        checkModified(true);

        QTreeWidgetItem* removed = zuruz();
        QCOMPARE(removed->checkState(0), Qt::Checked);
        clickBox(removed);
        QCOMPARE(removed->checkState(0), Qt::Unchecked);
        QCOMPARE(window().mRemovedPaths, QStringList{::zuruz});

        for (int n = 1; n <= 3; ++n)
            fake_->setReply(n, success);
        w_->dialogs.answerMessage(QMessageBox::Ok);
        window().ui.actionSave->trigger();
        QCOMPARE(w_->messageTexts(), QStringList{"Operation completed successfully."});
        QCOMPARE(fake_->commands(),
                 QByteArray("#\n-1\nkHKEY_CURRENT_USER\\Control Panel\\International\n+\nq\n#\n"));
        checkModified(false);
    }

    void aSecondClickTakesTheChangeBack() {
        QTreeWidgetItem* key = international();
        clickBox(key);
        clickBox(key);
        QCOMPARE(key->checkState(0), Qt::Unchecked);
        QVERIFY(window().mAddedPaths.isEmpty());
        checkModified(false);
    }

    // Ctrl+click leaves the key current but not selected; Space then turns its box.
    void spaceTurnsTheBoxOfTheCurrentKeyUnselected() {
        QTreeWidgetItem* key = international();
        const QPoint text = tree()->visualItemRect(key).center();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, text);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, text);
        QCOMPARE(tree()->currentItem(), key);
        QVERIFY(!key->isSelected());
        QTest::keyClick(tree(), Qt::Key_Space);
        QCOMPARE(key->checkState(0), Qt::Checked);
        QCOMPARE(window().mAddedPaths, QStringList{::international});
        checkModified(true);
    }

    // The record list dialog queued the removal of the selected key: the window unticks its box
    // and rebuilds the tree without queueing anything more.
    void boxesTheWindowSetsQueueNothing() {
        clickBox(international());
        QTreeWidgetItem* key = zuruz();
        tree()->setCurrentItem(key);
        QVERIFY(key->isSelected());
        window().mRemovedPaths << ::zuruz;
        window().updateCheckStates();
        QCOMPARE(key->checkState(0), Qt::Unchecked);
        window().applyList();
        window().ui.actionReload_keys->trigger();
        QCOMPARE(window().mRemovedPaths, QStringList{::zuruz});
        QCOMPARE(window().mAddedPaths, QStringList{::international});
        QCOMPARE(international()->checkState(0), Qt::Checked);
    }

    // Keys read anew show their pending changes: a listed key queued for removal stays
    // unticked, and ticking it again takes the removal back.
    void keysReadAnewShowTheirPendingRemoval() {
        clickBox(zuruz());
        QCOMPARE(window().mRemovedPaths, QStringList{::zuruz});
        window().ui.actionReload_keys->trigger();
        QTreeWidgetItem* key = zuruz();
        QCOMPARE(key->checkState(0), Qt::Unchecked);
        clickBox(key);
        QCOMPARE(key->checkState(0), Qt::Checked);
        QVERIFY(window().mRemovedPaths.isEmpty());
        checkModified(false);
    }

private:
    std::unique_ptr<Window> w_;
    std::unique_ptr<ReplayTool> fake_;
};

TAVREL_GUI_TEST_MAIN(IcreditKeyBoxesTest)
#include "icredit_key_boxes_test.moc"

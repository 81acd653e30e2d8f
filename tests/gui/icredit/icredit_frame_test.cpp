// The window's frame: the status line, the enabling of Control and Uncontrol, the marks of
// values and keys with the title rules, and the window state in both settings stores.
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QSettings>

using namespace icredit_test;

namespace {

// Holds key "k" with a default value and two named values, a subkey "sub", and a sibling key
// "other" for marking a key that is not selected.
const std::string marksHive = hiveText(
    {"[\\k]", "@=sz:\"d\"", "\"one\"=sz:\"1\"", "\"two\"=sz:\"2\"", "[\\k\\sub]", "[\\other]"});

// A pending change adds "*" to this title, and saving or undoing every change takes it away.
const QString title = "ZURUZ IC management tool for registry";

} // namespace

class IcreditFrameTest : public QObject {
    Q_OBJECT

    // The state icon holds the picture of its name in both sizes.
    static void checkIcon(QTreeWidgetItem* row, const QString& name) {
        // Both the 16 and 48 pixel renderings are checked against the named resource images; the
        // rendering is converted to the expected image's format so the comparison is of pixels.
        for (int size : {16, 48}) {
            const QImage expected =
                QImage(QString(":/images/%1%2.png").arg(name, QString::number(size)));
            QVERIFY(!expected.isNull());
            QCOMPARE(row->icon(0).pixmap(size, size).toImage().convertToFormat(expected.format()),
                     expected);
        }
    }

private slots:
    // Registers the icredit resource so the ":/images/..." paths in checkIcon resolve; without it
    // the isNull check fails.
    void initTestCase() { Q_INIT_RESOURCE(icredit); }
    void aFreshWindowHasNothingToSave() {
        Window w;
        QCOMPARE(w.window->windowTitle(), title);
        QVERIFY(!w.window->ui.actionSave->isEnabled());
        QVERIFY(!w.window->ui.actionSave_as->isEnabled());
        // The status line pads its fields with runs of spaces and counts the records of the list,
        // here 0.
        QCOMPARE(w.window->ui.statusBar->currentMessage(),
                 QString("          Number of records 0          Not modified"));
        QCOMPARE(w.window->ui.treeWidget_2->columnCount(), 4);
        QCOMPARE(w.window->ui.treeWidget_2->headerItem()->text(3), QString("Value"));
        QVERIFY(w.window->ui.checkBox->isChecked());
        QVERIFY(w.window->ui.checkBox->isHidden());
        // A status tip never stays: the status line comes back at once.
        w.window->ui.statusBar->showMessage("a tip");
        QVERIFY(w.window->ui.statusBar->currentMessage().contains("Number of records 0"));
    }

    void markingValuesFollowsTheMarkTableAndTheTitleRules() {
        Window w;
        QTreeWidgetItem* hive = w.loadHive("m.dat", marksHive);
        hive->setExpanded(true);
        w.window->ui.treeWidget->setCurrentItem(child(hive, "k"));
        QTreeWidgetItem* one = paneRow(*w.window, "one");
        QCOMPARE(one->text(0), QString("uncontrolled"));
        checkIcon(one, "cancel");
        QCOMPARE(paneRow(*w.window, "Default")->text(0), QString());
        const QString path = QString("C:\\m.dat") + QChar(0) + "k" + QChar(0) + "one";
        // A double-click on a value row toggles its mark. "controlled*" means added but not saved,
        // and the path joins the hive file, key and value with NUL characters.
        emit w.window->ui.treeWidget_2->itemDoubleClicked(one, 0);
        one = paneRow(*w.window, "one");
        QCOMPARE(one->text(0), QString("controlled*"));
        checkIcon(one, "accept");
        QCOMPARE(w.window->mAddedPaths, QStringList{path});
        QCOMPARE(w.window->windowTitle(), title + "*");
        QVERIFY(w.window->ui.actionSave->isEnabled());
        QVERIFY(w.window->ui.statusBar->currentMessage().endsWith(
            "Number of records 1          Modified"));
        // Toggling back removes the pending entry itself, so nothing stays queued and the title
        // loses its star rather than recording a removal.
        emit w.window->ui.treeWidget_2->itemDoubleClicked(one, 0);
        QCOMPARE(paneRow(*w.window, "one")->text(0), QString("uncontrolled"));
        QVERIFY(w.window->mAddedPaths.isEmpty());
        QCOMPARE(w.window->windowTitle(), title);
        // The default value's row takes no mark.
        emit w.window->ui.treeWidget_2->itemDoubleClicked(paneRow(*w.window, "Default"), 0);
        QCOMPARE(paneRow(*w.window, "Default")->text(0), QString());
        QVERIFY(w.window->mAddedPaths.isEmpty());
    }

    // Control is enabled when any selected row is uncontrolled, Uncontrol when any selected row is
    // controlled, so a mixed selection enables both and an empty one enables neither.
    void controlAndUncontrolFollowTheSelection_data() {
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("uncontrol");
        QTest::newRow("none selected") << QStringList() << QStringList() << false << false;
        QTest::newRow("uncontrolled") << QStringList() << QStringList{"one"} << true << false;
        QTest::newRow("controlled*") << QStringList{"one"} << QStringList{"one"} << false << true;
        QTest::newRow("mixed") << QStringList{"one"} << QStringList{"one", "two"} << true << true;
        QTest::newRow("all controlled")
            << QStringList{"one", "two"} << QStringList{"one", "two"} << false << true;
    }

    void controlAndUncontrolFollowTheSelection() {
        QFETCH(QStringList, marked);
        QFETCH(QStringList, selected);
        QFETCH(bool, control);
        QFETCH(bool, uncontrol);
        Window w;
        // The window is shown and made active because the enabling depends on which widget has
        // focus.
        w.window->show();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTreeWidgetItem* hive = w.loadHive("m.dat", marksHive);
        hive->setExpanded(true);
        w.window->ui.treeWidget->setCurrentItem(child(hive, "k"));
        for (const QString& name : marked)
            emit w.window->ui.treeWidget_2->itemDoubleClicked(paneRow(*w.window, name), 0);
        w.window->ui.treeWidget_2->setFocus();
        for (const QString& name : selected)
            paneRow(*w.window, name)->setSelected(true);
        QCOMPARE(w.window->ui.actionSet_watch->isEnabled(), control);
        QCOMPARE(w.window->ui.actionUnset_watch->isEnabled(), uncontrol);
        // Focus on the filter text: both off.
        w.window->ui.lineEdit->setFocus();
        QVERIFY(!w.window->ui.actionSet_watch->isEnabled());
        QVERIFY(!w.window->ui.actionUnset_watch->isEnabled());
    }

    // In the key tree the hive root enables neither action, while a selected plain key enables
    // Control; marking it checks its box and queues its NUL-joined path, and Uncontrol undoes
    // both.
    void theKeyTreesFocusRule() {
        Window w;
        w.window->show();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTreeWidgetItem* hive = w.loadHive("m.dat", marksHive);
        hive->setExpanded(true);
        QTreeWidget* tree = w.window->ui.treeWidget;
        tree->setFocus();
        tree->setCurrentItem(hive);
        QVERIFY(!w.window->ui.actionSet_watch->isEnabled());
        QVERIFY(!w.window->ui.actionUnset_watch->isEnabled());
        QTreeWidgetItem* k = child(hive, "k");
        tree->setCurrentItem(k);
        k->setSelected(true);
        QVERIFY(w.window->ui.actionSet_watch->isEnabled());
        QVERIFY(!w.window->ui.actionUnset_watch->isEnabled());
        w.window->ui.actionSet_watch->trigger();
        QCOMPARE(k->checkState(0), Qt::Checked);
        QCOMPARE(w.window->mAddedPaths, QStringList{QString("C:\\m.dat") + QChar(0) + "k"});
        QCOMPARE(w.window->windowTitle(), title + "*");
        QVERIFY(!w.window->ui.actionSet_watch->isEnabled());
        QVERIFY(w.window->ui.actionUnset_watch->isEnabled());
        w.window->ui.actionUnset_watch->trigger();
        QCOMPARE(k->checkState(0), Qt::Unchecked);
        QVERIFY(w.window->mAddedPaths.isEmpty());
        QCOMPARE(w.window->windowTitle(), title);
        // A box changed on a key that is not selected counts all the same; the window's own
        // setting of the boxes queues nothing.
        const QStringList other{QString("C:\\m.dat") + QChar(0) + "other"};
        // Checking "other" directly, with "k" selected, still queues its path. After applyList,
        // mAddedPaths is still exactly that one entry, with no duplicate and nothing extra.
        child(hive, "other")->setCheckState(0, Qt::Checked);
        QCOMPARE(w.window->mAddedPaths, other);
        w.window->applyList();
        QCOMPARE(w.window->mAddedPaths, other);
    }

    void spaceMarksOrUnmarksTheSelection() {
        Window w;
        w.window->show();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTreeWidgetItem* hive = w.loadHive("m.dat", marksHive);
        hive->setExpanded(true);
        w.window->ui.treeWidget->setCurrentItem(child(hive, "k"));
        QTreeWidget* pane = w.window->ui.treeWidget_2;
        pane->setFocus();
        // "one" is marked before the selection, so Space first meets a mixed selection and marks
        // every selected value, skipping "Default". Once all the selected values are controlled,
        // the next Space unmarks them and the pending changes cancel out.
        emit pane->itemDoubleClicked(paneRow(*w.window, "one"), 0);
        paneRow(*w.window, "one")->setSelected(true);
        paneRow(*w.window, "two")->setSelected(true);
        paneRow(*w.window, "Default")->setSelected(true);
        QTest::keyClick(pane, Qt::Key_Space);
        QCOMPARE(paneRow(*w.window, "one")->text(0), QString("controlled*"));
        QCOMPARE(paneRow(*w.window, "two")->text(0), QString("controlled*"));
        QCOMPARE(paneRow(*w.window, "Default")->text(0), QString());
        paneRow(*w.window, "Default")->setSelected(false);
        QTest::keyClick(pane, Qt::Key_Space);
        QCOMPARE(paneRow(*w.window, "one")->text(0), QString("uncontrolled"));
        QCOMPARE(paneRow(*w.window, "two")->text(0), QString("uncontrolled"));
        QCOMPARE(w.window->windowTitle(), title);
    }

    // The state lives in the PC's settings, never in the host user's.
    void windowStateDefaultsAndStoredValues() {
        Window w;
        // 800x600 is the size used when no stored size exists.
        QCOMPARE(w.window->size(), QSize(800, 600));
        // With nothing stored the columns fit the first values shown.
        showKey(*w.window, "HKEY_CURRENT_USER", {"Control Panel", "International"});
        const QFontMetrics metrics(w.window->ui.treeWidget_2->font());
        // With no stored widths, column 0 is sized wider than the text "uncontrolled*" plus 16
        // pixels.
        QVERIFY(w.window->ui.treeWidget_2->columnWidth(0) >
                metrics.horizontalAdvance("uncontrolled*") + 16);
        // Destroying the window writes its size into the PC's WindowStore. The host's own settings
        // under velmarion/icredit get no size entry.
        w.window.reset();
        QVERIFY(WindowStore().contains("MainWindow/size"));
        QVERIFY(!QSettings("velmarion", "icredit").contains("MainWindow/size"));
        {
            WindowStore store;
            store.setValue("MainWindow/size", QSize(640, 480));
            store.setValue("MainWindow/pos", QPoint(-2, -2));
            ViewStore view;
            view.setValue("ui.treeWidget_2_0", 77);
            view.setValue("ui.treeWidget_2_1", 123);
        }
        w.restart();
        showKey(*w.window, "HKEY_CURRENT_USER", {"Control Panel", "International"});
        QCOMPARE(w.window->ui.treeWidget_2->columnWidth(0), 77); // stored widths stay
        QCOMPARE(w.window->size(), QSize(640, 480));
        QCOMPARE(w.window->pos(), QPoint(0, 0)); // (-2, -2) counts as no position
        QCOMPARE(w.window->ui.treeWidget_2->columnWidth(0), 77);
        QCOMPARE(w.window->ui.treeWidget_2->columnWidth(1), 123);
        // The new size and position are saved at different times: the splitter and column widths
        // are in ViewStore right after close, while the size and position are checked only once
        // the window is destroyed.
        w.window->resize(700, 500);
        w.window->move(30, 40);
        w.window->close();
        {
            const ViewStore view;
            QVERIFY(!view.value("splitter").toByteArray().isEmpty());
            QCOMPARE(view.value("ui.treeWidget_2_1").toInt(), 123);
            QVERIFY(view.contains("ui.treeWidget_0"));
        }
        w.window.reset();
        {
            const WindowStore store;
            QCOMPARE(store.value("MainWindow/size").toSize(), QSize(700, 500));
            QCOMPARE(store.value("MainWindow/pos").toPoint(), QPoint(30, 40));
        }
        // The host's settings under the name "Velmarion" gain no splitter entry either, so the
        // view state too stays in the PC's store.
        QVERIFY(!QSettings("Velmarion", "icredit").contains("splitter"));
        w.restart();
        // A stored position that is not (-2, -2) is restored as is.
        QCOMPARE(w.window->pos(), QPoint(30, 40));
    }
};

TAVREL_GUI_TEST_MAIN(IcreditFrameTest)
#include "icredit_frame_test.moc"

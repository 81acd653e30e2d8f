// The values pane as a key is shown: its rows in name order with their marks, filled at once,
// and the marks of a list changed while the key's subkeys were read.
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QHeaderView>
#include <QSignalSpy>

using namespace icredit_test;

namespace {

// Names in both cases, digits and a punctuation mark, whose order is the locale's; an unnamed
// value beside a value named as the unnamed one is shown.
const std::string valuesHive =
    hiveText({"[\\k]", "@=sz:\"d\"", "\"beta\"=sz:\"1\"", "\"Alpha\"=dword:00000002",
              "\"_x\"=sz:\"4\"", "\"10\"=sz:\"5\"", "\"9\"=sz:\"6\"", "\"Default\"=sz:\"7\"",
              "\"Gamma\"=binary:0a", "[\\k\\sub]"});

QString valuePath(const QString& name) {
    return recordPath({"C:\\v.dat", "k", name});
}

// The order the pane's own sort gives rows of plain texts: the sort of a pane of rows made
// afresh, one by one, with the same names.
QStringList sortedAsThePaneSorts(const QStringList& names) {
    QTreeWidget pane;
    pane.setColumnCount(2);
    for (const QString& name : names)
        new QTreeWidgetItem(&pane, QStringList{QString(), name});
    pane.sortByColumn(1, Qt::AscendingOrder);
    QStringList sorted;
    for (int i = 0; i < pane.topLevelItemCount(); ++i)
        sorted << pane.topLevelItem(i)->text(1);
    return sorted;
}

QStringList columnTexts(const icredit& window, int column) {
    QStringList texts;
    for (int i = 0; i < window.ui.treeWidget_2->topLevelItemCount(); ++i)
        texts << window.ui.treeWidget_2->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

class IcreditValuesTest : public QObject {
    Q_OBJECT

    static void checkIcon(QTreeWidgetItem* row, const QString& name) {
        const QImage expected(":/images/" + name + "16.png");
        QVERIFY(!expected.isNull());
        QCOMPARE(row->icon(0).pixmap(16, 16).toImage().convertToFormat(expected.format()),
                 expected);
    }

    void showK(Window& w) {
        QTreeWidgetItem* hive = w.loadHive("v.dat", valuesHive);
        hive->setExpanded(true);
        w.window->ui.treeWidget->setCurrentItem(child(hive, "k"));
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(icredit); }

    void rowsAreInNameOrderWithTheirMarks() {
        Window w;
        w.window->mAddedPaths << valuePath("BETA") << valuePath("_x");
        w.window->mRemovedPaths << valuePath("alpha") << valuePath("_X");
        showK(w);
        const QStringList names = paneNames(*w.window);
        QCOMPARE(names, sortedAsThePaneSorts(names));
        QCOMPARE(names.size(), 8);
        QTreeWidget* pane = w.window->ui.treeWidget_2;
        QVERIFY(pane->isSortingEnabled());
        QCOMPARE(pane->sortColumn(), 1);
        // Pending paths are found without regard to case; a removal wins over an addition.
        const QList<QPair<QString, QString>> states{
            {"beta", "controlled*"}, {"Alpha", "uncontrolled*"}, {"_x", "uncontrolled*"},
            {"10", "uncontrolled"},  {"9", "uncontrolled"},      {"Gamma", "uncontrolled"}};
        for (const auto& [name, state] : states) {
            QTreeWidgetItem* row = paneRow(*w.window, name);
            QCOMPARE(row->text(0), state);
            checkIcon(row, state.startsWith("controlled") ? "accept" : "cancel");
        }
        // The unnamed value shows as "Default" beside a value of that name, and has no state;
        // rows of equal names keep the registry's order.
        QStringList defaultStates;
        for (int i = 0; i < pane->topLevelItemCount(); ++i)
            if (pane->topLevelItem(i)->text(1) == "Default")
                defaultStates << pane->topLevelItem(i)->text(0);
        QCOMPARE(defaultStates, (QStringList{QString(), "uncontrolled"}));
        QVERIFY(paneRow(*w.window, "Default")->icon(0).isNull());
        QCOMPARE(paneRow(*w.window, "Gamma")->text(3), QString("0A"));
    }

    // The rows enter the pane finished and at once: no row is announced or changed alone.
    void thePaneTakesTheRowsAtOnce() {
        Window w;
        QTreeWidgetItem* hive = w.loadHive("v.dat", valuesHive);
        hive->setExpanded(true);
        QAbstractItemModel* model = w.window->ui.treeWidget_2->model();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        w.window->ui.treeWidget->setCurrentItem(child(hive, "k"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt() + 1, 8);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(paneRow(*w.window, "beta")->text(0), QString("uncontrolled"));
        // Reloading shows the same rows again, each with its state.
        w.window->ui.actionReload->trigger();
        QCOMPARE(columnTexts(*w.window, 0).count("uncontrolled"), 7);
    }

    void otherColumnsSortAsBeforeAndARenamedRowSortsByItsNewName() {
        Window w;
        showK(w);
        QTreeWidget* pane = w.window->ui.treeWidget_2;
        pane->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(columnTexts(*w.window, 2),
                 (QStringList{"REG_BINARY", "REG_DWORD", "REG_SZ", "REG_SZ", "REG_SZ", "REG_SZ",
                              "REG_SZ", "REG_SZ"}));
        pane->sortByColumn(1, Qt::DescendingOrder);
        QStringList descending = sortedAsThePaneSorts(paneNames(*w.window));
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(paneNames(*w.window), descending);
        pane->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(pane->topLevelItem(0)->text(1), sortedAsThePaneSorts(paneNames(*w.window))[0]);
        pane->topLevelItem(0)->setText(1, "zzz");
        pane->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(pane->topLevelItem(pane->topLevelItemCount() - 1)->text(1), QString("zzz"));
        // The data's texts, made as they are asked for, sort as any texts; one set on a row
        // is the row's.
        pane->sortByColumn(3, Qt::AscendingOrder);
        QCOMPARE(columnTexts(*w.window, 3), sortedAsThePaneSorts(columnTexts(*w.window, 3)));
        QCOMPARE(paneRow(*w.window, "Alpha")->text(3), QString("2"));
        paneRow(*w.window, "Alpha")->setText(3, "set");
        QCOMPARE(paneRow(*w.window, "Alpha")->text(3), QString("set"));
    }

    // A window without stored widths fits the value columns to the first key shown: to the
    // rows in view (the first rows while the window is not shown yet), not to a name far down
    // a key of many values.
    void theFirstKeyShownFitsItsColumnsToTheRowsInView_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window not shown yet") << false;
    }
    void theFirstKeyShownFitsItsColumnsToTheRowsInView() {
        QFETCH(bool, shown);
        const QString near = "a" + QString(60, 'm');
        const QString far = "z" + QString(150, 'm');
        std::vector<std::string> lines{"[\\k]", "\"" + near.toStdString() + "\"=sz:\"1\"",
                                       "\"" + far.toStdString() + "\"=sz:\"2\""};
        for (int i = 0; i < 500; ++i)
            lines.push_back("\"v" + std::to_string(i) + "\"=sz:\"3\"");
        Window w;
        if (shown) {
            w.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        }
        QTreeWidgetItem* hive = w.loadHive("v.dat", hiveText(lines));
        hive->setExpanded(true);
        w.window->ui.treeWidget->setCurrentItem(child(hive, "k"));
        QTreeWidget* pane = w.window->ui.treeWidget_2;
        QCOMPARE(pane->topLevelItem(0)->text(1), near);
        QVERIFY(!pane->visualItemRect(pane->topLevelItem(pane->topLevelItemCount() - 1))
                     .intersects(pane->viewport()->rect()));
        const QFontMetrics metrics(pane->font());
        QVERIFY(pane->columnWidth(1) >= metrics.horizontalAdvance(near));
        QVERIFY(pane->columnWidth(1) < metrics.horizontalAdvance(far));
        QCOMPARE(pane->header()->resizeContentsPrecision(), 1000); // Qt's own, for the rest
    }

    // Reading the subkeys of a newly current key processes events; a mark that changes the
    // pending lists meanwhile shows when the key is shown.
    void marksChangedWhileTheSubkeysAreReadAreShown() {
        Window w;
        w.pc.write('C', "Users/Administrator/ntuser.dat",
                   hiveText({"[\\k]", "\"one\"=sz:\"1\"", "\"two\"=sz:\"2\"", "[\\k\\sub]"}));
        w.restart();
        QTreeWidgetItem* k = child(root(*w.window, "HKEY_CURRENT_USER"), "k");
        QVERIFY(k);
        QCOMPARE(k->childCount(), 0);
        const QString one = recordPath({"HKEY_CURRENT_USER", "k", "one"});
        icredit* window = w.window.get();
        QMetaObject::invokeMethod(
            window, [window, one] { window->mAddedPaths << one; }, Qt::QueuedConnection);
        window->ui.treeWidget->setCurrentItem(k);
        QCOMPARE(childNames(k), QStringList{"sub"});
        QCOMPARE(window->mAddedPaths, QStringList{one});
        QCOMPARE(paneRow(*window, "one")->text(0), QString("controlled*"));
        QCOMPARE(paneRow(*window, "two")->text(0), QString("uncontrolled"));
    }
};

TAVREL_GUI_TEST_MAIN(IcreditValuesTest)
#include "icredit_values_test.moc"

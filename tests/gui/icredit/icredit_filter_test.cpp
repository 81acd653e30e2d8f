// The filter row of the values pane and the selection actions.
#include "gui_test_main.h"
#include "window_fixture.h"

using namespace icredit_test;

namespace {

const std::string namesHive =
    hiveText({"[\\k]", "@=sz:\"d\"", "\"Run\"=sz:\"\"", "\"RunOnce\"=sz:\"\"", "\"NoRun\"=sz:\"\"",
              "\"shell32.dll\"=sz:\"\"", "\"ax\"=sz:\"\"", "\"bx\"=sz:\"\"", "\"cx\"=sz:\"\"",
              "\"a+b\"=sz:\"\"", "\"aab\"=sz:\"\""});

// Collects the column-1 text of every top-level pane row that is not hidden, then sorts it so the
// comparisons do not depend on the pane's row order; the default value shows here as "Default".
QStringList shownNames(const icredit& window) {
    QStringList names;
    for (int i = 0; i < window.ui.treeWidget_2->topLevelItemCount(); ++i)
        if (!window.ui.treeWidget_2->topLevelItem(i)->isHidden())
            names << window.ui.treeWidget_2->topLevelItem(i)->text(1);
    names.sort();
    return names;
}

// Same shape as shownNames, but it reads the pane's selected rows whatever their visibility, so a
// selection hidden by the filter still counts.
QStringList selectedNames(const icredit& window) {
    QStringList names;
    for (QTreeWidgetItem* row : window.ui.treeWidget_2->selectedItems())
        names << row->text(1);
    names.sort();
    return names;
}

} // namespace

class IcreditFilterTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a new Window with names.dat loaded and its key "k" made current, so the
    // values pane holds exactly the ten rows of namesHive; cleanup destroys the window so no
    // filter or selection leaks into the next test.
    void init() {
        w_ = std::make_unique<Window>();
        QTreeWidgetItem* hive = w_->loadHive("names.dat", namesHive);
        hive->setExpanded(true);
        w_->window->ui.treeWidget->setCurrentItem(child(hive, "k"));
    }
    void cleanup() { w_.reset(); }

    // Taken together, the rows show that the filter ignores case ("run" finds "Run" and "NoRun"),
    // matches anywhere in the name, takes "?" and "[...]" as wildcards, and takes "+" and "."
    // literally ("a+b" does not find "aab"). They also show that the default value is matched by
    // its shown name.
    void theFilterIsAWildcardSearchedAnywhere_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << ""
                               << QStringList{"a+b",     "aab",   "ax",  "bx",      "cx",
                                              "Default", "NoRun", "Run", "RunOnce", "shell32.dll"};
        QTest::newRow("run") << "run" << QStringList{"NoRun", "Run", "RunOnce"};
        QTest::newRow("*dll") << "*dll" << QStringList{"shell32.dll"};
        QTest::newRow("question mark") << "r?n" << QStringList{"NoRun", "Run", "RunOnce"};
        QTest::newRow("set") << "[ab]x" << QStringList{"ax", "bx"};
        QTest::newRow("plus") << "a+b" << QStringList{"a+b"};
        QTest::newRow("full stop") << "32.d" << QStringList{"shell32.dll"};
        QTest::newRow("the default value by its shown name") << "def" << QStringList{"Default"};
    }

    void theFilterIsAWildcardSearchedAnywhere() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        // Only the text is set and no button is pressed, so the pane must refilter on the text
        // change alone.
        w_->window->ui.lineEdit->setText(filter);
        QStringList expected = shown;
        expected.sort();
        QCOMPARE(shownNames(*w_->window), expected);
    }

    void clearShowsEveryRowAndKeepsTheSelection() {
        w_->window->ui.lineEdit->setText("run");
        paneRow(*w_->window, "Run")->setSelected(true);
        // pushButton is the clear button. It empties the text and shows all ten rows again, while
        // "Run", selected under the filter, stays selected.
        w_->window->ui.pushButton->click();
        QCOMPARE(w_->window->ui.lineEdit->text(), QString());
        QCOMPARE(shownNames(*w_->window).size(), 10);
        QCOMPARE(selectedNames(*w_->window), QStringList{"Run"});
    }

    void selectByFilterTakesARegularExpression_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("selected");
        // Unlike the filter, the mask is a regular expression: "^" and "$" anchor, case is still
        // ignored ("DLL$" finds "shell32.dll"), and an invalid pattern such as "*run" or an empty
        // one selects nothing.
        QTest::newRow("^run") << "^run" << QStringList{"Run", "RunOnce"};
        QTest::newRow("dll$") << "DLL$" << QStringList{"shell32.dll"};
        QTest::newRow("invalid") << "*run" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }

    void selectByFilterTakesARegularExpression() {
        QFETCH(QString, mask);
        QFETCH(QStringList, selected);
        // The filter "ax" and the selected "cx" are set up first so the checks can show two
        // things: the mask replaces the earlier selection rather than adding to it, and all ten
        // rows are shown again afterwards.
        w_->window->ui.lineEdit->setText("ax");
        paneRow(*w_->window, "cx")->setSelected(true);
        w_->dialogs.answerText(mask);
        w_->window->ui.actionSelect_by_mask->trigger();
        QCOMPARE(w_->dialogs.textRequests().last().title, QString("Mask"));
        QCOMPARE(w_->dialogs.textRequests().last().label, QString("Enter filename mask"));
        QCOMPARE(selectedNames(*w_->window), selected);
        QCOMPARE(shownNames(*w_->window).size(), 10);
    }

    void aCancelledMaskDeselectsEverything() {
        paneRow(*w_->window, "cx")->setSelected(true);
        // A nullopt answer stands for a cancelled dialog, which still deselects the row chosen
        // beforehand.
        w_->dialogs.answerText(std::nullopt);
        w_->window->ui.actionSelect_by_mask->trigger();
        QCOMPARE(selectedNames(*w_->window), QStringList());
    }

    void selectAllAndClearSelection() {
        w_->window->ui.actionSelect_All->trigger();
        QCOMPARE(selectedNames(*w_->window).size(), 10);
        w_->window->ui.actionClear_Selection->trigger();
        QCOMPARE(selectedNames(*w_->window), QStringList());
    }

    // Moving to the hive root and back to "k" refills the pane unfiltered even though "run" is
    // still typed; the filter is applied again only when its text changes, here to "runo".
    void anotherKeyShowsEveryRowUntilTheFilterChanges() {
        w_->window->ui.lineEdit->setText("run");
        QTreeWidgetItem* hive = root(*w_->window, "C:\\names.dat");
        w_->window->ui.treeWidget->setCurrentItem(hive);
        w_->window->ui.treeWidget->setCurrentItem(child(hive, "k"));
        QCOMPARE(shownNames(*w_->window).size(), 10);
        w_->window->ui.lineEdit->setText("runo");
        QCOMPARE(shownNames(*w_->window), QStringList{"RunOnce"});
    }

private:
    std::unique_ptr<Window> w_;
};

TAVREL_GUI_TEST_MAIN(IcreditFilterTest)
#include "icredit_filter_test.moc"

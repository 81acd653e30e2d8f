/*
 * Tests REditList, the dialog that lists a RegistryList's records beside pending additions and
 * removals, which it takes by reference. init makes a fresh temporary PC, list and scripted
 * dialogs and clears the view store before each test. cleanup fails the test when the scripted
 * dialogs report anything unexpected, then frees the members in reverse order. fillList loads the
 * shared volumes, hive files, records and pending lists. The tests check row texts and colours,
 * sorting, the filter mask, confirmed deletion and the kept dialog geometry.
 */
#include "REditList.h"
#include "editor_settings.h"
#include "gui_test_main.h"
#include "registry_list.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <win32_testing.hpp>

#include <memory>

namespace {

// Record paths join their parts with a NUL character: {"P", "K", "V"} gives P, NUL, K, NUL, V.
QString path(const QStringList& parts) {
    return parts.join(QChar(0));
}

// Each record path is a root, a key and, for a value, a value name. pending appears only in the
// pending additions.
const QString runKey = path({"HKEY_LOCAL_MACHINE\\Software", "Microsoft\\Run", "Tool"});
const QString hiveKey = path({"D:\\hive.dat", "Key"});
const QString orphan = path({"HKEY_CURRENT_USER", "Console"});
const QString removedKey = path({"HKEY_LOCAL_MACHINE\\System", "Select"});
const QString pending = path({"HKEY_CURRENT_USER", "Environment", "TEMP"});

// These are the backgrounds expected on every column: green for listed records, red for pending
// additions.
const QColor green(216, 245, 212);
const QColor red(245, 214, 212);

QStringList column(const QTreeWidget* tree, int column) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(column);
    return texts;
}

// Visible rows are returned as "key|value" from columns 2 and 3, so the filter cases check both
// texts.
QStringList shownKeys(const QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!tree->topLevelItem(i)->isHidden())
            texts << tree->topLevelItem(i)->text(2) + '|' + tree->topLevelItem(i)->text(3);
    return texts;
}

} // namespace

class REditListTest : public QObject {
    Q_OBJECT

    // A loaded list: the Run value on volume 1, two records of one hive key on a volume the dump
    // lacks, a record without hive file, and a record pending removal (in another letter case).
    void fillList() {
        // File 2 lies on volume 9, which mVolumes lacks, and record 8 has no entry in
        // mRecordFiles. mRecords takes hiveKey twice, so it holds five entries.
        VolumeRow volume;
        volume.number = 1;
        volume.serial = "3C5E1A2B7D9F0468";
        list_->mVolumes.insert(1, volume);
        list_->mFiles.insert(1, HiveFileRow{1, 1, "Windows\\System32\\config\\SOFTWARE"});
        list_->mFiles.insert(2, HiveFileRow{2, 9, "hive.dat"});
        list_->mRecords.insert(runKey, 3);
        list_->mRecords.insert(hiveKey, 5);
        list_->mRecords.insert(hiveKey, 7);
        list_->mRecords.insert(orphan, 8);
        list_->mRecords.insert(removedKey, 2);
        list_->mRecordFiles = {{3, 1}, {5, 2}, {7, 2}, {2, 1}};
        // The removal is stored upper-cased, so the dialog must match it without regard to case to
        // hide record 2.
        removed_ = QStringList{removedKey.toUpper()};
        added_ = QStringList{pending};
    }

private slots:
    void init() {
        pc_ = std::make_unique<win32::TemporaryPc>();
        list_ = std::make_unique<RegistryList>();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        ViewStore().clear();
        added_.clear();
        removed_.clear();
    }
    void cleanup() {
        QVERIFY2(dialogs_->unexpected().isEmpty(), qPrintable(dialogs_->unexpected().join('|')));
        dialogs_.reset();
        list_.reset();
        pc_.reset();
    }

    // Record 2 is absent because it is pending removal, and the pending addition comes first with
    // no number. Only the Run row gets a serial: its file lies on volume 1, while file 2 names the
    // missing volume 9 and record 8 has no file. Key texts join root and key with a backslash.
    void rowsWithTheirSerialsAndColours() {
        fillList();
        REditList dialog(*list_, added_, removed_, nullptr);
        QTreeWidget* tree = dialog.ui.twList;
        QCOMPARE(tree->topLevelItemCount(), 5);
        QCOMPARE(column(tree, 1), (QStringList{"", "3", "5", "7", "8"}));
        QCOMPARE(column(tree, 0), (QStringList{"", "3C5E1A2B7D9F0468", "", "", ""}));
        QCOMPARE(column(tree, 2),
                 (QStringList{"HKEY_CURRENT_USER\\Environment",
                              "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Run", "D:\\hive.dat\\Key",
                              "D:\\hive.dat\\Key", "HKEY_CURRENT_USER\\Console"}));
        QCOMPARE(column(tree, 3), (QStringList{"TEMP", "Tool", "", "", ""}));
        for (int i = 0; i < 5; ++i)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(tree->topLevelItem(i)->background(c).color(), i == 0 ? red : green);
        // Column 1's user-role data keeps the full NUL-joined path behind the shown texts.
        QCOMPARE(tree->topLevelItem(0)->data(1, Qt::UserRole).toString(), pending);
        QCOMPARE(tree->topLevelItem(2)->data(1, Qt::UserRole).toString(), hiveKey);
        QCOMPARE(dialog.windowTitle(), QString("Registry records"));
        QVERIFY(dialog.ui.checkBox->isHidden());
        QVERIFY(!dialog.ui.deleteButton->isEnabled());
        QCOMPARE(tree->columnWidth(3), 700);
    }

    // -1 gives an empty number text, while 0 stays "0". Paths of one or four parts give only the
    // number text, and three parts split into "P\K" and "V".
    void columnTexts_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("recordPath");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("value") << 12 << path({"P", "K", "V"}) << QStringList{"12", "P\\K", "V"};
        QTest::newRow("key") << 0 << path({"P", "K"}) << QStringList{"0", "P\\K"};
        QTest::newRow("pending") << -1 << path({"P", "K"}) << QStringList{"", "P\\K"};
        QTest::newRow("one part") << 4 << "P" << QStringList{"4"};
        QTest::newRow("four parts") << 4 << path({"P", "K", "V", "W"}) << QStringList{"4"};
    }
    void columnTexts() {
        QFETCH(int, number);
        QFETCH(QString, recordPath);
        QFETCH(QStringList, texts);
        QCOMPARE(RETreeWidgetItem::rowTexts(number, recordPath), texts);
    }

    // A record is built in ascending number after the pending row, yet sorting column 1 with
    // AscendingOrder puts 10 first and the pending row last. In column 2, "a\b" sorts before "D:"
    // and "HKEY...", so the order is not that of raw code units, under which lower-case 'a' would
    // follow them.
    void theOrderOfRows() {
        fillList();
        list_->mRecords.insert(path({"a", "b"}), 10);
        REditList dialog(*list_, added_, removed_, nullptr);
        QTreeWidget* tree = dialog.ui.twList;
        QCOMPARE(column(tree, 1), (QStringList{"", "3", "5", "7", "8", "10"}));
        tree->sortByColumn(1, Qt::AscendingOrder); // a click on the header
        QCOMPARE(column(tree, 1), (QStringList{"10", "8", "7", "5", "3", ""}));
        tree->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(column(tree, 2).first(), QString("a\\b"));
        QCOMPARE(column(tree, 2).last(), QString("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Run"));
    }

    // A row whose text changed sorts by its new text, in the column sorted before as in another.
    void aChangedTextSortsAnew() {
        fillList();
        REditList dialog(*list_, added_, removed_, nullptr);
        QTreeWidget* tree = dialog.ui.twList;
        // Record 3's number becomes "100". DescendingOrder then yields "", 5, 7, 8, 100, so 100
        // follows 8 as a number would, not as the text "100" against "5".
        tree->topLevelItem(1)->setText(1, "100");
        tree->sortItems(1, Qt::DescendingOrder);
        QCOMPARE(column(tree, 1), (QStringList{"", "5", "7", "8", "100"}));
        tree->sortItems(2, Qt::AscendingOrder);
        QCOMPARE(column(tree, 2).first(), QString("D:\\hive.dat\\Key"));
        // Row 0 held D:\hive.dat\Key after the sort; renamed "Zz", it must move to the end.
        tree->topLevelItem(0)->setText(2, "Zz");
        tree->sortItems(2, Qt::AscendingOrder);
        QCOMPARE(column(tree, 2).last(), QString("Zz"));
    }

    // The mask applies to the key or the value text, without regard to case. "." is literal, so
    // axb fails "a.b", and "?" stands for one character. An unclosed "[" shows no rows.
    void theFilter_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << "" << QStringList{"K\\a.b|",  "K\\axb|",           "K\\abc|",
                                                    "K\\x|a-c", "K\\Software\\Run|", "K\\y|RUNNER"};
        QTest::newRow("stars") << "*run*" << QStringList{"K\\Software\\Run|", "K\\y|RUNNER"};
        QTest::newRow("dot") << "a.b" << QStringList{"K\\a.b|"};
        QTest::newRow("question mark") << "a?c" << QStringList{"K\\abc|", "K\\x|a-c"};
        QTest::newRow("unclosed set") << "[abc" << QStringList();
    }
    void theFilter() {
        QFETCH(QString, mask);
        QFETCH(QStringList, shown);
        // Numbering from 1 gives each of the six records its own number.
        long number = 1;
        for (const QString& entry :
             {path({"K", "a.b"}), path({"K", "axb"}), path({"K", "abc"}), path({"K", "x", "a-c"}),
              path({"K", "Software\\Run"}), path({"K", "y", "RUNNER"})})
            list_->mRecords.insert(entry, number++);
        REditList dialog(*list_, added_, removed_, nullptr);
        dialog.ui.lineEdit->setText(mask);
        QCOMPARE(shownKeys(dialog.ui.twList), shown);
        // The clear button empties the mask, and all six rows show again.
        dialog.ui.pushButton->click();
        QVERIFY(dialog.ui.lineEdit->text().isEmpty());
        QCOMPARE(shownKeys(dialog.ui.twList).size(), 6);
    }

    void deletionChangesOnlyThePendingLists() {
        fillList();
        added_ << pending;
        REditList dialog(*list_, added_, removed_, nullptr);
        QTreeWidget* tree = dialog.ui.twList;
        QCOMPARE(tree->topLevelItemCount(), 6);
        // Only one of the two rows of the pending addition is selected, yet added_ ends empty.
        // Each selected hive-key row then appends hiveKey to removed_ once, giving two entries.
        tree->topLevelItem(0)->setSelected(true); // the pending addition (listed twice)
        tree->topLevelItem(3)->setSelected(true); // both records of the hive key
        tree->topLevelItem(4)->setSelected(true);
        QVERIFY(dialog.ui.deleteButton->isEnabled());

        dialogs_->answerMessage(QMessageBox::Cancel);
        dialog.ui.deleteButton->click();
        // Cancel leaves every row and both pending lists as they were.
        QCOMPARE(tree->topLevelItemCount(), 6);

        dialogs_->answerMessage(QMessageBox::Yes);
        dialog.ui.deleteButton->click();
        // Two boxes have been shown: the cancelled question and the confirmed one, whose text,
        // title, icon and buttons follow.
        QCOMPARE(dialogs_->messages().size(), 2);
        QCOMPARE(dialogs_->messages()[1].text, QString("Do you want to delete selected records?"));
        QVERIFY(dialogs_->messages()[1].title.isEmpty());
        QCOMPARE(dialogs_->messages()[1].icon, QMessageBox::NoIcon);
        QCOMPARE(dialogs_->messages()[1].buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(dialogs_->messages()[1].defaultButton, QMessageBox::Yes);
        QCOMPARE(tree->topLevelItemCount(), 3);
        QVERIFY(added_.isEmpty());
        QCOMPARE(removed_, (QStringList{removedKey.toUpper(), hiveKey, hiveKey}));
        QCOMPARE(list_->mRecords.size(), 5); // nothing reaches the list itself
        QVERIFY(!dialog.ui.deleteButton->isEnabled());
    }

    // The Delete key asks even when no row is selected, and a Yes with no selection changes
    // neither the rows nor the pending lists.
    void theDeleteKeyAsksEvenWithNothingSelected() {
        fillList();
        REditList dialog(*list_, added_, removed_, nullptr);
        dialogs_->answerMessage(QMessageBox::Yes);
        QTest::keyClick(dialog.ui.twList, Qt::Key_Delete);
        QCOMPARE(dialogs_->messages().size(), 1);
        QCOMPARE(dialog.ui.twList->topLevelItemCount(), 5);
        QCOMPARE(added_, QStringList{pending});
        QCOMPARE(removed_, QStringList{removedKey.toUpper()});
    }

    // Return in the filter edit must not accept the dialog; only the close button hides it.
    void enterDoesNotCloseTheDialog() {
        REditList dialog(*list_, added_, removed_, nullptr);
        dialog.show();
        QTest::keyClick(dialog.ui.lineEdit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        dialog.ui.closeButton->click();
        QVERIFY(!dialog.isVisible());
    }

    // With nothing stored the dialog opens at (200, 200) with 800 x 600; where it was left is
    // where it opens next.
    void thePlaceAndSizeAreKept() {
        QList<QRect> opened;
        // The queued callback runs inside edit's modal loop. It records where the dialog opened,
        // moves and resizes it, then closes it, so each close stores the new geometry. opened is
        // captured by reference, and it outlives the callback because edit blocks until the close.
        auto closeWhenShown = [&](QPoint moveTo, QSize resizeTo) {
            QTimer::singleShot(0, [&opened, moveTo, resizeTo] {
                auto* dialog = qobject_cast<REditList*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                opened << QRect(dialog->pos(), dialog->size());
                dialog->move(moveTo);
                dialog->resize(resizeTo);
                dialog->ui.closeButton->click();
            });
        };
        closeWhenShown(QPoint(120, 140), QSize(640, 480));
        REditList::edit(*list_, added_, removed_, nullptr);
        closeWhenShown(QPoint(0, 0), QSize(500, 400));
        REditList::edit(*list_, added_, removed_, nullptr);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0], QRect(QPoint(200, 200), QSize(800, 600)));
        QCOMPARE(opened[1], QRect(QPoint(120, 140), QSize(640, 480)));
        // The stored size is the last resize, and it lives in ViewStore rather than in the
        // QSettings store that the code names.
        QCOMPARE(ViewStore().value("size_").toSize(), QSize(500, 400));
        QVERIFY(
            !QSettings(QStringLiteral("Velmarion"), QStringLiteral("icredit")).contains("size_"));
    }

private:
    // init creates these members anew and cleanup frees them, so no list, dialog script or PC
    // state carries over between tests.
    std::unique_ptr<win32::TemporaryPc> pc_;
    std::unique_ptr<RegistryList> list_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    QStringList added_;
    QStringList removed_;
};

TAVREL_GUI_TEST_MAIN(REditListTest)
#include "redit_list_test.moc"

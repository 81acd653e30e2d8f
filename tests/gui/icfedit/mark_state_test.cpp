// The marks of the file pane: what Control and Uncontrol do to each mark.
#include "mark_state.h"

#include "gui_test_main.h"

namespace {

// The path has two backslashes after the drive letter, as in the pane's own pending lists.
const QString path = "C:\\\\Windows\\notepad.exe";
// A record key made of the volume's device name and the path below that volume.
const RecordKey key("\\Device\\HarddiskVolume1", "Windows\\notepad.exe");

struct Lists {
    QStringList pendingAdd;
    QStringList pendingRemove;
    QMap<QString, RecordKey> removedRecords;
    // The tests read these members back after each call to see what the marks functions changed.
    PendingMarks marks() { return {pendingAdd, pendingRemove, removedRecords}; }
    // The mark comes from the two pending lists and from whether the file is on the saved list.
    MarkState mark(bool listed) const { return markOf(pendingAdd, pendingRemove, listed, path); }
};

// Puts a file into the given mark the way the pane gets there.
Lists listsWithMark(MarkState mark, bool listed) {
    Lists lists;
    if (mark == AddPending)
        lists.pendingAdd << path;
    if (mark == RemovePending) {
        lists.pendingRemove << path;
        lists.removedRecords.insert(path, key);
    }
    return lists;
}

} // namespace

class MarkStateTest : public QObject {
    Q_OBJECT

private slots:
    // listed tells whether the file is on the saved list. An add pending on a listed file turns
    // into RemovePending on Uncontrol, not into Uncontrolled.
    void transitions_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("control");
        QTest::addColumn<int>("after");
        QTest::newRow("controlled, control") << int(Controlled) << true << true << int(Controlled);
        QTest::newRow("controlled, uncontrol")
            << int(Controlled) << true << false << int(RemovePending);
        QTest::newRow("uncontrolled, control")
            << int(Uncontrolled) << false << true << int(AddPending);
        QTest::newRow("uncontrolled, uncontrol")
            << int(Uncontrolled) << false << false << int(Uncontrolled);
        QTest::newRow("add pending, control")
            << int(AddPending) << false << true << int(AddPending);
        QTest::newRow("add pending, uncontrol")
            << int(AddPending) << false << false << int(Uncontrolled);
        QTest::newRow("add pending of a listed file, uncontrol")
            << int(AddPending) << true << false << int(RemovePending);
        QTest::newRow("remove pending, control")
            << int(RemovePending) << true << true << int(Controlled);
        QTest::newRow("remove pending, uncontrol")
            << int(RemovePending) << true << false << int(RemovePending);
    }

    void transitions() {
        QFETCH(int, before);
        QFETCH(bool, listed);
        QFETCH(bool, control);
        QFETCH(int, after);
        Lists lists = listsWithMark(MarkState(before), listed);
        QCOMPARE(int(lists.mark(listed)), before);
        if (control)
            markForControl(lists.marks(), path, listed);
        else
            markForUncontrol(lists.marks(), path, key, listed);
        QCOMPARE(int(lists.mark(listed)), after);
        // Neither list may hold the path twice, and a record is kept only while its removal is
        // pending.
        QVERIFY(lists.pendingAdd.count(path) <= 1);
        QVERIFY(lists.pendingRemove.count(path) <= 1);
        QCOMPARE(lists.removedRecords.contains(path), after == RemovePending);
    }

    // Marking the same file twice in the same way leaves a single entry and a single record.
    void twiceLeavesOneEntry() {
        Lists lists;
        markForControl(lists.marks(), path, false);
        markForControl(lists.marks(), path, false);
        QCOMPARE(lists.pendingAdd, QStringList{path});
        Lists listed;
        markForUncontrol(listed.marks(), path, key, true);
        markForUncontrol(listed.marks(), path, key, true);
        QCOMPARE(listed.pendingRemove, QStringList{path});
        QCOMPARE(listed.removedRecords.value(path), key);
    }

    // A pending list outweighs the saved list, and a pending add outweighs a pending removal when
    // both name the file.
    void pendingMarksWinOverTheList() {
        QCOMPARE(markOf({path}, {}, true, path), AddPending);
        QCOMPARE(markOf({}, {path}, true, path), RemovePending);
        QCOMPARE(markOf({path}, {path}, false, path), AddPending);
    }
};

TAVREL_GUI_TEST_MAIN(MarkStateTest)
#include "mark_state_test.moc"

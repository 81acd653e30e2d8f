// The check of an open list against the registry: each entry's key opened below its own place
// with the access of the OS version, a hive file mounted for each of its entries, and the
// current user's hive file read as HKEY_CURRENT_USER, whatever entries came before it and
// whatever the previous check found.
#include "gui_test_main.h"
#include "registry_record.hpp"
#include "window_fixture.h"

using namespace icredit_test;

namespace {

const QString title = "ZURUZ IC management tool for registry";

// The mounts and key opens of the registry, in order: "load <file>" and "open <subkey>".
QStringList mountsAndOpens() {
    QStringList calls;
    for (const RegistryCall& call : registry_calls())
        if (call.function == "RegLoadKeyA")
            calls << QString::fromStdString("load " + call.argument);
        else if (call.function == "RegOpenKeyExA")
            calls << QString::fromStdString("open " + call.argument);
    return calls;
}

QList<uint> openAccess() {
    QList<uint> access;
    for (const RegistryCall& call : registry_calls())
        if (call.function == "RegOpenKeyExA")
            access << call.access;
    return access;
}

} // namespace

class IcreditCheckTest : public QObject {
    Q_OBJECT

    void check(const QStringList& paths) {
        w_->window->mRegistryList.mRecords.clear();
        long number = 0;
        for (const QString& path : paths)
            w_->window->mRegistryList.mRecords.insert(path, ++number);
        w_->window->mRemovedPaths.clear();
        w_->window->setWindowTitle(title);
        registry_calls_clear();
        w_->window->checkData();
    }
    QStringList shownMissing(int box) const {
        return w_->dialogs.filesLists().size() > box ? w_->dialogs.filesLists()[box].entries
                                                     : QStringList();
    }

private slots:
    void init() { w_ = std::make_unique<Window>(); }
    void cleanup() {
        QVERIFY2(w_->dialogs.unexpected().isEmpty(),
                 qPrintable(w_->dialogs.unexpected().join('|')));
        w_.reset();
    }

    // Entries come in the list's order, the places one after another: each key is opened below
    // its own place, in the letter case listed, and a key that exists below one place is missing
    // below the next.
    void eachKeyIsOpenedBelowItsOwnPlace() {
        w_->pc.write('C', "h.dat", hiveText({"[\\]", "[\\k\\sub]", "[\\m]"}));
        const QString movedKey = recordPath({"HKEY_LOCAL_MACHINE\\System", "Microsoft"});
        const QString userKey = recordPath({"c:/users/administrator/NTUSER.DAT", "Gone"});
        check({recordPath({"C:\\h.dat", "k\\sub"}), recordPath({"C:\\h.dat", "m/"}),
               recordPath({"HKEY_CURRENT_USER", "Control Panel"}),
               recordPath({"HKEY_LOCAL_MACHINE\\Software", "Microsoft"}),
               recordPath({"HKEY_LOCAL_MACHINE\\SOFTWARE", "Microsoft"}),
               recordPath({"HKEY_LOCAL_MACHINE\\System", "Select"}), movedKey,
               recordPath({"hkey_local_machine\\software", "microsoft/"}), userKey,
               recordPath({"C:\\h.dat", ""})});
        QCOMPARE(mountsAndOpens(),
                 (QStringList{"load C:\\h.dat", "open icredit", "load C:\\h.dat",
                              "open icredit\\k\\sub", "load C:\\h.dat", "open icredit\\m",
                              "open Control Panel", "open SOFTWARE\\Microsoft",
                              "open Software\\Microsoft", "open System\\Microsoft",
                              "open System\\Select", "open Gone", "open software\\microsoft"}));
        QCOMPARE(openAccess(), QVector<uint>(10, 0x20119u).toList());
        QCOMPARE(w_->window->mRemovedPaths, (QStringList{movedKey, userKey}));
        QCOMPARE(shownMissing(0), (QStringList{"HKEY_LOCAL_MACHINE\\System\\Microsoft\\",
                                               "HKEY_CURRENT_USER\\Gone\\"}));
        QCOMPARE(w_->window->windowTitle(), title + '*');
    }

    // The current user's hive file and the access mask are those of the PC as each check
    // starts: a profile moved and an older OS between two checks change what the second finds.
    void eachCheckAsksForTheUserAndTheOsAgain() {
        const QString administrator =
            recordPath({"C:\\Users\\Administrator\\ntuser.dat", "Control Panel"});
        const QString other = recordPath({"C:\\Users\\Other\\ntuser.dat", "Control Panel"});
        check({administrator, other});
        QCOMPARE(mountsAndOpens(),
                 (QStringList{"open Control Panel", "load C:\\Users\\Other\\ntuser.dat",
                              "load C:\\Users\\Other\\ntuser.dat"}));
        QCOMPARE(openAccess(), QList<uint>{0x20119u});
        QCOMPARE(w_->window->mRemovedPaths, QStringList{other});

        w_->pc.config().environment["HOMEPATH"] = "\\Users\\Other";
        w_->pc.config().os.major = 5;
        w_->pc.config().os.minor = 1;
        w_->pc.apply();
        check({administrator, other});
        QCOMPARE(mountsAndOpens(),
                 (QStringList{"load C:\\Users\\Administrator\\ntuser.dat",
                              "load C:\\Users\\Administrator\\ntuser.dat", "open Control Panel"}));
        QCOMPARE(openAccess(), QList<uint>{0x20019u});
        QCOMPARE(w_->window->mRemovedPaths, QStringList{administrator});
        QCOMPARE(shownMissing(1),
                 QStringList{"C:\\Users\\Administrator\\ntuser.dat\\Control Panel\\"});
    }

private:
    std::unique_ptr<Window> w_;
};

TAVREL_GUI_TEST_MAIN(IcreditCheckTest)
#include "icredit_check_test.moc"

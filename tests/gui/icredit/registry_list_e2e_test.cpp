/*
 * Exercises RegistryList end to end with the real icregs on a fresh temporary PC. One slot loads
 * an absent list file, adds keys from the running system's hives and from a hive file, saves with
 * finish, and reloads. It then removes two keys, saves and reloads again, and finally stores and
 * reads back the list's location in the device; every step is checked through mErrors and
 * mRecords. Two further slots show that a list file with a foreign header, or one whose records
 * cannot be read, is refused and then blocks any change.
 */
#include "gui_test_main.h"
#include "registry_list.h"

#include <win32_testing.hpp>

namespace {

// Joins the root, the key and an optional value name with NUL characters, the form RegistryList
// uses for its record keys.
QString path(const QStringList& parts) {
    return parts.join(QChar(0));
}

} // namespace

// The front end against the real icregs, through the icregs.bat installed beside the GUI
// programs, on a fresh PC: the running registry's hives and a hive file, saved, reloaded and
// removed again.
class RegistryListE2eTest : public QObject {
    Q_OBJECT

    static void check(const RegistryList& list) {
        // Fails the slot and prints every collected error, joined by '|'.
        QVERIFY2(list.mErrors.isEmpty(), qPrintable(list.mErrors.join('|')));
    }

private slots:
    // Prepends the directory holding icregs.bat to PATH, so the list starts the installed tool by
    // name.
    void initTestCase() { qputenv("PATH", QByteArray(ICREGS_BAT_DIR) + ':' + qgetenv("PATH")); }

    void openAddSaveReloadRemove() {
        win32::TemporaryPc pc;
        const QString listFile = QString::fromUtf8("C:\\Users\\Administrator\\Списки\\реестр.rdb");
        // Creating a file inside Списки makes the folder exist, while the list file itself stays
        // absent, so the first load starts with no records.
        pc.write('C', "Users/Administrator/Списки/readme.txt", "lists live here");
        const QString software = path({"HKEY_LOCAL_MACHINE\\Software", "velmarion\\ZURUZ"});
        const QString service =
            path({"HKEY_LOCAL_MACHINE\\System", "ControlSet001\\Services\\tavrel", "Start"});
        const QString user = path({"HKEY_CURRENT_USER", "Control Panel\\International", "Locale"});
        const QString hive =
            path({"C:\\Users\\Default\\NTUSER.DAT", "Control Panel\\Desktop", "Wallpaper"});

        RegistryList list;
        QVERIFY(!list.mDuplicatedSerials);
        list.load(listFile);
        check(list);
        QVERIFY(list.mRecords.isEmpty());

        list.addKeys({software, service, user, hive}, nullptr);
        check(list);
        list.addKeys({path({"HKEY_LOCAL_MACHINE\\Software", "no such key"})}, nullptr);
        QVERIFY(!list.mErrors.isEmpty()); // a refused entry never reads as a success
        // Clearing the expected refusal lets finish and the checks after it be judged on their
        // own.
        list.mErrors.clear();
        QVERIFY2(list.finish(), qPrintable(list.mErrors.join('|')));

        list.load(listFile);
        check(list);
        // Keys come back in map order: the C: hive path sorts before the HKEY_ roots,
        // HKEY_CURRENT_USER sorts before HKEY_LOCAL_MACHINE, and Software sorts before System.
        QCOMPARE(list.mRecords.keys(), (QStringList{hive, user, software, service}));
        QCOMPARE(list.mVolumes.size(), 1);
        // Every listed file lies on C:, so only one volume appears.
        QCOMPARE(list.mVolumes.first().serial, QString("3C5E1A2B7D9F0468"));

        QStringList removed{service, hive};
        // removeKeys takes the list of paths by reference and may edit it.
        list.removeKeys(removed, nullptr);
        check(list);
        QCOMPARE(list.mRecords.keys(), (QStringList{user, software}));
        QVERIFY2(list.finish(), qPrintable(list.mErrors.join('|')));
        list.load(listFile);
        check(list);
        QCOMPARE(list.mRecords.keys(), (QStringList{user, software}));

        list.setLocationInDevice(listFile);
        check(list);
        QCOMPARE(list.locationInDevice(), listFile);
        check(list);
    }

    void aFileListIsRefusedBeforeIcregsRuns() {
        win32::TemporaryPc pc;
        pc.write('C', "Lists/files.fdb", "FILETSIL and more");
        RegistryList list;
        list.load("C:\\Lists\\files.fdb");
        QCOMPARE(list.mErrors, (QStringList{"Invalid file format",
                                            "Error while starting database initialization"}));
    }

    // A list whose records icregs cannot read is refused instead of being shown empty, so that a
    // save cannot overwrite it.
    void aDamagedListIsRefused() {
        win32::TemporaryPc pc;
        pc.write('C', "Lists/bad.rdb", std::string("REGISTRY") + std::string(40, '\xff'));
        RegistryList list;
        list.load("C:\\Lists\\bad.rdb");
        QVERIFY(!list.mErrors.isEmpty());
        QVERIFY(list.mRecords.isEmpty());
        list.mErrors.clear();
        list.addKeys({path({"HKEY_LOCAL_MACHINE\\Software", "velmarion"})}, nullptr);
        QCOMPARE(list.mErrors, QStringList{"File not selected"});
    }
};

TAVREL_GUI_TEST_MAIN(RegistryListE2eTest)
#include "registry_list_e2e_test.moc"

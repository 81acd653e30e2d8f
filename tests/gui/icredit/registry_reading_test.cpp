// Reading keys: locations, access masks by OS version, the hidden control-set link, and values
// larger than the first buffer.
#include "gui_test_main.h"
#include "hive_mount.h"
#include "registry_reading.h"
#include "registry_record.hpp"
#include "win32_testing.hpp"

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name. The rows are read with QFETCH in column order.
class RegistryReadingTest : public QObject {
    Q_OBJECT

private slots:
    // These rows show how splitLocation works. The root name is matched in any letter case, and
    // slashes become backslashes. A doubled separator after the root is dropped. A bare root, or a
    // root with a trailing separator, gives an empty key. HKEY_CLASSES_ROOT and file paths give
    // root 0 and an empty key.
    void locations_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<quintptr>("root");
        QTest::addColumn<QByteArray>("key");
        // HKEY is a pointer type, so roots are stored and compared as quintptr.
        const auto machine = quintptr(HKEY_LOCAL_MACHINE);
        QTest::newRow("root and key")
            << "HKEY_LOCAL_MACHINE\\Software" << machine << QByteArray("Software");
        QTest::newRow("doubled separator") << "HKEY_LOCAL_MACHINE\\\\System\\ControlSet001"
                                           << machine << QByteArray("System\\ControlSet001");
        QTest::newRow("slashes") << "hkey_local_machine/System/Select" << machine
                                 << QByteArray("System\\Select");
        QTest::newRow("bare root")
            << "HKEY_CURRENT_USER" << quintptr(HKEY_CURRENT_USER) << QByteArray();
        QTest::newRow("root with separator")
            << "HKEY_CURRENT_USER\\" << quintptr(HKEY_CURRENT_USER) << QByteArray();
        QTest::newRow("users") << "HKEY_USERS\\icredit\\x" << quintptr(HKEY_USERS)
                               << QByteArray("icredit\\x");
        QTest::newRow("other root") << "HKEY_CLASSES_ROOT\\x" << quintptr(0) << QByteArray();
        QTest::newRow("hive file")
            << "C:\\Users\\Default\\NTUSER.DAT" << quintptr(0) << QByteArray();
    }

    // Both the root and the key bytes must match the row. A row expecting root 0 also expects an
    // empty key.
    void locations() {
        QFETCH(QString, location);
        QFETCH(quintptr, root);
        QFETCH(QByteArray, key);
        const RegistryLocation split = splitLocation(location);
        QCOMPARE(quintptr(split.root), root);
        QCOMPARE(split.key, key);
    }

    // One splitter through keys of one place after another, as the check goes through a list:
    // each key lies below its own base, in the letter case of that base, also when the base
    // comes back after others.
    void keysBelowOneBaseAfterAnother() {
        // Each case holds a base location, a key to put below it, the expected root, and the
        // expected key bytes.
        struct Case {
            QString base;
            QString key;
            quintptr root;
            QByteArray split;
        };
        const auto machine = quintptr(HKEY_LOCAL_MACHINE);
        const auto user = quintptr(HKEY_CURRENT_USER);
        // Worked cases: "a/b/" under Software gives "Software\a\b", with slashes turned and one
        // trailing separator dropped. "k" followed by two backslashes keeps one of them. A leading
        // backslash is kept below a base key ("Software\\k") but dropped below a bare root. The
        // Cyrillic key is expected as one byte per character, not UTF-8. The last case returns to
        // the first base after all the others.
        const QList<Case> cases = {
            {"HKEY_LOCAL_MACHINE\\Software", "bench\\k1", machine, "Software\\bench\\k1"},
            {"HKEY_LOCAL_MACHINE\\Software", "a/b/", machine, "Software\\a\\b"},
            {"HKEY_LOCAL_MACHINE\\Software", "k\\\\", machine, "Software\\k\\"},
            {"HKEY_LOCAL_MACHINE\\Software", "", machine, "Software"},
            {"HKEY_LOCAL_MACHINE\\Software", "\\k", machine, "Software\\\\k"},
            {"hkey_local_machine\\software", "x", machine, "software\\x"},
            {"HKEY_LOCAL_MACHINE\\System", "Select", machine, "System\\Select"},
            {"HKEY_LOCAL_MACHINE\\\\System", "Select", machine, "System\\Select"},
            {"HKEY_LOCAL_MACHINE/Software", "x", machine, "Software\\x"},
            {"HKEY_LOCAL_MACHINE\\", "Software", machine, "Software"},
            {"HKEY_LOCAL_MACHINE", "Software\\x", machine, "Software\\x"},
            {"HKEY_CURRENT_USER", "Console", user, "Console"},
            {"HKEY_CURRENT_USER", "\\Console", user, "Console"},
            {"HKEY_CURRENT_USER", "", user, ""},
            {"HKEY_CURRENT_USER", "\\", user, ""},
            {"HKEY_USERS\\icredit", "k\\sub", quintptr(HKEY_USERS), "icredit\\k\\sub"},
            {"HKEY_CLASSES_ROOT\\x", "y", 0, ""},
            {"", "Software", 0, ""},
            {"HKEY_LOCAL_MACHINE\\Software", "\u041a\u043b\u044e\u0447", machine,
             "Software\\\xca\xeb\xfe\xf7"},
            {"HKEY_LOCAL_MACHINE\\Software", "bench", machine, "Software\\bench"},
        };
        // The simulated PC exists for as long as the splitter is used.
        win32::TemporaryPc pc;
        LocationSplitter splitter;
        for (const Case& c : cases) {
            const RegistryLocation split = splitter.split(c.base, c.key);
            const QString row = c.base + " + " + c.key;
            // The row text names the failing base and key, and the key check also prints the
            // actual split.
            QVERIFY2(quintptr(split.root) == c.root, qPrintable(row));
            QVERIFY2(split.key == c.split, qPrintable(row + ": " + split.key));
        }
    }

    // The expected masks differ only in bit 0x100. It is clear for versions 5.0 and 5.1 and set
    // from 5.2 on.
    void accessMasksByVersion_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<uint>("access");
        QTest::newRow("2000") << 5 << 0 << 0x20019u;
        QTest::newRow("XP") << 5 << 1 << 0x20019u;
        QTest::newRow("XP x64 and Server 2003") << 5 << 2 << 0x20119u;
        QTest::newRow("Vista") << 6 << 0 << 0x20119u;
        QTest::newRow("7") << 6 << 1 << 0x20119u;
    }

    // The simulated OS version is set and applied, then windowsVersion must return major << 8 |
    // minor. For example, 6.1 gives 0x601. That value is passed to registryAccess for a real open.
    void accessMasksByVersion() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(uint, access);
        win32::TemporaryPc pc;
        pc.config().os.major = major;
        pc.config().os.minor = minor;
        pc.apply();
        QCOMPARE(windowsVersion(), (major << 8) | minor);
        // Earlier recorded calls are cleared, so the last record is the open made by this key and
        // back() reads its access mask.
        registry_calls_clear();
        OpenRegistryKey key(splitLocation("HKEY_LOCAL_MACHINE\\Software"),
                            registryAccess(windowsVersion()));
        QVERIFY(key.isOpen());
        QCOMPARE(registry_calls().back().access, access);
    }

    // The whole name must match, in any letter case. A suffix such as "2" and the empty name are
    // both rejected.
    void currentControlSetInAnyLetterCase() {
        for (const char* name : {"CurrentControlSet", "currentcontrolset", "CURRENTcontrolSET"})
            QVERIFY(isCurrentControlSet(name));
        for (const char* name : {"ControlSet001", "CurrentControlSet2", ""})
            QVERIFY(!isCurrentControlSet(name));
    }

    // A value larger than the first buffer comes whole through the second call, whose name
    // size is passed afresh.
    void valuesLargerThanTheFirstBufferAreReadWhole() {
        // The root key holds three values, and the middle one has a 1000-character string. The
        // expected data is 1001 bytes, the string plus its terminating zero.
        win32::TemporaryPc pc;
        const std::string big(1000, 'b');
        pc.write('C', "big.dat",
                 "TAVREL-HIVE 1\n[\\]\n\"small\"=binary:01\n\"a rather long name\"=sz:\"" + big +
                     "\"\n\"after\"=dword:00000002\n");
        // Hive privileges are enabled before the file is mounted. The key opened is the one
        // hiveMountLocation names.
        enableHivePrivileges();
        HiveMount mount("C:\\big.dat");
        QVERIFY(mount.isMounted());
        OpenRegistryKey key(splitLocation(hiveMountLocation()), KEY_READ);
        const auto values = key.values();
        QCOMPARE(values.size(), size_t(3));
        QCOMPARE(values[1].name, QString("a rather long name"));
        QCOMPARE(values[1].data, QByteArray(big.c_str(), int(big.size()) + 1));
        // The value after the large one must still come back, decoded from dword 2.
        QCOMPARE(values[2].toString(), QString("2"));
        QList<QByteArray> names;
        QVERIFY(key.valueNames(names));
        QCOMPARE(names, (QList<QByteArray>{"small", "a rather long name", "after"}));
    }

    // Names of 254 and 255 characters sit around the limit: the 254-character name is listed and
    // the 255-character one is not. "z" comes after the dropped name and is still listed, so a
    // name that is too long is skipped without ending the enumeration.
    void subkeyNamesTooLongForTheBufferAreLeftOut() {
        win32::TemporaryPc pc;
        pc.write('C', "long.dat",
                 "TAVREL-HIVE 1\n[\\" + std::string(254, 'x') + "]\n[\\" + std::string(255, 'y') +
                     "]\n[\\z]\n");
        enableHivePrivileges();
        HiveMount mount("C:\\long.dat");
        QVERIFY(mount.isMounted());
        OpenRegistryKey key(splitLocation(hiveMountLocation()), KEY_READ);
        QCOMPARE(key.subkeyNames(), (QList<QByteArray>{QByteArray(254, 'x'), "z"}));
    }

    // A missing key leaves the object closed, and no registry handle stays open afterwards.
    void aKeyThatCannotBeOpenedReadsNothing() {
        win32::TemporaryPc pc;
        OpenRegistryKey key(splitLocation("HKEY_LOCAL_MACHINE\\Software\\NoSuchKey"), KEY_READ);
        QVERIFY(!key.isOpen());
        QCOMPARE(registry_open_handles(), size_t(0));
    }
};

TAVREL_GUI_TEST_MAIN(RegistryReadingTest)
#include "registry_reading_test.moc"

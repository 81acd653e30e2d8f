/*
 * Drives readDump and placeOf with small hand-built dumps and checks the four maps readDump fills:
 * volume rows by number, hive file rows by number, record number to file number, and record path
 * to record numbers. Each test builds its dump with dump(), whose three blocks of volumes, hive
 * files and key rows end in CRLF, and reads it through Maps::read against the context xp. A record
 * path is the place, the key name and an optional value name joined by NUL characters, as path()
 * builds them. The byte tests feed readDump encoded bytes and compare the result with reading the
 * text that consoleText decodes from the same bytes.
 */
#include "console_text.h"
#include "gui_test_main.h"
#include "registry_dump.h"

#include <QTextCodec>

namespace {

// Turns every LF into CRLF, because the dump's lines end in a carriage return and a line feed; a
// test that needs one bare LF puts it back afterwards.
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// Joins the parts with NUL characters, so {"C:\\a.dat", "M"} gives "C:\\a.dat", a NUL, then "M";
// two parts stand for a key and three for a value.
QString path(const QStringList& parts) {
    return parts.join(QChar(0));
}

// The machine the dumps are read against: its system folder, the profile folder and a volume
// serial. The test rows below show that the system hive on a volume with another serial stays a
// plain path.
const PlaceContext xp{"C:\\WINDOWS\\system32", "Documents and Settings\\admin", "3C5E1A2B7D9F0468"};

// A dump as icregs prints it for "#": three blocks, each closed by an empty line.
QString dump(const QByteArray& volumes, const QByteArray& files, const QByteArray& keys) {
    // Each row argument ends in "\n" and the next header starts with "\n", so an empty line closes
    // every block; with no rows, the empty line follows the header directly. The text is built as
    // Latin-1, so the tests patch in any non-ASCII name afterwards with QString::replace.
    return QString::fromLatin1(crlf("VolNo;FS Type;FS Codepage;FS serial number;Device;Files\n" +
                                    volumes + "\nFileNo;VolNo;Filename\n" + files +
                                    "\nRecNo;FileNo;Registry key name;Registry value name\n" +
                                    keys + "\n"));
}

} // namespace

class RegistryDumpTest : public QObject {
    Q_OBJECT

    struct Maps {
        // A later row for the same record number replaces the earlier file number.
        QMap<long, long> recordFiles;
        QMap<long, VolumeRow> volumes;
        QMap<long, HiveFileRow> files;
        // One path may hold several records; values() lists the latest first.
        QMultiMap<QString, long> records;
        // Hands readDump the four maps in the order it takes them; a second call adds to the maps
        // already filled instead of clearing them.
        void read(const QString& text, const PlaceContext& context = xp) {
            readDump(text, context, {recordFiles, volumes, files, records});
        }
    };

private slots:
    // Headers and closing empty lines only: no header line may be taken for a row.
    void theEmptyListGivesEmptyMaps() {
        Maps maps;
        maps.read(dump("", "", ""));
        QVERIFY(maps.volumes.isEmpty());
        QVERIFY(maps.files.isEmpty());
        QVERIFY(maps.records.isEmpty());
        QVERIFY(maps.recordFiles.isEmpty());
    }

    // Each row gives a hive's device, name and volume serial, and the place that placeOf must
    // return against xp. Case is ignored in the device, the name and the serial. The current
    // user's hive matches by its name under the profile folder, here even on drive E:. A hive that
    // matches nothing becomes the device followed by the name, and the device "N/A" puts "N/A: "
    // before the name.
    void thePlaceRule_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("place");
        const QString system = "3C5E1A2B7D9F0468";
        QTest::newRow("system hive")
            << "C:\\"
            << "WINDOWS\\system32\\config\\system" << system << "HKEY_LOCAL_MACHINE\\System";
        QTest::newRow("any case") << "c:\\"
                                  << "windows\\SYSTEM32\\CONFIG\\SYSTEM"
                                  << "3c5e1a2b7d9f0468"
                                  << "HKEY_LOCAL_MACHINE\\System";
        QTest::newRow("software hive")
            << "C:\\"
            << "WINDOWS\\system32\\config\\software" << system << "HKEY_LOCAL_MACHINE\\Software";
        QTest::newRow("current user by name alone")
            << "E:\\"
            << "DOCUMENTS AND SETTINGS\\Admin\\NTUSER.DAT" << system << "HKEY_CURRENT_USER";
        QTest::newRow("another serial") << "C:\\"
                                        << "WINDOWS\\system32\\config\\system"
                                        << "0000000062A41F3C"
                                        << "C:\\WINDOWS\\system32\\config\\system";
        QTest::newRow("another user's hive")
            << "C:\\"
            << "Documents and Settings\\guest\\ntuser.dat" << system
            << "C:\\Documents and Settings\\guest\\ntuser.dat";
        QTest::newRow("volume not here") << "N/A"
                                         << "hives\\user.dat"
                                         << "1122334455667788"
                                         << "N/A: hives\\user.dat";
    }
    void thePlaceRule() {
        QFETCH(QString, device);
        QFETCH(QString, name);
        QFETCH(QString, serial);
        QFETCH(QString, place);
        QCOMPARE(placeOf(device, name, serial, xp), place);
    }

    // Volume 1 carries the context's serial, volume 2 another serial, and volume 3 is not here.
    // Files 3 and 4 map to registry roots, and file 5 has a quoted name containing a semicolon.
    // Record 13's empty value name drops the third part. On the absent volume every slash becomes
    // a backslash, in the place ("N/A" reads "N\\A"), in the key and in the value, while
    // "Classes/x" on C: keeps its slash.
    void keyRowsBecomeRecordPaths() {
        Maps maps;
        maps.read(dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;2\n"
                       "2;FAT32;CP866;0000000062A41F3C;D:\\;1\n"
                       "3;NTFS;N/A;1122334455667788;N/A;1\n",
                       "3;1;WINDOWS\\system32\\config\\system\n"
                       "4;1;WINDOWS\\system32\\config\\software\n"
                       "5;2;\"hives\\a;b.dat\"\n"
                       "6;3;hives/user.dat\n",
                       "12;3;ControlSet001\\Services\\Foo;Start\n"
                       "13;3;ControlSet001\\Services\\Foo;\n"
                       "14;4;Classes/x;\n"
                       "15;5;Key;\"va;lue\"\n"
                       "16;6;Key/Sub;v/w\n"));
        const QMultiMap<QString, long> expected = {
            {path({"HKEY_LOCAL_MACHINE\\System", "ControlSet001\\Services\\Foo", "Start"}), 12},
            {path({"HKEY_LOCAL_MACHINE\\System", "ControlSet001\\Services\\Foo"}), 13},
            {path({"HKEY_LOCAL_MACHINE\\Software", "Classes/x"}), 14},
            {path({"D:\\hives\\a;b.dat", "Key", "va;lue"}), 15},
            {path({"N\\A: hives\\user.dat", "Key\\Sub", "v\\w"}), 16}};
        QCOMPARE(maps.records, expected);
        QCOMPARE(maps.recordFiles, (QMap<long, long>{{12, 3}, {13, 3}, {14, 4}, {15, 5}, {16, 6}}));
        QCOMPARE(maps.files.value(5).name, QString("hives\\a;b.dat"));
        QCOMPARE(maps.files.value(5).volume, 2L);
        QCOMPARE(maps.volumes.value(2).serial, QString("0000000062A41F3C"));
        QCOMPARE(maps.volumes.value(2).device, QString("D:\\"));
        QCOMPARE(maps.volumes.value(2).codepage, QString("CP866"));
        // Files is the last field on its line and keeps the carriage return of the CRLF line end.
        QCOMPARE(maps.volumes.value(2).files, QString("1\r"));
    }

    // Two doubled quotes inside the quoted field each read as one quote, and the unquoted name
    // then follows the device in the record path.
    void aQuotedHiveFileNameLosesItsQuotes() {
        Maps maps;
        maps.read(dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;1\n", "1;1;\"hives\\a,\"\"b\"\".dat\"\n",
                       "2;1;Key;\n"));
        QCOMPARE(maps.files.value(1).name, QString("hives\\a,\"b\".dat"));
        QCOMPARE(maps.records.keys(), QStringList{path({"C:\\hives\\a,\"b\".dat", "Key"})});
    }

    // Volume 2 has only five fields and is dropped. File 2 names volume 7, which is not listed;
    // the file row is still kept, but its record 11 is dropped. The file line "3;1" has too few
    // fields. Record 10 names file 5, which is not listed, and record 12 has too many fields.
    // Records 4 and 9 share one path and both stay.
    void duplicatesOrphansAndMalformedLines() {
        Maps maps;
        maps.read(dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;2\n"
                       "2;NTFS;N/A;3C5E1A2B7D9F0468;C:\\\n",
                       "1;1;hive.dat\n"
                       "2;7;elsewhere.dat\n"
                       "3;1\n",
                       "4;1;Key;Value\n"
                       "9;1;Key;Value\n"
                       "10;5;Orphan;\n"
                       "11;2;No volume;\n"
                       "12;1;Too;many;fields;here\n"));
        QCOMPARE(maps.records.values(path({"C:\\hive.dat", "Key", "Value"})), (QList<long>{9, 4}));
        QCOMPARE(maps.records.size(), 2);
        QCOMPARE(maps.volumes.keys(), QList<long>{1});
        QCOMPARE(maps.files.keys(), (QList<long>{1, 2}));
        QVERIFY(!maps.files.contains(0)); // the block's header is no row
        QVERIFY(!maps.recordFiles.contains(10));
        QVERIFY(!maps.recordFiles.contains(11));
    }

    // Rows of several hive files in any order, the orphans among them more than once: each row
    // takes the place of its own file, and only a volume that is not here turns its slashes.
    void eachRowTakesThePlaceOfItsOwnFile() {
        // Records 3 and 5 both name file 9, which is not listed; each is skipped without
        // disturbing the rows of files 1 and 2 around it.
        Maps maps;
        maps.read(dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;2\n"
                       "2;NTFS;N/A;1122334455667788;N/A;1\n",
                       "1;1;WINDOWS\\system32\\config\\software\n"
                       "2;2;hives/u.dat\n",
                       "1;1;A/b;\n"
                       "2;2;B;\n"
                       "3;9;Orphan;\n"
                       "4;1;C;v/w\n"
                       "5;9;Orphan;\n"
                       "6;2;D/e;x/y\n"));
        const QMultiMap<QString, long> expected = {
            {path({"HKEY_LOCAL_MACHINE\\Software", "A/b"}), 1},
            {path({"N\\A: hives\\u.dat", "B"}), 2},
            {path({"HKEY_LOCAL_MACHINE\\Software", "C", "v/w"}), 4},
            {path({"N\\A: hives\\u.dat", "D\\e", "x\\y"}), 6}};
        QCOMPARE(maps.records, expected);
        QCOMPARE(maps.recordFiles, (QMap<long, long>{{1, 1}, {2, 2}, {4, 1}, {6, 2}}));
    }

    // Rows in no order, a path held by records far apart, a record number given twice: the maps
    // are those that inserting the rows one by one gives.
    void rowsInAnyOrderFillTheMapsAsInsertedOneByOne() {
        // Record 3 comes twice, first on file 1 and then on file 2. recordFiles keeps 2, while
        // records keeps both paths.
        Maps maps;
        maps.read(dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;2\n", "1;1;a.dat\n2;1;b.dat\n",
                       "9;1;M;\n"
                       "3;1;Z;v\n"
                       "5;2;A;\n"
                       "4;1;M;\n"
                       "7;1;B;\n"
                       "3;2;Z;v\n"
                       "8;1;M;\n"
                       "1;1;A;\n"));
        const QString a = "C:\\a.dat";
        const QString b = "C:\\b.dat";
        QMultiMap<QString, long> records;
        records.insert(path({a, "M"}), 9);
        records.insert(path({a, "Z", "v"}), 3);
        records.insert(path({b, "A"}), 5);
        records.insert(path({a, "M"}), 4);
        records.insert(path({a, "B"}), 7);
        records.insert(path({b, "Z", "v"}), 3);
        records.insert(path({a, "M"}), 8);
        records.insert(path({a, "A"}), 1);
        QCOMPARE(maps.records, records);
        // The three records of one path come back latest first: 8, then 4, then 9.
        QCOMPARE(maps.records.values(path({a, "M"})), (QList<long>{8, 4, 9}));
        QCOMPARE(maps.recordFiles,
                 (QMap<long, long>{{1, 1}, {3, 2}, {4, 1}, {5, 2}, {7, 1}, {8, 1}, {9, 1}}));
    }

    // Key rows as the tool quotes them, and lines that are no rows: quoted numbers, names with
    // ";" and doubled quotes, a quoted empty value name, an empty key name, Cyrillic, a line
    // without its carriage return, a lone quote that hides the separators before it, too few and
    // too many fields.
    void quotedAndMalformedKeyRows() {
        Maps maps;
        QString text = dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;1\n", "1;1;h.dat\n",
                            "\"2\";\"1\";\"a;b\";\"c\"\"d\"\n"
                            "3;1;{key};\"\"\n"
                            "4;1;\"\";x\n"
                            "5;1;k;\"\n"
                            "6;1\n"
                            "7;1;a;b;c\n"
                            "8;1;last\n"
                            "9;1;\"q\"\n");
        // The Cyrillic key is patched in after dump() has built its Latin-1 text.
        text.replace("{key}", QStringLiteral("Ключ"));
        // Only record 8's line loses its carriage return.
        text.replace("8;1;last\r\n", "8;1;last\n");
        maps.read(text);
        const QString h = "C:\\h.dat";
        // Quoted numbers count as numbers. A quoted empty value name gives a key path, as an
        // absent value does. An empty key name with a value keeps an empty middle part. Lines of
        // two or five fields and the line ending in a lone quote give no record, and records 8 and
        // 9, with no value field, read as keys.
        const QMultiMap<QString, long> expected = {{path({h, "a;b", "c\"d"}), 2},
                                                   {path({h, QStringLiteral("Ключ")}), 3},
                                                   {path({h, "", "x"}), 4},
                                                   {path({h, "last"}), 8},
                                                   {path({h, "q"}), 9}};
        QCOMPARE(maps.records, expected);
        QCOMPARE(maps.recordFiles, (QMap<long, long>{{2, 1}, {3, 1}, {4, 1}, {8, 1}, {9, 1}}));
    }

    // Codecs for the encoded dump and tails spliced into it: the single NUL goes in front of the
    // hive file block's header, and the longer tail goes at the end, with one row after its NUL.
    void theBytesGiveTheMapsOfTheirText_data() {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("CP866") << QByteArray("IBM866") << QByteArray();
        QTest::newRow("CP1251") << QByteArray("windows-1251") << QByteArray();
        QTest::newRow("a codec of several bytes a character")
            << QByteArray("UTF-8") << QByteArray();
        QTest::newRow("a NUL ends the dump")
            << QByteArray("windows-1251") << QByteArray(1, '\0') + "9;1;Cut;\r\n\r\n";
        QTest::newRow("a NUL before the second block ends")
            << QByteArray("IBM866") << QByteArray("\0", 1);
    }
    // The dump's bytes as the tool wrote them, read a line at a time: the maps of the whole text
    // decoded at once, up to the first NUL.
    void theBytesGiveTheMapsOfTheirText() {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, tail);
        QTextCodec* textCodec = QTextCodec::codecForName(codec);
        const QString text = dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;2\n"
                                  "2;NTFS;N/A;1122334455667788;N/A;1\n",
                                  "1;1;{hive}\n"
                                  "2;2;h/{hive}\n",
                                  "1;1;{key};{value}\n"
                                  "2;1;\"{key};x\";\"\"\"{value}\"\"\"\n"
                                  "3;2;{key}/y;\n"
                                  "4;1;{key};\"\n")
                                 .replace("{hive}", QStringLiteral("Кусты\\ветка.dat"))
                                 .replace("{key}", QStringLiteral("Программы\\Ключ"))
                                 .replace("{value}", QStringLiteral("Значение"));
        // UTF-8 turns each Cyrillic letter into several bytes, so character and byte offsets
        // differ.
        QByteArray bytes = textCodec->fromUnicode(text);
        // The lone NUL lands right before "FileNo", after the volume block and its empty line; any
        // other tail is appended after the last empty line.
        if (!tail.isEmpty())
            bytes.insert(tail == QByteArray(1, '\0') ? bytes.indexOf("FileNo") : bytes.size(),
                         tail);
        Maps fromBytes;
        // The byte overload gets the raw bytes and the codec; its maps must equal the ones read
        // from the decoded text.
        readDump(bytes, textCodec, xp,
                 {fromBytes.recordFiles, fromBytes.volumes, fromBytes.files, fromBytes.records});
        Maps fromText;
        fromText.read(consoleText(bytes, textCodec));
        QCOMPARE(fromBytes.records, fromText.records);
        QCOMPARE(fromBytes.recordFiles, fromText.recordFiles);
        QCOMPARE(fromBytes.volumes.keys(), fromText.volumes.keys());
        // Volume and hive file rows are compared field by field.
        for (const VolumeRow& row : fromText.volumes) {
            const VolumeRow& read = fromBytes.volumes[row.number];
            QCOMPARE(
                QStringList({read.fsType, read.codepage, read.serial, read.device, read.files}),
                QStringList({row.fsType, row.codepage, row.serial, row.device, row.files}));
        }
        QCOMPARE(fromBytes.files.keys(), fromText.files.keys());
        for (const HiveFileRow& row : fromText.files) {
            QCOMPARE(fromBytes.files[row.number].volume, row.volume);
            QCOMPARE(fromBytes.files[row.number].name, row.name);
        }
        // With the dump cut before the hive file block, no volumes and no records come out of the
        // bytes.
        if (tail == QByteArray(1, '\0')) {
            QVERIFY(fromBytes.volumes.isEmpty() && fromBytes.records.isEmpty());
            return;
        }
        // Record 4 ends in a lone quote and is dropped, and record 9 after the NUL never appears.
        // Record 2 loses the quotes around its key and value and keeps one of each doubled quote.
        // Record 3, on the absent volume, turns its slashes.
        const QString hive = QStringLiteral("C:\\Кусты\\ветка.dat");
        const QString key = QStringLiteral("Программы\\Ключ");
        const QString value = QStringLiteral("Значение");
        const QMultiMap<QString, long> expected = {
            {path({hive, key, value}), 1},
            {path({hive, key + ";x", "\"" + value + "\""}), 2},
            {path({QStringLiteral("N\\A: h\\Кусты\\ветка.dat"), key + "\\y"}), 3}};
        QCOMPARE(fromBytes.records, expected);
    }

    // A second dump read into the same maps replaces volume 1 and file 1, while records 1 and 2
    // both stay, under different paths.
    void laterRowsReplaceEarlierOnesAndRecordsAccumulate() {
        Maps maps;
        maps.read(dump("1;NTFS;N/A;3C5E1A2B7D9F0468;C:\\;1\n", "1;1;one.dat\n", "1;1;Key;\n"));
        maps.read(dump("1;NTFS;N/A;3C5E1A2B7D9F0468;E:\\;1\n", "1;1;two.dat\n", "2;1;Key;\n"));
        QCOMPARE(maps.volumes.value(1).device, QString("E:\\"));
        QCOMPARE(maps.files.value(1).name, QString("two.dat"));
        QCOMPARE(maps.records.size(), 2);
    }
};

TAVREL_GUI_TEST_MAIN(RegistryDumpTest)
#include "registry_dump_test.moc"

// The text of every value type, data shorter than its type, and the expansion of strings.
#include "gui_test_main.h"
#include "registry_value.h"
#include "win32_testing.hpp"

#include <windows.h>

namespace {

// Each int is cut to a char, so values such as 0xFF can be written as plain numbers.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

} // namespace

// One simulated PC is built in initTestCase for all rows and functions, and it is released in
// cleanupTestCase.
class RegistryValueTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pc_ = std::make_unique<win32::TemporaryPc>(); }
    void cleanupTestCase() { pc_.reset(); }

    // Worked rows: REG_NONE and REG_BINARY show uppercase hex. REG_SZ stops at the first zero, and
    // three non-ASCII bytes give three characters, so the text is not read as UTF-8. A dword is
    // little-endian and signed, so FF FF FF FF gives -1, while the big-endian 00 00 01 00 gives
    // 256. Data shorter than its type falls back to hex ("010203"). A qword of 00 00 00 00 01 00
    // 00 00 is 2^32. REG_LINK is UTF-16 up to its zero, and an odd trailing byte is dropped. In
    // REG_MULTI_SZ each zero becomes a space.
    void texts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << bytes({0x0A, 0xFF}) << "REG_NONE"
                              << "0AFF";
        QTest::newRow("none, empty") << 0 << QByteArray() << "REG_NONE"
                                     << "";
        QTest::newRow("sz") << 1 << QByteArray("text\0rest", 9) << "REG_SZ"
                            << "text";
        QTest::newRow("sz without zero") << 1 << QByteArray("abc") << "REG_SZ"
                                         << "abc";
        QTest::newRow("sz, Cyrillic")
            << 1 << QByteArray("\xCF\xF0\xE8\0", 4) << "REG_SZ" << QString::fromUtf8("При");
        // %SystemRoot% is expanded from the simulated PC's environment.
        QTest::newRow("expand_sz")
            << 2 << QByteArray("%SystemRoot%\\system32\0", 22) << "REG_EXPAND_SZ"
            << "C:\\Windows\\system32";
        QTest::newRow("binary") << 3 << bytes({1, 0xAB}) << "REG_BINARY"
                                << "01AB";
        QTest::newRow("binary, empty") << 3 << QByteArray() << "REG_BINARY"
                                       << "";
        QTest::newRow("dword -1") << 4 << bytes({0xFF, 0xFF, 0xFF, 0xFF}) << "REG_DWORD"
                                  << "-1";
        QTest::newRow("dword 1") << 4 << bytes({1, 0, 0, 0}) << "REG_DWORD"
                                 << "1";
        QTest::newRow("dword short") << 4 << bytes({1, 2, 3}) << "REG_DWORD"
                                     << "010203";
        QTest::newRow("big endian 256") << 5 << bytes({0, 0, 1, 0}) << "REG_DWORD_BIG_ENDIAN"
                                        << "256";
        QTest::newRow("big endian short") << 5 << bytes({7}) << "REG_DWORD_BIG_ENDIAN"
                                          << "07";
        QTest::newRow("link") << 6 << bytes({'\\', 0, 'R', 0, 0, 0, 'x', 0}) << "REG_LINK"
                              << "\\R";
        QTest::newRow("link without zero") << 6 << bytes({'a', 0, 'b'}) << "REG_LINK"
                                           << "a";
        QTest::newRow("multi_sz") << 7 << QByteArray("a\0b\0\0", 5) << "REG_MULTI_SZ"
                                  << "a b  ";
        QTest::newRow("qword -1") << 11 << QByteArray(8, '\xFF') << "REG_QWORD"
                                  << "-1";
        QTest::newRow("qword big") << 11 << bytes({0, 0, 0, 0, 1, 0, 0, 0}) << "REG_QWORD"
                                   << "4294967296";
        QTest::newRow("qword short") << 11 << bytes({1, 2, 3, 4}) << "REG_QWORD"
                                     << "01020304";
        // Types 8, 9, 10, 12 and 42 have no text of their own, and the same rows run for each of
        // them.
        for (int type : {8, 9, 10, 12, 42})
            QTest::newRow(qPrintable(QString("type %1").arg(type)))
                << type << bytes({1}) << "Unknown type"
                << "Unknown type";
    }

    void texts() {
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, typeName);
        QFETCH(QString, text);
        // The data alone in an allocation of its own size: a read beyond it is caught.
        std::vector<char> exact(data.begin(), data.end());
        // The value is built from a name, a type number and a raw pointer with a length. Its text
        // comes from those bytes alone.
        const RegistryValue value("v", type, exact.data(), static_cast<int>(exact.size()));
        QCOMPARE(value.typeName(), typeName);
        QCOMPARE(value.toString(), text);
    }

    // One expansion of the 20000-character variable fits whole. Two expansions need 40000
    // characters, and the result is then an empty string rather than a cut one.
    void anExpansionLongerThanTheBufferIsEmpty() {
        pc_->config().environment["LONG"] = std::string(20000, 'x');
        pc_->apply();
        QCOMPARE(RegistryValue::expandEnvironment("%LONG%").size(), 20000);
        QCOMPARE(RegistryValue::expandEnvironment("%LONG%%LONG%"), QString());
    }

private:
    std::unique_ptr<win32::TemporaryPc> pc_;
};

TAVREL_GUI_TEST_MAIN(RegistryValueTest)
#include "registry_value_test.moc"

// Texts through the PC's ANSI code page: a single-byte page gives a unit a byte, UTF-8 fewer
// units than bytes, and the text ends where the conversion ended.
#include "ansi_text.h"
#include "gui_test_main.h"

#include <win32_testing.hpp>

class AnsiTextTest : public QObject {
    Q_OBJECT
private slots:
    void textsCrossInBothDirections_data() {
        QTest::addColumn<unsigned>("codePage");
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<QString>("text");
        QTest::newRow("1251") << 1251u << QByteArray("\xcf\xf0\xe8 1")
                              << QString::fromUtf8("При 1");
        QTest::newRow("UTF-8, two-byte letters")
            << 65001u << QByteArray("\xd0\x9f\xd1\x80\xd0\xb8") << QString::fromUtf8("При");
        QTest::newRow("UTF-8, a surrogate pair")
            << 65001u << QByteArray("a\xf0\x9f\x98\x80z") << QString::fromUtf8("a😀z");
        QTest::newRow("a zero inside")
            << 1251u << QByteArray("a\0b", 3) << QString("a") + QChar(0) + "b";
        QTest::newRow("empty") << 1251u << QByteArray() << QString();
    }
    void textsCrossInBothDirections() {
        QFETCH(unsigned, codePage);
        QFETCH(QByteArray, ansi);
        QFETCH(QString, text);
        win32::TemporaryPc pc;
        pc.config().ansi_code_page = codePage;
        pc.apply();
        QCOMPARE(fromAnsi(ansi), text);
        QCOMPARE(fromAnsi(ansi.constData(), ansi.size()), text);
        QCOMPARE(toAnsi(text), ansi);
    }
};

TAVREL_GUI_TEST_MAIN(AnsiTextTest)
#include "ansi_text_test.moc"

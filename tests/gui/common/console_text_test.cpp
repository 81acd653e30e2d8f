#include "console_text.h"
#include "gui_test_main.h"

#include <QTextCodec>

namespace {

// Every byte value but NUL, where the tools' text ends.
QByteArray everyByte() {
    QByteArray bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

} // namespace

class ConsoleTextTest : public QObject {
    Q_OBJECT
private slots:
    void consoleCodePagesDecodeAsTheirCodecs_data() {
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("CP866") << QByteArray("IBM866");
        QTest::newRow("CP1251") << QByteArray("windows-1251");
    }
    // The table of a console code page gives what its codec gives for the whole text at once:
    // every byte value, the Cyrillic of the tools' messages, line ends, cuts at a NUL.
    void consoleCodePagesDecodeAsTheirCodecs() {
        QFETCH(QByteArray, codec);
        QTextCodec* codePage = QTextCodec::codecForName(codec);
        QVERIFY(CodePageTable::of(codePage));
        const QString message = QString::fromUtf8("Ошибка: список повреждён.\r\n");
        const QByteArray messageBytes = codePage->fromUnicode(message);
        const QList<QByteArray> texts = {everyByte(), messageBytes, "1;2;\"a;b\"\r\n\r\nx\n\r",
                                         QByteArray(), everyByte() + everyByte()};
        for (const QByteArray& bytes : texts)
            QCOMPARE(consoleText(bytes, codePage), codePage->toUnicode(bytes));
        QCOMPARE(consoleText(messageBytes, codePage), message);
        QCOMPARE(consoleText(messageBytes + '\0' + messageBytes, codePage), message);
        QCOMPARE(consoleText(QByteArray("\0tail", 5), codePage), QString());
    }

    // Other codecs have no table: their text is decoded by the codec itself.
    void otherCodecsDecodeThroughTheCodec() {
        QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
        QVERIFY(!CodePageTable::of(utf8));
        QVERIFY(!CodePageTable::of(nullptr));
        QCOMPARE(consoleText(QByteArray("\xd0\x96\xd0\xb8\0\xd0\x96", 7), utf8),
                 QString::fromUtf8("Жи"));
    }

    // A reader decodes many lines into one text: nothing of a longer line may stay in it.
    void decodingReplacesWhatTheTextHeld() {
        const CodePageTable* table = CodePageTable::of(QTextCodec::codecForName("windows-1251"));
        QVERIFY(table);
        QString text;
        table->decode("\xc4\xeb\xe8\xed\xed\xe0\xff;\xf1\xf2\xf0\xee\xea\xe0\r", text);
        QCOMPARE(text, QString::fromUtf8("Длинная;строка\r"));
        table->decode("\xca\xee", text);
        QCOMPARE(text, QString::fromUtf8("Ко"));
        table->decode("", text);
        QVERIFY(text.isEmpty());
    }

    void theBytesBeforeTheFirstNul() {
        const QByteArray bytes("ab\0cd\0", 6);
        QCOMPARE(bytesBeforeNul(bytes), std::string_view("ab"));
        QCOMPARE(static_cast<const void*>(bytesBeforeNul(bytes).data()),
                 static_cast<const void*>(bytes.constData()));
        QCOMPARE(cutAtNul(bytes), QByteArray("ab"));
        QCOMPARE(bytesBeforeNul(QByteArray("abc")), std::string_view("abc"));
        QCOMPARE(cutAtNul(QByteArray("abc")), QByteArray("abc"));
        QVERIFY(bytesBeforeNul(QByteArray()).empty());
    }
};

TAVREL_GUI_TEST_MAIN(ConsoleTextTest)
#include "console_text_test.moc"

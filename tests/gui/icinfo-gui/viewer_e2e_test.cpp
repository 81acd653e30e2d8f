#include "TpmLogReader.h"
#include "device_loaders.h"
#include "gui_test_main.h"

#include <QProgressBar>
#include <QRegularExpression>

#include <win32_testing.hpp>

// The viewer's queries against the real icinfo and the card of a fresh default PC, through the
// icinfo.bat installed beside the programs.
class ViewerE2eTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("PATH", QByteArray(ICINFO_BAT_DIR) + ':' + qgetenv("PATH")); }

    void theDefaultCardIsReadAsItsOwnerWroteIt() {
        win32::TemporaryPc pc;
        const QRegularExpression cyrillic("^[А-ЯЁа-яё]+$");

        const auto device = loadDeviceInfo();
        QCOMPARE(device->error, QString());
        QCOMPARE(device->statusCode, QString("4B"));
        QCOMPARE(device->statusText, QString("ARM ABI"));

        const auto who = loadWhoInfo();
        QCOMPARE(who->error, QString());
        QVERIFY2(cyrillic.match(who->lastName).hasMatch(), qPrintable(who->lastName));
        QVERIFY(!who->login.isEmpty());
        QCOMPARE(who->administrator, QString("YES"));

        QVERIFY(loadKeyInfo()->text.startsWith("Checking connected AUM ... "));

        QProgressBar bar;
        const auto users = loadUsers(&bar);
        QCOMPARE(users->error, QString());
        QVERIFY(!users->users.isEmpty());
        QCOMPARE(users->users.first().login, who->login);
        QCOMPARE(bar.value(), 950);

        const int mainCount = loadMainLogTotal();
        QVERIFY(mainCount > 0);
        QVERIFY(loadIntLogTotal() > 0);

        TpmLogReader reader(MainLog);
        QCOMPARE(reader.total(), mainCount);
        int arrived = 0;
        connect(&reader, &TpmLogReader::dataChanged, this, [&] { ++arrived; });
        reader.record(0);
        QVERIFY(QTest::qWaitFor([&] { return arrived == std::min(mainCount, 100); }, 120000));
        QVERIFY(reader.record(0)->contains("[000"));
    }
};

TAVREL_GUI_TEST_MAIN(ViewerE2eTest)
#include "viewer_e2e_test.moc"

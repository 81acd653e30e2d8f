#include "TpmLogReader.h"
#include "TpmWhoWidget.h"
#include "device_loaders.h"
#include "gui_test_main.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTranslator>

#include <win32_testing.hpp>

namespace {

// The user's language for the tools the test starts, as the environment sets it, until the end
// of the scope.
class HostLanguage {
public:
    explicit HostLanguage(const QByteArray& lang) {
        for (const char* name : names)
            saved_ << qgetenv(name);
        for (const char* name : names)
            qunsetenv(name);
        qputenv("LANG", lang);
    }
    ~HostLanguage() {
        for (int i = 0; i < names.size(); ++i)
            if (saved_.at(i).isNull())
                qunsetenv(names.at(i));
            else
                qputenv(names.at(i), saved_.at(i));
    }
    HostLanguage(const HostLanguage&) = delete;
    HostLanguage& operator=(const HostLanguage&) = delete;

private:
    const QList<const char*> names = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    QList<QByteArray> saved_;
};

} // namespace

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

        const LogTotals totals = loadLogTotals();
        const int mainCount = totals.main;
        QVERIFY(mainCount > 0);
        QVERIFY(totals.integrity > 0);

        TpmLogReader reader(MainLog, mainCount);
        int arrived = 0;
        connect(&reader, &TpmLogReader::dataChanged, this, [&] { ++arrived; });
        reader.record(0);
        QVERIFY(QTest::qWaitFor([&] { return arrived == std::min(mainCount, 100); }, 120000));
        QVERIFY(reader.record(0)->contains("[000"));
    }

    // icinfo answers the flags in the user's language; the page's word for yes is the same
    // word, so the boxes show the card's flags in either language.
    void theCurrentUserFlagsReadInEitherLanguage_data() {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("administrator");
        QTest::newRow("English") << QByteArray("en_US.UTF-8") << QString() << "YES";
        QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8") << "icinfo-gui_ru"
                                 << "ДА";
    }
    void theCurrentUserFlagsReadInEitherLanguage() {
        QFETCH(QByteArray, lang);
        QFETCH(QString, translation);
        QFETCH(QString, administrator);
        win32::TemporaryPc pc;
        const HostLanguage language(lang);
        QTranslator translator;
        if (!translation.isEmpty()) {
            QVERIFY(translator.load(translation, ICINFO_BAT_DIR));
            QCoreApplication::installTranslator(&translator);
        }
        const auto who = loadWhoInfo();
        QCOMPARE(who->administrator, administrator);
        const TpmWhoWidget page(*who);
        QCoreApplication::removeTranslator(&translator);
        QList<bool> checked;
        for (const QCheckBox* box : page.flagBoxes())
            checked << box->isChecked();
        // The default card's user: not blocked, an administrator who may change the password
        // and log on through.
        QCOMPARE(checked, QList<bool>({false, true, true, true}));
    }
};

TAVREL_GUI_TEST_MAIN(ViewerE2eTest)
#include "viewer_e2e_test.moc"

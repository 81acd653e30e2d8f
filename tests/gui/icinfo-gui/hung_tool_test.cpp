// The viewer with an icinfo that hangs: the window answers while the tool runs, a run ends at the
// wait limit with its failure shown, and closing the window ends a load and its tool at once.
#include "CentralWidget.h"
#include "MainWindow.h"
#include "TpmDeviceWidget.h"
#include "TpmMainLogWidget.h"
#include "TpmWhoWidget.h"
#include "console_tool.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "hung_tool.h"
#include "log_fixtures.h"
#include "scripted_dialogs.h"

#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace std::chrono_literals;

namespace {

// Long enough for every run that does not hang, on a busy machine too.
const std::chrono::milliseconds shortLimit = 3s;

const QStringList fixedNodes = {"Main device log", "Integrity control device log", "Who",
                                "Key info", "Device information"};

QStringList topTexts(QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

} // namespace

class HungToolTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    void init() {
        FakeIcinfoTest::init();
        setSmallDevice(*fake_);
    }
    void cleanup() {
        viewer::setToolWaitLimit(30s);
        FakeIcinfoTest::cleanup();
    }

    // The load's first query hangs: the window still handles its events, and its close ends the
    // load and the tool, with no query after it.
    void theWindowAnswersWhileTheFirstLoadHangsAndItsCloseEndsIt() {
        fake_->hold(countArguments);
        Watchdog watchdog(*fake_);
        MainWindow window;
        window.show();
        bool answered = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            if (!fake_->heldRunStarted())
                return;
            probe.stop();
            answered = window.centralArea()->loading() && fake_->heldRunAlive();
            window.close();
        });
        probe.start(0);
        QVERIFY(waitForLoad(*window.centralArea()));
        QVERIFY(answered);
        QVERIFY(!fake_->heldRunAlive());
        QCOMPARE(fake_->runs(), QList<QStringList>{countArguments});
    }

    // The device query hangs past the limit: it fails, so the load goes on without "Users".
    void aHungQueryOfTheFirstLoadEndsAtTheLimit() {
        viewer::setToolWaitLimit(shortLimit);
        fake_->hold(deviceArguments);
        Watchdog watchdog(*fake_);
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        QVERIFY(fake_->heldRunStarted());
        QVERIFY(!fake_->heldRunAlive());
        QCOMPARE(topTexts(central.tree()), fixedNodes);
    }

    // The main log's page (asked for as its page is built during the load) hangs past the limit:
    // the page's failure is shown.
    void aHungLogPageEndsAtTheLimitWithItsFailureShown() {
        fake_->hold(pageArguments(MainLog, 0, 3));
        Watchdog watchdog(*fake_);
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        viewer::setToolWaitLimit(shortLimit);
        MainWindow window;
        window.show();
        QVERIFY(waitForLoad(*window.centralArea()));
        QTreeWidget* tree = window.centralArea()->tree();
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(QTest::qWaitFor([&] { return !dialogs.messages().isEmpty(); }, arrivalLimitMs));
        QCOMPARE(dialogs.messages().at(0).text, QString("Error in wait for finished"));
        QVERIFY(fake_->heldRunStarted());
        QVERIFY(!fake_->heldRunAlive());
    }

    // A log page's tool hangs (well within its limit): closing the window ends it at once.
    void closingTheWindowEndsAHungLogPage() {
        fake_->hold(pageArguments(MainLog, 0, 3));
        Watchdog watchdog(*fake_);
        MainWindow window;
        window.show();
        QVERIFY(waitForLoad(*window.centralArea()));
        window.centralArea()->tree()->setCurrentItem(window.centralArea()->tree()->topLevelItem(0));
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        QElapsedTimer closing;
        closing.start();
        window.close();
        QVERIFY(!fake_->heldRunAlive());
        QVERIFY(closing.elapsed() < 30000);
    }

    // While the integrity log's tool hangs, the current user's page is built at once.
    void aQueryDuringAHungLogReadDoesNotWaitForIt() {
        fake_->hold(pageArguments(IntegrityLog, 0, 3));
        Watchdog watchdog(*fake_);
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        QTreeWidget* tree = central.tree();
        tree->setCurrentItem(tree->topLevelItem(1));
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        QElapsedTimer selecting;
        selecting.start();
        tree->setCurrentItem(tree->topLevelItem(2));
        QVERIFY(selecting.elapsed() < 30000);
        QVERIFY(fake_->heldRunAlive());
        auto* who = qobject_cast<TpmWhoWidget*>(central.pages()->currentWidget());
        QVERIFY(who);
        QCOMPARE(who->table()->topLevelItem(4)->text(1), QString("akornilov"));
    }

    // Another node is picked while the current user's query runs: once that page is built, the
    // page of the node picked last is on show, and the user's page is gone.
    void aSelectionDuringAPageQueryIsShownAfterIt() {
        fake_->hold({"-p", "-w"});
        Watchdog watchdog(*fake_);
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        QTreeWidget* tree = central.tree();
        QTimer picker;
        connect(&picker, &QTimer::timeout, [&] {
            if (!fake_->heldRunStarted())
                return;
            picker.stop();
            tree->setCurrentItem(tree->topLevelItem(4));
            fake_->release();
        });
        picker.start(0);
        tree->setCurrentItem(tree->topLevelItem(2));
        QVERIFY(!picker.isActive());
        QCOMPARE(tree->currentItem(), tree->topLevelItem(4));
        QVERIFY(qobject_cast<TpmDeviceWidget*>(central.pages()->currentWidget()));
        QCOMPARE(central.pages()->count(), 2);
    }
};

TAVREL_GUI_TEST_MAIN(HungToolTest)
#include "hung_tool_test.moc"

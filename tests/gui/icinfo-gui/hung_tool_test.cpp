// The viewer with an icinfo that hangs: the window answers while the tool runs, a run ends at the
// wait limit with its failure shown, and closing the window ends a load and its tool at once.
#include "CentralWidget.h"
#include "MainWindow.h"
#include "TpmKeyInfoWidget.h"
#include "TpmMainLogWidget.h"
#include "TpmWhoWidget.h"
#include "console_tool.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "hung_tool.h"
#include "log_fixtures.h"
#include "printed_pdf.h"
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

// A click on the tree's top-level item, as a person makes it.
void click(QTreeWidget* tree, int item) {
    const QRect place = tree->visualItemRect(tree->topLevelItem(item));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, place.center());
}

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
        QVERIFY(showPageOf(central, tree->topLevelItem(2)));
        QVERIFY(fake_->heldRunAlive());
        auto* who = qobject_cast<TpmWhoWidget*>(central.pages()->currentWidget());
        QVERIFY(who);
        QCOMPARE(who->table()->topLevelItem(4)->text(1), QString("akornilov"));
    }

    // Who, then Device information, whose query hangs, then Key info, picked with the mouse:
    // while the device is read the blank page shows (and prints nothing) under the wait cursor,
    // and the device's page never shows, not even once its query would have ended.
    void onlyThePageOfTheLastSelectionEverShows() {
        QStringList shown;
        MainWindow window;
        window.show();
        CentralWidget& central = *window.centralArea();
        QVERIFY(waitForLoad(central));
        fake_->hold(deviceArguments);
        Watchdog watchdog(*fake_);
        connect(central.pages(), &QStackedWidget::currentChanged, this,
                [&] { shown << central.pages()->currentWidget()->metaObject()->className(); });
        QTreeWidget* tree = central.tree();
        click(tree, 2);
        QVERIFY(QTest::qWaitFor([&] { return !central.reading(); }, arrivalLimitMs));
        QVERIFY(qobject_cast<TpmWhoWidget*>(central.pages()->currentWidget()));

        click(tree, 4);
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        QCOMPARE(central.pages()->currentWidget(), central.blankPage());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->topLevelItem(4)});
        PrintedPdf blank;
        central.print(blank.printer());
        QVERIFY(!blank.exists());

        click(tree, 3);
        QVERIFY(!fake_->heldRunAlive());
        QVERIFY(QTest::qWaitFor([&] { return !central.reading(); }, arrivalLimitMs));
        fake_->release();
        QCoreApplication::processEvents();
        QVERIFY(qobject_cast<TpmKeyInfoWidget*>(central.pages()->currentWidget()));
        QCOMPARE(tree->currentItem(), tree->topLevelItem(3));
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->topLevelItem(3)});
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(shown, QStringList({"TpmWhoWidget", "QWidget", "TpmKeyInfoWidget"}));
        QCOMPARE(central.pages()->count(), 2);
    }

    // Ctrl+R while the current user's query hangs: the query ends at once and the tree is loaded
    // anew.
    void ctrlRDuringAPageQueryReloads() {
        MainWindow window;
        QVERIFY(showActive(window));
        CentralWidget& central = *window.centralArea();
        fake_->hold({"-p", "-w"});
        Watchdog watchdog(*fake_);
        click(central.tree(), 2);
        QVERIFY(QTest::qWaitFor([&] { return fake_->heldRunStarted(); }, arrivalLimitMs));
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!fake_->heldRunAlive());
        QVERIFY(central.loading());
        QVERIFY(waitForLoad(central));
        QCOMPARE(fake_->runs().count(countArguments), 2);
        QCOMPARE(central.pages()->currentWidget(), central.blankPage());
        QCOMPARE(topTexts(central.tree()), fixedNodes + QStringList("Users"));
        QVERIFY(!QApplication::overrideCursor());
    }
};

TAVREL_GUI_TEST_MAIN(HungToolTest)
#include "hung_tool_test.moc"

/*
 * Tests CentralWidget's tree and page stack against a fake_ scripted in init: a main log of 150
 * records, an integrity log of 3, a device in status 4B, 20 pages of 50 user records of which
 * three carry logins, and one who entry. The tree lists five fixed nodes and, for a 4B device, a
 * Users node with a child per user with a login. Pages are built when a node is selected; log
 * pages stay in the stack while other pages are dropped when the selection moves. Further tests
 * check reloads, closing during a load, pane and window sizes in English and Russian, and
 * printing.
 */
#include "CentralWidget.h"
#include "MainWindow.h"
#include "TpmDeviceWidget.h"
#include "TpmIntLogWidget.h"
#include "TpmLogTreeModel.h"
#include "TpmMainLogWidget.h"
#include "TpmUserWidget.h"
#include "TpmUsersWidget.h"
#include "TpmWhoWidget.h"
#include "device_loaders.h"
#include "gui_test_main.h"
#include "log_fixtures.h"
#include "printed_pdf.h"
#include "scripted_dialogs.h"

#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QWindow>

namespace {

// One header line and one data line for the -p -d query; status fills the Device status (code)
// column, on which the Users node depends.
QByteArray deviceOutput(const QByteArray& status) {
    return "Device SN;Production time;Production date;Installation time;Installation date;"
           "Device status (str);Device status (code);Device ID\r\n"
           "1042;14:30;12/03/2019;09:15;02/09/2019;ARM ABI;" +
           status + ";A0.A1\r\n";
}

// One page of 50 user records numbered from 50*page+1; the first logins.size() records take those
// logins and the rest have an empty login, so usersOutput(3, {"petr"}) numbers 151..200 with petr
// at 151.
QByteArray usersOutput(int page, const QList<QByteArray>& logins) {
    QByteArray output = "Record number;AUM ID;Initialization Date;Last name;First name;Fathers "
                        "name;Login;User role;Password expiry (days);Password expiry (count);IK "
                        "expiry (days);Password\r\n";
    for (int i = 1; i <= 50; ++i) {
        const QByteArray login = i <= logins.size() ? logins.at(i - 1) : QByteArray();
        output += QByteArray::number(50 * page + i) + ";" +
                  (login.isEmpty() ? "00.00.00.00.00.00.00.00" : "0C.44.19.02.11.00.00.3E") +
                  ";03/09/2019;L;F;P;" + login + ";User;60;300;365;\r\n";
    }
    return output;
}

// The query for user page page: start at 50*page+1, count 50, so page 3 starts at 151.
QStringList usersArguments(int page) {
    return {"-s", QString::number(50 * page + 1), "-c", "50", "-p", "-u"};
}

// Top-level texts in order, each followed by its children's texts indented by two spaces; only two
// levels are walked.
QStringList treeTexts(QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        texts << tree->topLevelItem(i)->text(0);
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
            texts << "  " + tree->topLevelItem(i)->child(j)->text(0);
    }
    return texts;
}

// The top-level nodes 0..4 in order; Users, when present, is node 5.
const QStringList fixedNodes = {"Main device log", "Integrity control device log", "Who",
                                "Key info", "Device information"};

// The runs of the load's own queries, the log pages' runs left out.
int loadQueries(const FakeIcinfo& fake) {
    // Each run whose last argument is neither -m nor -i adds one, the bool converting to 0 or 1.
    int queries = 0;
    for (const QStringList& run : fake.runs())
        queries += run.last() != "-m" && run.last() != "-i";
    return queries;
}

// The two languages a window is shown in: English, and Russian from the viewer's catalogue.
void languageRows() {
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("English") << QString();
    QTest::newRow("Russian") << "icinfo-gui_ru";
}

// Puts a row's catalogue, if it has one, into the translator and installs it; the translator
// leaves the application as it goes.
bool installCatalogue(QTranslator& translator, const QString& catalogue) {
    // An empty catalogue, the English row, succeeds with nothing installed; otherwise both the
    // load and the install must succeed.
    return catalogue.isEmpty() || (translator.load(catalogue, ICINFO_GUI_DIR) &&
                                   QCoreApplication::installTranslator(&translator));
}

// How many times the -p -d device query has run.
int devicQueries(const FakeIcinfo& fake) {
    return static_cast<int>(fake.runs().count({"-p", "-d"}));
}

} // namespace

class NavigationTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    // User page 3 is set twice; the tree tests expect petr, so the later setOutput is the one
    // answered.
    void init() {
        FakeIcinfoTest::init();
        setTotals(*fake_, 150, 3);
        setLog(*fake_, MainLog, 150);
        setLog(*fake_, IntegrityLog, 3);
        fake_->setOutput({"-p", "-d"}, deviceOutput("4B"));
        fake_->setOutput(usersArguments(0), usersOutput(0, {"olga", "", "ivan"}));
        for (int page = 1; page < 20; ++page)
            fake_->setOutput(usersArguments(page), usersOutput(page, {}));
        fake_->setOutput(usersArguments(3), usersOutput(3, {"petr"}));
        fake_->setOutput({"-p", "-w"},
                         "AUM ID;Last name;First name;Fathers name;Login;Successful logins;"
                         "Failed logins;Blocked flag;Administrator;Change password "
                         "permission;Autologon enabled\r\n"
                         "0C.3A;Kornilov;Anton;Ilyich;akornilov;27;2;NO;YES;YES;YES\r\n");
    }

    // Before the load ends the tree is empty and loading() is true; afterwards the user record
    // with an empty login is left out, and the blank page is on show.
    void theTreeListsTheDeviceNodesInOrder() {
        CentralWidget central;
        QVERIFY(central.loading());
        QCOMPARE(central.tree()->topLevelItemCount(), 0);
        QVERIFY(waitForLoad(central));
        QCOMPARE(treeTexts(central.tree()),
                 fixedNodes + QStringList({"Users", "  olga", "  ivan", "  petr"}));
        QCOMPARE(central.pages()->currentWidget(), central.blankPage());
        QVERIFY(central.tree()->isEnabled());
    }

    // Status 2A, or device output that is only an error line, leaves out the Users node and never
    // runs the first user page.
    void usersOnlyForADeviceInStatus4B_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::newRow("other status") << deviceOutput("2A");
        QTest::newRow("unreadable") << QByteArray("Error: device is in wrong mode.\r\n");
    }
    void usersOnlyForADeviceInStatus4B() {
        QFETCH(QByteArray, device);
        fake_->setOutput({"-p", "-d"}, device);
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        QCOMPARE(treeTexts(central.tree()), fixedNodes);
        QVERIFY(!fake_->runs().contains(usersArguments(0)));
    }

    // Device, who and device again: each move destroys the page left, which the QPointers show by
    // going null.
    void pagesMadePerSelectionGoWhenTheSelectionMoves() {
        ScriptedDialogs dialogs;
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        QTreeWidget* tree = central.tree();
        QVERIFY(showPageOf(central, tree->topLevelItem(4)));
        QPointer<QWidget> device = central.pages()->currentWidget();
        QVERIFY(qobject_cast<TpmDeviceWidget*>(device));
        QVERIFY(showPageOf(central, tree->topLevelItem(2)));
        QVERIFY(device.isNull());
        QPointer<QWidget> who = central.pages()->currentWidget();
        QVERIFY(qobject_cast<TpmWhoWidget*>(who));
        QVERIFY(showPageOf(central, tree->topLevelItem(4)));
        QVERIFY(who.isNull());
        // One -p -d run for the load plus one for each of the two device pages shown.
        QCOMPARE(devicQueries(*fake_), 2 + 1);

        QTreeWidgetItem* users = tree->topLevelItem(5);
        tree->setCurrentItem(users->child(0));
        QPointer<QWidget> olga = central.pages()->currentWidget();
        QVERIFY(qobject_cast<TpmUserWidget*>(olga));
        tree->setCurrentItem(users->child(1));
        QVERIFY(olga.isNull());
        tree->setCurrentItem(users);
        QVERIFY(qobject_cast<TpmUsersWidget*>(central.pages()->currentWidget()));
        // After the user pages go the stack holds two widgets: the blank page and the users page.
        QCOMPARE(central.pages()->count(), 2);
    }

    // The main log page survives a move to the integrity log and back, with its loaded records
    // kept.
    void logPagesAreKeptWithTheirRecords() {
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        QTreeWidget* tree = central.tree();
        tree->setCurrentItem(tree->topLevelItem(0));
        auto* mainLog = qobject_cast<TpmMainLogWidget*>(central.pages()->currentWidget());
        QVERIFY(mainLog);
        // Record 120 lies on the main log's second page, so waiting for it loads both pages.
        QVERIFY(waitForRecord(mainLog->model()->reader(), 120));
        tree->setCurrentItem(tree->topLevelItem(1));
        QVERIFY(qobject_cast<TpmIntLogWidget*>(central.pages()->currentWidget()));
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(central.pages()->currentWidget(), mainLog);
        QVERIFY(mainLog->model()->reader()->record(120).has_value());
        // Three widgets: the blank page and the two log pages.
        QCOMPARE(central.pages()->count(), 3);
    }

    // Two reloads in a row run one load, drop the shown user page and show the blank page again.
    void aReloadRebuildsTheTreeOnceAfterDroppingThePageOnShow() {
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        central.tree()->setCurrentItem(central.tree()->topLevelItem(5)->child(0));
        QPointer<QWidget> user = central.pages()->currentWidget();
        central.reload();
        central.reload();
        QVERIFY(waitForLoad(central));
        QVERIFY(user.isNull());
        QCOMPARE(central.pages()->currentWidget(), central.blankPage());
        // Two device queries in all: the first load and the single reload.
        QCOMPARE(devicQueries(*fake_), 2);
        // Nine tree lines: five fixed nodes, Users and its three users.
        QCOMPARE(treeTexts(central.tree()).size(), 9);
    }

    // At first start, with a wide page on show, the navigation pane shows every entry whole;
    // the width the user drags it to is the width of the next start.
    void theEntriesPaneFitsItsWidestEntry_data() { languageRows(); }
    // The first window shows the main log, then the device page, and requires the tree's viewport
    // to be at least its column's size hint; a drag of the splitter handle 100 px left then
    // narrows it below that, and the pane's width after the drag must be the second window's
    // width.
    void theEntriesPaneFitsItsWidestEntry() {
        QFETCH(QString, catalogue);
        QTranslator translator;
        QVERIFY(installCatalogue(translator, catalogue));
        int userWidth = 0;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTreeWidget* tree = window.centralArea()->tree();
            QVERIFY(waitForLoad(*window.centralArea()));
            tree->setCurrentItem(tree->topLevelItem(0));
            QVERIFY(showPageOf(*window.centralArea(), tree->topLevelItem(4)));
            // Delivers posted events, such as layout requests, so the widths reflect the page now
            // shown.
            QCoreApplication::sendPostedEvents();
            const int entries = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0);
            QVERIFY2(tree->viewport()->width() >= entries,
                     qPrintable(QString("%1 < %2").arg(tree->viewport()->width()).arg(entries)));
            // The tree sits two levels below the splitter; handle(1) is the one between its first
            // and second widgets.
            auto* splitter = qobject_cast<QSplitter*>(tree->parentWidget()->parentWidget());
            QVERIFY(splitter);
            QSplitterHandle* handle = splitter->handle(1);
            const QPoint grip = handle->mapTo(&window, handle->rect().center());
            QWindow* screen = window.windowHandle();
            QTest::mousePress(screen, Qt::LeftButton, {}, grip);
            QTest::mouseMove(screen, grip - QPoint(100, 0));
            QTest::mouseRelease(screen, Qt::LeftButton, {}, grip - QPoint(100, 0));
            userWidth = splitter->sizes().first();
            QVERIFY(tree->viewport()->width() < entries);
            window.close();
        }
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitForLoad(*window.centralArea()));
        // The tree's parent is the pane the splitter sized, compared with sizes().first() taken
        // after the drag.
        QCOMPARE(window.centralArea()->tree()->parentWidget()->width(), userWidth);
    }

    // The logs are counted once, before either lists a record; from a fresh start to the first
    // show of each log, each log's first page is listed once.
    void eachLogsFirstPageIsListedOnce() {
        // -p -n is the count query; the integrity log's three records make its first page a page
        // of 3.
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        QTreeWidget* tree = central.tree();
        QVERIFY(showPageOf(central, tree->topLevelItem(0)));
        auto* mainLog = qobject_cast<TpmMainLogWidget*>(central.pages()->currentWidget());
        QVERIFY(mainLog && waitForRecord(mainLog->model()->reader(), 0));
        QVERIFY(showPageOf(central, tree->topLevelItem(1)));
        auto* integrityLog = qobject_cast<TpmIntLogWidget*>(central.pages()->currentWidget());
        QVERIFY(integrityLog && waitForRecord(integrityLog->model()->reader(), 0));
        const QList<QStringList> runs = fake_->runs();
        QCOMPARE(runs.count({"-p", "-n"}), 1);
        QCOMPARE(runs.count(pageArguments(MainLog, 0, 100)), 1);
        QCOMPARE(runs.count(pageArguments(IntegrityLog, 0, 3)), 1);
        // The count ran before the main log's first page.
        QVERIFY(runs.indexOf({"-p", "-n"}) < runs.indexOf(pageArguments(MainLog, 0, 100)));
    }

    // No page makes the window grow: with no stored settings every entry shows in the default
    // 800 x 600 window, the size stored at close.
    void everyPageFitsTheDefaultWindow_data() { languageRows(); }
    // Shows every entry, children included, requiring after each that the window stays 800 x 600;
    // the failure text names the entry and the size it caused.
    void everyPageFitsTheDefaultWindow() {
        QFETCH(QString, catalogue);
        QTranslator translator;
        QVERIFY(installCatalogue(translator, catalogue));
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            CentralWidget& central = *window.centralArea();
            QVERIFY(waitForLoad(central));
            QCOMPARE(window.size(), QSize(800, 600));
            // Gathers the nodes two levels deep in tree order.
            QList<QTreeWidgetItem*> entries;
            for (int i = 0; i < central.tree()->topLevelItemCount(); ++i) {
                entries << central.tree()->topLevelItem(i);
                for (int j = 0; j < entries.last()->childCount(); ++j)
                    entries << entries.last()->child(j);
            }
            for (QTreeWidgetItem* entry : entries) {
                QVERIFY(showPageOf(central, entry));
                QCoreApplication::sendPostedEvents();
                QVERIFY2(window.size() == QSize(800, 600), qPrintable(QString("%1: %2 x %3")
                                                                          .arg(entry->text(0))
                                                                          .arg(window.width())
                                                                          .arg(window.height())));
            }
            window.close();
        }
        // The size stored at close is the default one.
        QCOMPARE(viewerSettings()->value("size").toSize(), QSize(800, 600));
    }

    // Ctrl+R pressed on the window, then again once the load has begun: one load runs, and the
    // tree lists every node once.
    void ctrlRTwiceRunsOneLoad() {
        // showActive makes the window active so the key clicks reach its shortcut; the
        // zero-interval timer polls until the tree is disabled, taken as the sign that the load
        // has begun, then presses Ctrl+R once more and stops.
        MainWindow window;
        QVERIFY(showActive(window));
        CentralWidget& central = *window.centralArea();
        QTimer again;
        connect(&again, &QTimer::timeout, [&] {
            if (central.tree()->isEnabled())
                return;
            again.stop();
            QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        });
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        again.start(0);
        QVERIFY(waitForLoad(central));
        QVERIFY(!again.isActive());
        QCOMPARE(treeTexts(central.tree()),
                 fixedNodes + QStringList({"Users", "  olga", "  ivan", "  petr"}));
        // Two device queries in all, as after one reload.
        QCOMPARE(devicQueries(*fake_), 2);
    }

    // The window closes at a pause of the load for events once the load has run the given number
    // of queries: no query runs after the close (a full load runs 22).
    void closingTheWindowEndsALoadInProgress_data() {
        // 1 closes after the logs' count, 2 after the device status, 4 during the user database's
        // paging.
        QTest::addColumn<int>("queriesBeforeClose");
        QTest::newRow("after the logs' count") << 1;
        QTest::newRow("after the device's status") << 2;
        QTest::newRow("in the user database's paging") << 4;
    }
    // closer fires at each pause of the event loop and closes the window once loadQueries reaches
    // the row's count; no query may run afterwards and the Users node must be absent.
    void closingTheWindowEndsALoadInProgress() {
        QFETCH(int, queriesBeforeClose);
        MainWindow window;
        window.show();
        QTimer closer;
        int queriesAtClose = 0;
        connect(&closer, &QTimer::timeout, [&] {
            queriesAtClose = loadQueries(*fake_);
            if (queriesAtClose >= queriesBeforeClose) {
                closer.stop();
                window.close();
            }
        });
        closer.start(0);
        QVERIFY(waitForLoad(*window.centralArea()));
        QVERIFY(!closer.isActive());
        // 22 is 1 count plus 1 device query plus 20 user pages, so the close came before the end.
        QVERIFY(queriesAtClose < 22);
        QCOMPARE(loadQueries(*fake_), queriesAtClose);
        QVERIFY(!treeTexts(window.centralArea()->tree()).contains("Users"));
    }

    // With the blank page on show print writes no file; with the who page on show the PDF carries
    // its login line.
    void printingReachesThePageOnShowOnly() {
        CentralWidget central;
        QVERIFY(waitForLoad(central));
        PrintedPdf blank;
        central.print(blank.printer());
        QVERIFY(!blank.exists());
        QVERIFY(showPageOf(central, central.tree()->topLevelItem(2)));
        PrintedPdf who;
        central.print(who.printer());
        QVERIFY(who.text().contains("Login: akornilov"));
    }
};

// Expands to the test program's main for this class; the .moc include supplies the meta-object
// code for a Q_OBJECT class defined in a .cpp file.
TAVREL_GUI_TEST_MAIN(NavigationTest)
#include "navigation_test.moc"

/*
 * Tests MainWindow: its title, menus, toolbars and action shortcuts, the size and position it
 * reads from and writes to viewerSettings(), the About box, reload during a load, the Russian
 * catalogue, and startup through runGuiProgram. init gives both logs a total of 0 before each
 * test. Each test that builds a MainWindow waits for its load with waitForLoad before the window
 * is destroyed. ScriptedDialogs records each message box shown and answers it with the button set
 * by answerMessage.
 */
#include "CentralWidget.h"
#include "MainWindow.h"
#include "gui_test_main.h"
#include "log_fixtures.h"
#include "scripted_dialogs.h"
#include "viewer_start.h"

#include <QAction>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QTreeWidget>

namespace {

// Pumps events until the central area stops loading, for at most arrivalLimitMs; false means the
// load was still running.
bool waitForLoad(MainWindow& window) {
    return QTest::qWaitFor([&] { return !window.centralArea()->loading(); }, arrivalLimitMs);
}

// Texts in the actions' order, mnemonic ampersands kept, for comparing menus.
QStringList actionTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts << action->text();
    return texts;
}

} // namespace

class MainWindowTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    // The base set-up runs first, then both log totals are set to 0.
    void init() {
        FakeIcinfoTest::init();
        setTotals(*fake_, 0, 0);
    }

    void theWindowCarriesItsActionsMenusAndTitle() {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QString("ZURUZ service information"));
        // The menu bar's actions are the File, View and Help menus in that order, so at(0) opens
        // File and at(2) opens Help.
        QCOMPARE(actionTexts(window.menuBar()->actions()),
                 QStringList({"&File", "&View", "&Help"}));
        QCOMPARE(actionTexts(window.menuBar()->actions().at(0)->menu()->actions()),
                 QStringList({"Print", "E&xit"}));
        QCOMPARE(actionTexts(window.menuBar()->actions().at(2)->menu()->actions()),
                 QStringList({"Help", "About"}));
        const QList<QToolBar*> bars = window.findChildren<QToolBar*>();
        // Exactly two toolbars, in findChildren order View then File.
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars.at(0)->windowTitle(), QString("View"));
        QCOMPARE(bars.at(1)->windowTitle(), QString("File"));
        QCOMPARE(window.printAction()->shortcut(), QKeySequence("Ctrl+P"));
        QCOMPARE(window.exitAction()->shortcut(), QKeySequence("Ctrl+Q"));
        QCOMPARE(window.reloadAction()->shortcut(), QKeySequence("Ctrl+R"));
        QCOMPARE(window.exitAction()->statusTip(), QString("Exit the application"));
        QCOMPARE(window.reloadAction()->statusTip(), QString("Reload data"));
        QVERIFY(!window.reloadAction()->icon().isNull());
        QVERIFY(!window.exitAction()->icon().isNull());
        QVERIFY(waitForLoad(window));
    }

    // With no stored settings the window is 800 x 600; stored pos (-2, -2) with size 640 x 480
    // gives that size but leaves the window unmoved, with WA_Moved unset, while pos (30, 40) is
    // applied.
    void positionAndSizeHaveTheirDefaults() {
        {
            MainWindow window;
            QCOMPARE(window.size(), QSize(800, 600));
            QVERIFY(waitForLoad(window));
        }
        viewerSettings()->setValue("pos", QPoint(-2, -2));
        viewerSettings()->setValue("size", QSize(640, 480));
        {
            MainWindow window;
            QCOMPARE(window.size(), QSize(640, 480));
            QVERIFY(!window.testAttribute(Qt::WA_Moved));
            QVERIFY(waitForLoad(window));
        }
        viewerSettings()->setValue("pos", QPoint(30, 40));
        MainWindow window;
        QCOMPARE(window.pos(), QPoint(30, 40));
        QVERIFY(waitForLoad(window));
    }

    void closingStoresTheWindowState() {
        MainWindow window;
        QVERIFY(waitForLoad(window));
        window.resize(700, 500);
        window.move(12, 34);
        // Closing writes size, pos and _splitterSizes into viewerSettings().
        window.close();
        QCOMPARE(viewerSettings()->value("size").toSize(), QSize(700, 500));
        QCOMPARE(viewerSettings()->value("pos").toPoint(), QPoint(12, 34));
        QVERIFY(viewerSettings()->contains("_splitterSizes"));
    }

    void theAboutBoxNamesTheVersion() {
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        MainWindow window;
        window.about();
        QCOMPARE(dialogs.messages().size(), 1);
        // Rich text naming the program and version 1.2.4.
        QCOMPARE(dialogs.messages().at(0).text,
                 QString("<b>ZURUZ service information</b><br />Version 1.2.4"));
        QVERIFY(waitForLoad(window));
    }

    void reloadDuringALoadDoesNothing() {
        MainWindow window;
        // The second trigger falls while the first load still runs, and only one -p -d run is
        // recorded.
        window.reloadAction()->trigger();
        window.reloadAction()->trigger();
        QVERIFY(waitForLoad(window));
        QCOMPARE(fake_->runs().count({"-p", "-d"}), 1);
    }

    // Loads icinfo-gui_ru from ICINFO_GUI_DIR; the title, the reload action and the first tree
    // node then read in Russian, and the translator is removed before it goes out of scope.
    void theRussianTranslationReplacesTheTexts() {
        QTranslator translator;
        QVERIFY(translator.load("icinfo-gui_ru", ICINFO_GUI_DIR));
        QCoreApplication::installTranslator(&translator);
        MainWindow window;
        QCOMPARE(window.windowTitle(), QString("Служебная информация ZURUZ"));
        QCOMPARE(window.reloadAction()->text(), QString("&Обновить"));
        QVERIFY(waitForLoad(window));
        QCOMPARE(window.centralArea()->tree()->topLevelItem(0)->text(0),
                 QString("Основной журнал устройства"));
        QCoreApplication::removeTranslator(&translator);
    }

    // Both rows have administrator false; when AdjustTokenPrivileges fails as well, a Warning
    // about privileges is shown instead of the Critical box about administrator's rights.
    void theAccessCheckRefusesToStart_data() {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("adjustFails");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("not an administrator")
            << false << false << int(QMessageBox::Critical)
            << "Error: you should have administrator's privileges to run the program.";
        QTest::newRow("privileges not enabled") << false << true << int(QMessageBox::Warning)
                                                << "Error: can't retrieve some privileges.";
    }
    void theAccessCheckRefusesToStart() {
        QFETCH(bool, administrator);
        QFETCH(bool, adjustFails);
        QFETCH(int, icon);
        QFETCH(QString, text);
        pc_->config().administrator = administrator;
        if (adjustFails)
            pc_->config().failing_calls["AdjustTokenPrivileges"] = 5;
        pc_->apply();
        ScriptedDialogs dialogs;
        dialogs.answerMessage(QMessageBox::Ok);
        // runGuiProgram returns -1, one box is shown with the program's title, and no MainWindow
        // is left as the first top-level widget.
        QCOMPARE(runGuiProgram(*qApp, {}, deviceInformationViewer()), -1);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(int(dialogs.messages().at(0).icon), icon);
        QCOMPARE(dialogs.messages().at(0).title, QString("ZURUZ service information"));
        QCOMPARE(dialogs.messages().at(0).text, text);
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                !qobject_cast<MainWindow*>(QApplication::topLevelWidgets().first()));
    }

    // A zero-time single shot runs once runGuiProgram's event loop starts: it finds the
    // MainWindow, waits for its load, selects the integrity log node and closes the window, after
    // which the program returns 0.
    void theViewerRunsUntilItsWindowClosesAndItsPagesKeepTheirLayout() {
        QTimer::singleShot(0, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<MainWindow*>(widget)) {
                    QVERIFY(waitForLoad(*window));
                    QTreeWidget* tree = window->centralArea()->tree();
                    tree->setCurrentItem(tree->topLevelItem(1));
                    window->close();
                }
        });
        QCOMPARE(runGuiProgram(*qApp, {}, deviceInformationViewer()), 0);
        // The integrity page went with the window, after the loop, and kept its widths.
        QVERIFY(viewerSettings()->contains("_logTree_1"));
    }
};

TAVREL_GUI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

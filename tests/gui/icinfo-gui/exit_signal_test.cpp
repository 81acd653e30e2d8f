// The viewer ended by SIGTERM while its first load waits for a hung icinfo: the load ends at once,
// the tool with it, and no query follows. (A signal ends the application's event loops for good:
// one test a process.)
#include "CentralWidget.h"
#include "MainWindow.h"
#include "exit_signals.h"
#include "gui_test_main.h"
#include "hung_tool.h"
#include "log_fixtures.h"

#include <QTimer>

#include <csignal>

class ExitSignalTest : public FakeIcinfoTest {
    Q_OBJECT
private slots:
    void aSignalEndsAHungLoadAndItsTool() {
        setSmallDevice(*fake_);
        quitOnExitSignals(*QCoreApplication::instance());
        fake_->hold(countArguments);
        Watchdog watchdog(*fake_);
        MainWindow window;
        window.show();
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            if (fake_->heldRunStarted()) {
                probe.stop();
                std::raise(SIGTERM);
            }
        });
        probe.start(0);
        QVERIFY(waitForLoad(*window.centralArea()));
        QVERIFY(!probe.isActive());
        QVERIFY(!fake_->heldRunAlive());
        QCOMPARE(fake_->runs(), QList<QStringList>{countArguments});
    }
};

TAVREL_GUI_TEST_MAIN(ExitSignalTest)
#include "exit_signal_test.moc"

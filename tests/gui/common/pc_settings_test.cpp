// The programs' settings live on the PC they run on.
#include "gui_test_main.h"
#include "pc_settings.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>

#include <win32_testing.hpp>

class PcSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void settingsLiveInThePcsProfile() {
        win32::TemporaryPc pc;
        {
            PcSettings settings("velmarion", "icredit");
            settings.setValue("size", QSize(640, 480));
        }
        const QString file = QString::fromStdString(
            pc.host('C', "Users/Administrator/AppData/Roaming/velmarion/icredit.ini"));
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(QFileInfo(pcSettingsFile("velmarion", "icredit")).canonicalFilePath(),
                 QFileInfo(file).canonicalFilePath());
        // One registry key in any letter case.
        QCOMPARE(PcSettings("Velmarion", "icredit").value("size").toSize(), QSize(640, 480));
        // Nothing went to the host user's settings.
        QVERIFY(!QSettings("velmarion", "icredit").contains("size"));
    }

    void twoPcsNeverShareAndAFreshPcHasDefaults() {
        {
            win32::TemporaryPc first;
            PcSettings("velmarion", "icinfogui").setValue("page", 3);
            QCOMPARE(PcSettings("velmarion", "icinfogui").value("page").toInt(), 3);
        }
        win32::TemporaryPc second;
        QVERIFY(!PcSettings("velmarion", "icinfogui").contains("page"));
    }

    // Qt's file dialog keeps its own state ("QtProject") in the user's settings: after the
    // start-up's call, on the PC too, and nothing in the host user's configuration folder.
    void qtsOwnSettingsLiveOnThePcToo() {
        win32::TemporaryPc pc;
        const QString hostConfiguration = qEnvironmentVariable("XDG_CONFIG_HOME");
        keepUserSettingsOnPc();
        {
            QFileDialog dialog(nullptr, "Open", QString::fromStdString(pc.host('C')));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.reject();
        }
        QVERIFY(QFileInfo(QString::fromStdString(
                              pc.host('C', "Users/Administrator/AppData/Roaming/QtProject.conf")))
                    .isFile());
        // The test's default PC lies there too (gui_test_main.h); it is no host setting.
        QStringList written;
        QDirIterator it(hostConfiguration, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (!it.next().startsWith(hostConfiguration + "/pc/"))
                written << it.filePath();
        QCOMPARE(written, QStringList());
    }
};

TAVREL_GUI_TEST_MAIN(PcSettingsTest)
#include "pc_settings_test.moc"

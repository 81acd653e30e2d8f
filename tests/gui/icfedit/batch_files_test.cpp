#include "gui_test_main.h"

#include <QProcess>

#include <win32_testing.hpp>

// The batch files installed beside the editor run their console tools with the arguments given
// and pass the tools' output through.
class BatchFilesTest : public QObject {
    Q_OBJECT
private slots:
    void eachBatchFileRunsItsTool_data() {
        QTest::addColumn<QString>("tool");
        for (const char* tool : {"icfiles", "icregs", "icinfo"})
            QTest::newRow(tool) << QString(tool);
    }
    void eachBatchFileRunsItsTool() {
        QFETCH(QString, tool);
        win32::TemporaryPc pc;
        QProcess child;
        child.start(QString(PROGRAM_DIR) + '/' + tool + ".bat", {"-x"});
        QVERIFY(child.waitForFinished(30000));
        const QString output = child.readAllStandardOutput() + child.readAllStandardError();
        QVERIFY2(output.contains("invalid option -- 'x'"), qPrintable(output));
        QVERIFY2(output.contains("Usage: " + tool + " <options>"), qPrintable(output));
    }
};

TAVREL_GUI_TEST_MAIN(BatchFilesTest)
#include "batch_files_test.moc"

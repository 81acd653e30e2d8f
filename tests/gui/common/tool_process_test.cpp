#include "gui_test_main.h"
#include "tool_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// An executable batch file that lives until the end of the scope.
class BatchFile {
public:
    BatchFile(const QString& folder, const QString& tool)
        : path_(QDir(folder).filePath(tool + ".bat")) {
        QFile file(path_);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~BatchFile() { QFile::remove(path_); }
    BatchFile(const BatchFile&) = delete;
    BatchFile& operator=(const BatchFile&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

const QString tool = "lookup-order-tool";

} // namespace

// Where the GUIs find a console tool's batch file: the program's folder first, then PATH.
class ToolProcessTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(onPath_.isValid());
        qputenv("PATH", QFile::encodeName(onPath_.path()) + ":/usr/bin:/bin");
    }

    void theProgramsFolderComesBeforePath() {
        const BatchFile beside(QCoreApplication::applicationDirPath(), tool);
        const BatchFile found(onPath_.path(), tool);
        QCOMPARE(toolBatchFile(tool), beside.path());
    }

    void pathIsSearchedWhenTheProgramsFolderHasNone() {
        const BatchFile found(onPath_.path(), tool);
        QCOMPARE(toolBatchFile(tool), found.path());
    }

    void aToolFoundNowhereKeepsItsBareName() { QCOMPARE(toolBatchFile(tool), tool + ".bat"); }

private:
    QTemporaryDir onPath_;
};

TAVREL_GUI_TEST_MAIN(ToolProcessTest)
#include "tool_process_test.moc"

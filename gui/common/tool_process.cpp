#include "tool_process.h"

#include "ansi_text.h"

#include <host_start.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString toolBatchFile(const QString& tool) {
    const QString name = tool + QLatin1String(".bat");
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()), name);
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? name : onPath;
}

void ToolProcess::startTool(const QString& tool, const QStringList& arguments,
                            const QString& standardErrorFile) {
    if (!standardErrorFile.isEmpty())
        setStandardErrorFile(standardErrorFile, QIODevice::Truncate);
    const QString program = toolBatchFile(tool);
    argumentBytes_.clear();
    argumentBytes_.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        argumentBytes_.push_back(
            QByteArray::fromStdString(argument_for_child(toAnsi(argument).toStdString())));
    argv_.clear();
    for (QByteArray& bytes : argumentBytes_)
        argv_.push_back(bytes.data());
    argv_.push_back(nullptr);
    start(program, arguments, QIODevice::ReadWrite);
    // The fork is done: a later start of this object runs what it is given.
    argv_.clear();
    argumentBytes_.clear();
}

void ToolProcess::setupChildProcess() {
    // A program that is missing or cannot run fails QProcess's own exec the same way, which then
    // reports the failure to the parent.
    if (!argv_.empty())
        ::execv(argv_[0], argv_.data());
}

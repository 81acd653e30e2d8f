// A console tool's batch file for a test: a script named <tool>.bat in a folder of its own, first
// on PATH while the object lives, with files beside it that the script and the test share.
#ifndef SCRIPT_ON_PATH_H
#define SCRIPT_ON_PATH_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class ScriptOnPath {
public:
    ScriptOnPath(const QString& tool, const QByteArray& script);
    ~ScriptOnPath();
    ScriptOnPath(const ScriptOnPath&) = delete;
    ScriptOnPath& operator=(const ScriptOnPath&) = delete;

    // A file beside the script.
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

#endif

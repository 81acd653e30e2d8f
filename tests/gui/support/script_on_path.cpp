/*
 * Writes the script with owner-only read, write and execute rights into its own temporary folder
 * and puts that folder first on PATH, restoring the saved PATH on destruction. The files beside it
 * are written and read by name, and a file that cannot be opened reads as empty.
 */
#include "script_on_path.h"

#include <QFile>

ScriptOnPath::ScriptOnPath(const QString& tool, const QByteArray& script)
    : oldPath_(qgetenv("PATH")) {
    write(tool + ".bat", script);
    QFile::setPermissions(dir_.filePath(tool + ".bat"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + oldPath_);
}

ScriptOnPath::~ScriptOnPath() {
    qputenv("PATH", oldPath_);
}

void ScriptOnPath::write(const QString& name, const QByteArray& bytes) const {
    QFile file(dir_.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray ScriptOnPath::read(const QString& name) const {
    QFile file(dir_.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

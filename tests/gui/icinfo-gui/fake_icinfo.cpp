/*
 * A shell script named icinfo.bat in a temporary directory stands in for icinfo, and the
 * constructor puts that directory first on PATH. The script and the class talk only through files
 * in that directory, each named after a key built from the argument list. The script records its
 * arguments and pid, waits while a hold file exists and no release file does, and prints the
 * laid-out stderr and stdout. The destructor releases held runs and restores PATH.
 */
#include "fake_icinfo.h"

#include <QFile>

#include <csignal>

namespace {

// The key puts "_" after every argument, matching key(). Each run writes its arguments one per
// line to run.<pid> and appends its pid to runs. A per-key counter picks out.<key>.<n> for the
// n-th run when that file exists, and the script always exits 0.
const char script[] = R"sh(#!/bin/sh
here=$(dirname "$0")
key=$(printf '%s_' "$@")
printf '%s\n' "$@" > "$here/run.$$"
echo "$$" >> "$here/runs"
if [ -f "$here/hold.$key" ]; then
    echo "$$" > "$here/held"
    while [ ! -f "$here/release" ]; do sleep 0.05; done
fi
n=$(($(cat "$here/count.$key" 2>/dev/null || echo 0) + 1))
echo "$n" > "$here/count.$key"
if [ -f "$here/out.$key.$n" ]; then key="$key.$n"; fi
cat "$here/err.$key" >&2 2>/dev/null
cat "$here/out.$key" 2>/dev/null
exit 0
)sh";

} // namespace

FakeIcinfo::FakeIcinfo() : oldPath_(qgetenv("PATH")) {
    write("icinfo.bat", script);
    // The script must be executable by its owner to be started through PATH.
    QFile::setPermissions(dir_.filePath("icinfo.bat"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // ':' is the POSIX PATH separator; the directory goes first so this script is found before any
    // other icinfo.bat.
    qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + oldPath_);
}

FakeIcinfo::~FakeIcinfo() {
    // Releasing first lets any held script stop polling before PATH is restored and the directory
    // goes away.
    release();
    qputenv("PATH", oldPath_);
}

QByteArray FakeIcinfo::crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// For {"-p", "-d"} this gives "-p_-d_", the same string the script builds with printf '%s_'.
QString FakeIcinfo::key(const QStringList& arguments) {
    return arguments.join('_') + '_';
}

void FakeIcinfo::write(const QString& name, const QByteArray& bytes) const {
    QFile file(dir_.filePath(name));
    // A file that cannot be opened is skipped silently.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray FakeIcinfo::read(const QString& name) const {
    QFile file(dir_.filePath(name));
    // A missing file reads as empty, which heldRunStarted and runs rely on.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FakeIcinfo::setOutput(const QStringList& arguments, const QByteArray& output,
                           const QByteArray& errorText) {
    write("out." + key(arguments), output);
    write("err." + key(arguments), errorText);
}

// The script switches both stdout and stderr to the .<n> names only when the out file exists, so
// both files are written.
void FakeIcinfo::setOutputOfRun(int n, const QStringList& arguments, const QByteArray& output,
                                const QByteArray& errorText) {
    write(QStringLiteral("out.%1.%2").arg(key(arguments)).arg(n), output);
    write(QStringLiteral("err.%1.%2").arg(key(arguments)).arg(n), errorText);
}

void FakeIcinfo::hold(const QStringList& arguments) {
    // An empty file is enough, since the script only tests whether the file exists.
    write("hold." + key(arguments), "");
}

void FakeIcinfo::release() {
    // Nothing removes this file, so once release is called, every held run started later goes on
    // without waiting.
    write("release", "");
}

bool FakeIcinfo::heldRunStarted() const {
    return !read("held").trimmed().isEmpty();
}

bool FakeIcinfo::heldRunAlive() const {
    const int pid = read("held").trimmed().toInt();
    // kill with signal 0 only checks that the process exists. The pid > 0 guard matters because an
    // empty file gives 0, and kill(0, 0) would address the whole process group.
    return pid > 0 && ::kill(pid, 0) == 0;
}

QList<QStringList> FakeIcinfo::runs() const {
    QList<QStringList> runs;
    // The runs file lists pids in start order. Each run.<pid> file ends in a newline, so splitting
    // leaves an empty last element, which removeLast drops.
    for (const QByteArray& pid : read("runs").split('\n'))
        if (!pid.isEmpty()) {
            QStringList arguments = QString::fromLatin1(read("run." + pid)).split('\n');
            arguments.removeLast();
            runs << arguments;
        }
    return runs;
}

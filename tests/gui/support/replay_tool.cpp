/*
 * Lays out a shell script under the tool's .bat name plus the files it replays, then reads back
 * what it recorded. Each run writes its arguments one to a line to run.PID and appends its PID to
 * runs. Without -f as the first argument it prints the one-shot files and exits with the stored
 * code; with -f it prints the early files, then answers each input line: q ends it, "#" gives the
 * dump, and any other command takes the next numbered reply, counted from 1.
 */
#include "replay_tool.h"

#include <host_start.h>

#include <QTextCodec>

namespace {

const char script[] = R"sh(#!/bin/sh
here=$(dirname "$0")
for argument in "$@"; do printf '%s\n' "$argument"; done > "$here/run.$$"
echo "$$" >> "$here/runs"
if [ "$1" != "-f" ]; then
    cat "$here/oneshot.out" 2>/dev/null
    cat "$here/oneshot.err" >&2 2>/dev/null
    exit "$(cat "$here/oneshot.code" 2>/dev/null || echo 0)"
fi
cat "$here/early.err" >&2 2>/dev/null
cat "$here/early" 2>/dev/null
n=0
while IFS= read -r line; do
    printf '%s\n' "$line" >> "$here/commands"
    case "$line" in
    q*) exit 0 ;;
    "#"*)
        cat "$here/dump.err" >&2 2>/dev/null
        cat "$here/dump" 2>/dev/null
        [ -f "$here/dump.exit" ] && exit 2 ;;
    *)
        n=$((n + 1))
        cat "$here/error.$n" >&2 2>/dev/null
        cat "$here/reply.$n" 2>/dev/null
        [ -f "$here/exit.$n" ] && exit 1 ;;
    esac
done
)sh";

} // namespace

ReplayTool::ReplayTool(const QString& tool) : script_(tool, script) {}

void ReplayTool::setDump(const QByteArray& dump, const QByteArray& errorText, bool exitAfter) {
    write("dump", dump);
    if (!errorText.isEmpty())
        write("dump.err", errorText);
    // These marker files act only by existing, so an empty body is enough.
    if (exitAfter)
        write("dump.exit", "");
}

void ReplayTool::setReply(int n, const QByteArray& reply, const QByteArray& errorText,
                          bool exitAfter) {
    write(QStringLiteral("reply.%1").arg(n), reply);
    if (!errorText.isEmpty())
        write(QStringLiteral("error.%1").arg(n), errorText);
    if (exitAfter)
        write(QStringLiteral("exit.%1").arg(n), "");
}

void ReplayTool::setOneShot(const QByteArray& output, const QByteArray& errorText, int exitCode) {
    write("oneshot.out", output);
    write("oneshot.err", errorText);
    write("oneshot.code", QByteArray::number(exitCode));
}

QList<QStringList> ReplayTool::runs() const {
    QList<QStringList> runs;
    for (const QByteArray& pid : read("runs").split('\n'))
        if (!pid.isEmpty()) {
            // Each argument as the tool's start-up hands it to main(), in CP1251.
            QList<QByteArray> lines = read("run." + pid).split('\n');
            // Each run file ends with a newline, so split leaves a trailing empty element; for a
            // run with no arguments it is the only element.
            lines.removeLast();
            QStringList arguments;
            for (const QByteArray& line : lines)
                arguments << QTextCodec::codecForName("windows-1251")
                                 ->toUnicode(QByteArray::fromStdString(
                                     argument_from_host(line.toStdString())));
            runs << arguments;
        }
    return runs;
}

QByteArray ReplayTool::commands() const {
    return read("commands");
}

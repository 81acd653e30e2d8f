/*
 * Builds a fake console tool by handing ScriptOnPath the tool's name and a shell script. Each run
 * of the script appends its arguments to "args" beside itself. When the last argument is not "-",
 * it answers once from the files beside it. Otherwise it reads commands line by line, logs each
 * one to "commands", and answers according to the command's first word.
 */
#include "fake_tool.h"

namespace {

// The eval takes the last positional argument, since plain sh has no direct syntax for it.
const char script[] = R"sh(#!/bin/sh
here=$(dirname "$0")
for argument in "$@"; do printf '%s\n' "$argument"; done >> "$here/args"
eval "last=\${$#}"
if [ "$last" != "-" ]; then
    cat "$here/out" 2>/dev/null
    cat "$here/err" >&2 2>/dev/null
    [ -f "$here/hang" ] && exec sleep 1000
    exit "$(cat "$here/code" 2>/dev/null || echo 0)"
fi
while IFS= read -r line; do
    printf '%s\n' "$line" >> "$here/commands"
    argument=${line#* }
    case "$line" in
    "say "*) printf '%s\r\n' "$argument" ;;
    "part "*) printf '%s' "$argument" ;;
    "late "*) printf '%s' "$argument"; sleep 0.2; printf '\r\n' ;;
    "warn "*) printf '%s\r\n' "$argument" >&2; printf 'Success\r\n' ;;
    "note "*) printf '%s' "$argument" >&2; printf 'Success\r\n' ;;
    hang) exec sleep 1000 ;;
    dump) cat "$here/dump" ;;
    "exit "*) exit "$argument" ;;
    "kill "*) kill -"$argument" $$ ;;
    q) exit 0 ;;
    esac
done
)sh";

} // namespace

FakeTool::FakeTool(const QString& tool) : ScriptOnPath(tool, script) {}

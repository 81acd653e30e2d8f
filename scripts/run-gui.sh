#!/usr/bin/env bash
# run-gui.sh PROGRAM [ARGUMENTS...]: builds the programs (as scripts/run.sh does, in build/) and
# starts the GUI program PROGRAM on the simulated PC (TAVREL_MACHINE, else the default PC) with
# the arguments. Without a display the program runs on a private Xvfb server until it is closed
# (or this script is interrupted); the script tells how to see or photograph that display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=$1
shift
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release -DTAVREL_PROGRAMS_ONLY=ON
binary="$top/build/bin/$program"

# Qt keeps its runtime files in a folder of the user's own (mode 0700); where none is set, one
# of this run's, removed at its end.
private_runtime=
xvfb=
running=
cleanup() {
    if [ -n "$running" ]; then kill "$running" 2>/dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    if [ -n "$private_runtime" ]; then rm -rf "$private_runtime"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    private_runtime=$(mktemp -d "${TMPDIR:-/tmp}/$program-runtime.XXXXXX")
    export XDG_RUNTIME_DIR=$private_runtime
fi

# The program runs in the background so that an interrupt or kill of this script reaches the
# clean-up at once, which ends the program and the server with it.
run() {
    "$binary" "$@" &
    running=$!
    wait "$running"
}

if [ -n "${DISPLAY:-}" ]; then
    run "$@"
    exit
fi

# Xvfb takes the first display number that no server holds and writes it to us once it accepts
# connections, so the program can never open on another server that holds a number first.
xvfb_log=$(mktemp "${TMPDIR:-/tmp}/$program-xvfb.XXXXXX")
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$xvfb_log"; }
xvfb=$XVFB_PID
if ! read -r -t 30 number <&"${XVFB[0]}" || [[ ! $number =~ ^[0-9]+$ ]]; then
    echo "run-gui.sh: Xvfb did not start a display for $program:" >&2
    cat "$xvfb_log" >&2
    rm -f "$xvfb_log"
    exit 1
fi
rm -f "$xvfb_log"
display=:$number
cat <<MESSAGE
$program runs on the X display $display (Xvfb); interrupt this script to end it.
To photograph it, from another terminal (xwd is in the package x11-apps, convert in imagemagick):
    xwd -root -display $display -out $program.xwd && convert $program.xwd $program.png
To see and use it, serve the display with x11vnc (package x11vnc) and connect a VNC viewer:
    x11vnc -display $display -localhost -nopw
MESSAGE
export DISPLAY=$display
run "$@"

#!/usr/bin/env bash
# run-gui.sh PROGRAM [ARGUMENTS...]: builds the GUI program gui/PROGRAM and starts it on the
# simulated PC (TAVREL_MACHINE, else the default PC) with the arguments. Without a display the
# program runs on a private Xvfb server until it is closed (or this script is interrupted).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=$1
shift
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
binary="$top/build/gui/$program/$program"

if [ -n "${DISPLAY:-}" ]; then
    exec "$binary" "$@"
fi

display=:$((90 + RANDOM % 500))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
echo "$program runs on the X display $display (Xvfb); interrupt this script to end it."
DISPLAY=$display "$binary" "$@"

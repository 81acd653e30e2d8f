#!/usr/bin/env bash
# Builds the file list editor and starts it on the simulated PC (TAVREL_MACHINE, else the default
# PC). Arguments go to icfedit: a list file to open, such as C:\Users\Administrator\ic-files.fdb.
# Without a display the editor runs on a private Xvfb server until it is closed (or this script
# is interrupted).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
icfedit="$top/build/gui/icfedit/icfedit"

if [ -n "${DISPLAY:-}" ]; then
    exec "$icfedit" "$@"
fi

display=:$((90 + RANDOM % 500))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
echo "icfedit runs on the X display $display (Xvfb); interrupt this script to end it."
DISPLAY=$display "$icfedit" "$@"

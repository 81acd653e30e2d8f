#!/usr/bin/env bash
# Installs what is needed, builds the programs and runs the main job on a fresh default PC.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
bin="$top/build"

# A fresh default simulated PC; every tool below runs on it.
export TAVREL_MACHINE="$top/build/pc"
rm -rf "$TAVREL_MACHINE"
"$bin/platform/machine/tavrel-machine" init "$TAVREL_MACHINE"

# icfiles: an administrator builds a file list of a few files on C:, stores its location in the
# card, reads it back and prints the list as text and as CSV.
icfiles="$bin/tools/icfiles/icfiles"
list='C:\Users\Administrator\ic-files.fdb'
echo "== icfiles: build the file list $list"
"$icfiles" -f "$list" -a 'C:\Windows\notepad.exe' -a 'C:\Windows\System32\config\SYSTEM' \
    -a 'C:\Windows\System32\config\SOFTWARE'
echo "== icfiles: store the list's location in the card"
"$icfiles" -s "$list"
echo "== icfiles: read the location back from the card"
"$icfiles" -g
echo "== icfiles: the list as text"
"$icfiles" -i "$list" -t
echo "== icfiles: the list as CSV"
"$icfiles" -i "$list" -c

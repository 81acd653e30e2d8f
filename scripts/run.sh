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

# icregs: an administrator builds a registry list of keys and values of the running registry and
# one value of a hive file that is not loaded, stores the list's location in the card, reads it
# back and prints the list as text and as CSV.
icregs="$bin/tools/icregs/icregs"
registry_list='C:\Users\Administrator\ic-registry.rdb'
echo "== icregs: build the registry list $registry_list"
"$icregs" -f "$registry_list" -k 'HKLM\SOFTWARE\velmarion\ZURUZ' -a -aInstallPath \
    -k 'HKLM\SYSTEM\ControlSet001\Services\tavrel' -aStart \
    -h 'C:\Users\Default\NTUSER.DAT' -k 'Control Panel\Desktop' -vWallpaper
echo "== icregs: store the registry list's location in the card"
"$icregs" -s "$registry_list"
echo "== icregs: read the location back from the card"
"$icregs" -g
echo "== icregs: the registry list as text"
"$icregs" -i "$registry_list" -t
echo "== icregs: the registry list as CSV"
"$icregs" -i "$registry_list" -c

# The Linux module's command channel on the same card: route test, identification, HRNG
# self-test and the sizes of both logs.
echo "== tvrl_tpm: card commands through the Linux command channel"
"$bin/platform/demo/tavrel-demo"

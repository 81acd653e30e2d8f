#!/usr/bin/env bash
# Installs what is needed, builds the programs and runs the main job on the default simulated PC
# (the one TAVREL_MACHINE names, else ~/.local/share/tavrel/machine, made on first use), where
# scripts/run-icfedit.sh and every program run by hand find what it built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release -DTAVREL_PROGRAMS_ONLY=ON
bin="$top/build/bin"

# The PC every tool below runs on: shown, and made when it is not there yet.
"$bin/tavrel-machine" show
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# icfiles: an administrator builds a file list of a few files on C: (a new list each run, -o),
# icfiles itself among them, from the PC's programs folder, stores its location in the card,
# reads it back and prints the list as text and as CSV.
icfiles="$bin/icfiles"
list='C:\Users\Administrator\ic-files.fdb'
echo "== icfiles: build the file list $list"
"$icfiles" -o "$list" -a 'C:\Windows\notepad.exe' -a 'C:\Windows\System32\config\SYSTEM' \
    -a 'C:\Windows\System32\config\SOFTWARE' -a 'C:\Program Files\Tavrel\icfiles'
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
icregs="$bin/icregs"
registry_list='C:\Users\Administrator\ic-registry.rdb'
echo "== icregs: build the registry list $registry_list"
"$icregs" -o "$registry_list" -k 'HKLM\SOFTWARE\velmarion\ZURUZ' -a -aInstallPath \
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

# The Linux module on the same card: the simulated Linux PC loads it (init and the card's PCI
# probe), a user program reads the device identification, the current user, a user-database
# record and both logs through /dev/hw_tpm, 32 bytes from /dev/hw_tpm_rng and the text of
# /proc/hw_tpm, and the module is removed again. The card's texts are CP866.
tavrel_linux="$bin/tavrel-linux"
echo "== tavrel-linux: the module and its devices on the simulated Linux PC"
"$tavrel_linux" tpm | iconv -f CP866 -t UTF-8

# The card's microSD slot as the Linux disk /dev/tvrl_sd: its size message and geometry, then a
# 64 KiB text pattern written from sector 2048 and read back through the disk.
linux_pattern="$work/linux-disk-pattern.txt"
head -c 65536 < <(yes 'Tavrel-K2 microSD pattern, written by the simulated Linux PC') >"$linux_pattern"
echo "== tavrel-linux: the microSD disk"
"$tavrel_linux" disk info
echo "== tavrel-linux: 128 sectors of a pattern written from sector 2048"
"$tavrel_linux" disk write 2048 <"$linux_pattern"
echo "== tavrel-linux: the sectors read back; their first line"
"$tavrel_linux" disk read 2048 128 2>/dev/null | cmp - "$linux_pattern"
echo "  the same 65536 bytes"
"$tavrel_linux" disk read 2048 1 2>/dev/null | head -n 1

# The card's microSD disk on the simulated Windows PC: the driver's card-detect thread configures
# the card in the slot, the PnP manager finds its child disk, and the disk class layer above it is
# \\.\PhysicalDrive1. tavrel-windows shows the disk's length and the storage query's strings and
# reads back what the Linux side wrote; then it writes 8 sectors of its own at sector 4096, which
# the Linux side reads back in turn.
windows="$bin/tavrel-windows"
windows_pattern="$work/windows-disk-pattern.bin"
head -c 4096 < <(yes 'Tavrel-K2 microSD, sector pattern of the main job.') >"$windows_pattern"
echo "== tavrel-windows: the card's microSD disk"
"$windows" disk info
echo "== tavrel-windows: the 128 sectors the Linux side wrote at sector 2048, read back"
"$windows" disk read 2048 128 | cmp - "$linux_pattern"
echo "  the same 65536 bytes"
echo "== tavrel-windows: 8 sectors written at sector 4096"
"$windows" disk write 4096 <"$windows_pattern"
echo "== tavrel-linux: those 8 sectors read back; the first 51 bytes of sector 4096"
"$tavrel_linux" disk read 4096 8 2>/dev/null | cmp - "$windows_pattern"
"$tavrel_linux" disk read 4096 1 2>/dev/null | head -c 51
echo

# icinfo: what the card knows, read through the driver: the device, the user logged on and the
# attached AUM, the user database and both logs, every log event spelled out in Russian. From
# Windows Vista on the tool writes the ANSI code page (1251 here), which the device information
# viewer decodes, and the default PC's console shows that code page too. Each report runs on a
# terminal of its own, as in the PC's console window, so that this job's output, also when it is
# logged, shows what the administrator sees there.
icinfo="$bin/icinfo"
on_console() { script -qec "stty -onlcr; $(printf '%q ' "$@")" /dev/null </dev/null; }
echo "== icinfo: the device"
on_console "$icinfo" -d
echo "== icinfo: the current user and the attached AUM"
on_console "$icinfo" -w -k
echo "== icinfo: the user database, its first five records"
on_console "$icinfo" -c 5 -u
echo "== icinfo: record counts of both logs"
on_console "$icinfo" -n
echo "== icinfo: the main log"
on_console "$icinfo" -m
echo "== icinfo: the integrity log"
on_console "$icinfo" -i

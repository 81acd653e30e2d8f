#!/usr/bin/env bash
# Builds the file list editor and starts it on the simulated PC (TAVREL_MACHINE, else the default
# PC). Arguments go to icfedit: a list file to open, such as C:\Users\Administrator\ic-files.fdb.
# Without a display the editor runs on a private Xvfb server until it is closed (or this script
# is interrupted).
exec "$(dirname "$0")/run-gui.sh" icfedit "$@"

#!/usr/bin/env bash
# Builds the registry list editor and starts it on the simulated PC (TAVREL_MACHINE, else the
# default PC); arguments go to icredit. Without a display the editor runs on a private Xvfb
# server until it is closed (or this script is interrupted).
exec "$(dirname "$0")/run-gui.sh" icredit "$@"

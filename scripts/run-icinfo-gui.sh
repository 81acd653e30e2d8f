#!/usr/bin/env bash
# Builds the device information viewer and starts it on the simulated PC (TAVREL_MACHINE, else
# the default PC). Without a display the viewer runs on a private Xvfb server until it is closed
# (or this script is interrupted).
exec "$(dirname "$0")/run-gui.sh" icinfo-gui

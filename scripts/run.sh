#!/usr/bin/env bash
# Installs what is needed, builds the programs and runs the main job on a fresh default PC.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
bin="$top/build"
"$bin/platform/demo/tavrel-demo"

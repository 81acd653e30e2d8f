#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures DIR with Ninja (once) and builds it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja "$@"
fi
cmake --build "$dir"

#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures DIR with Ninja (the first time, and again when
# options are given, so that a folder made with other options takes these) and builds it, with
# TAVREL_JOBS parallel jobs when that is set (else Ninja's default, one more than the cores).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja "$@"
elif [ $# -gt 0 ]; then
    cmake -S "$top" -B "$dir" "$@" >/dev/null
fi
cmake --build "$dir" ${TAVREL_JOBS:+--parallel "$TAVREL_JOBS"}

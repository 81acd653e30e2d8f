#!/usr/bin/env bash
# bench.sh [NAME...]: builds the benchmarks (optimised, in build-bench) and runs each of them, or
# only the named ones. Each prints its figures beside their goals; the script ends non-zero when
# a benchmark missed a goal or failed, after running all of them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-bench"
"$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DTAVREL_BENCH=ON
mapfile -t benchmarks < <(find "$dir/bench" -type f -executable -name 'bench_*' | sort)
missed=0
for benchmark in "${benchmarks[@]}"; do
    name=$(basename "$benchmark")
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
        continue
    fi
    echo "bench: $name"
    "$benchmark" || missed=1
done
exit $missed

#!/usr/bin/env bash
# bench.sh: builds the benchmarks (optimised, in build-bench) and runs each of them; a benchmark
# that finds its goal missed exits non-zero.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-bench"
"$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DTAVREL_BENCH=ON
mapfile -t benchmarks < <(find "$dir/bench" -type f -executable -name 'bench_*' | sort)
for benchmark in "${benchmarks[@]}"; do
    echo "bench: $(basename "$benchmark")"
    "$benchmark"
done

#!/usr/bin/env bash
# fuzz.sh [smoke|RUNS]: builds the libFuzzer targets with clang and runs each one a bounded
# number of times (smoke: a short run for CI).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-100000}
[ "$runs" = smoke ] && runs=2000
dir="$top/build-fuzz"
CC=clang CXX=clang++ "$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_FUZZ=ON
mapfile -t targets < <(find "$dir/fuzz" -type f -executable -name 'fuzz_*' | sort)
for target in "${targets[@]}"; do
    corpus="$dir/corpus/$(basename "$target")"
    mkdir -p "$corpus"
    echo "fuzz: $(basename "$target"), $runs runs"
    "$target" -runs="$runs" -max_len=4096 "$corpus" 2>"$corpus.log" || {
        tail -n 40 "$corpus.log"
        exit 1
    }
done
echo "fuzz: ${#targets[@]} targets passed"

#!/usr/bin/env bash
# Installs what is needed, builds the test configuration (ASan + UBSan) and runs every test,
# then a short smoke run of every fuzz target. TAVREL_JOBS limits the parallel jobs of the builds
# and of the tests (default: every core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build-test" -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=ON
(cd "$top/build-test" && ctest --output-on-failure -j "${TAVREL_JOBS:-$(nproc)}")
# The GUI smoke tests photograph each program's main window: the pictures stay for a person to see.
for screenshot in "$top"/build-test/screenshots/*.png; do
    if [ -e "$screenshot" ]; then echo "screenshot: $screenshot"; fi
done
"$top/scripts/fuzz.sh" smoke

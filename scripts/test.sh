#!/bin/sh
# Builds both programs and runs every test: natively, then the Windows build under Wine.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh all

cmake --preset native -DFERNWICK_TESTS=ON -DFERNWICK_BENCHMARKS=ON
cmake --build --preset native
ctest --preset native

cmake --preset windows
cmake --build --preset windows
ctest --preset windows

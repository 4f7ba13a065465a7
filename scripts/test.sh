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
# One persistent wineserver, with Wine's services up, for the whole Windows run (finding the
# tests included); stopped whatever the outcome.
scripts/wine-run.sh --start-server
status=0
ctest --preset windows || status=$?
scripts/wine-run.sh --stop-server

# The release packages, built into dist/ and checked as a user would install them.
scripts/package.sh && scripts/check-packages.sh || status=$?
exit $status

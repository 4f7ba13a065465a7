#!/bin/sh
# Builds both programs and runs every test: natively (also under the sanitizers, and the fuzz
# targets), then the Windows build under Wine. Compiler warnings fail the build.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh all

cmake --preset native -DFERNWICK_TESTS=ON -DFERNWICK_BENCHMARKS=ON -DFERNWICK_WERROR=ON
cmake --build --preset native
ctest --preset native

# The same suite built by clang with AddressSanitizer and UndefinedBehaviorSanitizer, then each
# fuzz target for a minute, two at a time.
cmake --preset sanitize -DFERNWICK_WERROR=ON
cmake --build --preset sanitize
ctest --preset sanitize
status=0
scripts/fuzz.sh build/sanitize 60 || status=$?

# The file systems trees are carried on, mounted in a private mount namespace (root only; 77:
# skipped as a whole, each part it cannot mount says so on its own line).
matrix=0
python3 scripts/fs-matrix.py build/native/fernwick || matrix=$?
[ "$matrix" -eq 0 ] || [ "$matrix" -eq 77 ] || status=$matrix

cmake --preset windows -DFERNWICK_WERROR=ON
cmake --build --preset windows
# One persistent wineserver, with Wine's services up, for the whole Windows run (finding the
# tests included); stopped whatever the outcome.
scripts/wine-run.sh --start-server
ctest --preset windows || status=$?
scripts/wine-run.sh --stop-server
# A few parts of the file-system matrix with the Windows program (a Wine prefix of its own).
python3 scripts/fs-matrix.py build/windows/Fernwick.exe --wine || { matrix=$?; [ "$matrix" -eq 77 ] || status=$matrix; }

# The release packages, built into dist/ and checked as a user would install them.
scripts/package.sh && scripts/check-packages.sh || status=$?
exit $status

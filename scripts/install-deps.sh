#!/bin/sh
# Installs, through apt-get, what building and testing need and the machine lacks.
# Usage: scripts/install-deps.sh [native|all]
set -eu
scope="${1:-all}"
missing=""
want() { dpkg -s "$1" >/dev/null 2>&1 || missing="$missing $1"; }
want cmake; want ninja-build; want g++
if [ "$scope" = all ]; then
  want libgtest-dev; want googletest; want libbenchmark-dev; want python3; want strace
  want clang-format; want clang; want libclang-rt-14-dev
  want g++-mingw-w64-x86-64-posix; want binutils-mingw-w64-x86-64; want wine64
  # Sanitizer and fuzzing builds: clang and its runtime (libclang_rt.asan, .ubsan, .fuzzer).
  want clang; want libclang-rt-14-dev
  # Release packages and their checks: dpkg-shlibdeps, groff for the manual page, file, unzip.
  want dpkg-dev; want groff-base; want file; want unzip
fi
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends $missing

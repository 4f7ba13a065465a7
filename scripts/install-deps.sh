#!/bin/sh
# Installs, through apt-get, what building and testing need and the machine lacks.
# Usage: scripts/install-deps.sh [native|all]
set -eu
scope="${1:-all}"
missing=""
# Installed means unpacked and configured; a removed package may still be known to dpkg.
want() {
  [ "$(dpkg-query -W -f '${Status}' "$1" 2>/dev/null)" = "install ok installed" ] ||
    missing="$missing $1"
}
want cmake; want ninja-build; want g++
if [ "$scope" = all ]; then
  # Native tests and benchmarks; the Windows build compiles GoogleTest from its sources.
  want libgtest-dev; want googletest; want libbenchmark-dev
  # Scripts of the test command (robustness checks, resource reader) and the format check.
  want python3; want strace; want clang-format
  # Sanitizer and fuzzing builds: clang and its runtime (libclang_rt.asan, .ubsan, .fuzzer).
  want clang; want libclang-rt-14-dev
  # The file-system matrix (scripts/fs-matrix.py): file systems made on loop devices, and the
  # FUSE drivers that stand in for exFAT and NTFS, a mount without RENAME_NOREPLACE and an overlay.
  want btrfs-progs; want xfsprogs; want exfatprogs; want exfat-fuse; want ntfs-3g; want bindfs
  want fuse-overlayfs; want fuse3
  # scripts/folding_fs.py, the matrix's own case-folding FUSE file system.
  want python3-fusepy
  # The Windows program, and its tests under Wine.
  want g++-mingw-w64-x86-64-posix; want binutils-mingw-w64-x86-64; want wine64
  # Release packages and their checks: dpkg-shlibdeps, groff for the manual page, file, unzip,
  # and Debian's package checker.
  want dpkg-dev; want groff-base; want file; want unzip; want lintian
fi
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg process (an unattended upgrade) may hold apt's locks for a while: wait for
# it, up to ten minutes, instead of failing at once.
wait_for_lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $wait_for_lock update -qq
$sudo apt-get $wait_for_lock install -y -qq --no-install-recommends $missing

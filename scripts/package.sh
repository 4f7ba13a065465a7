#!/bin/sh
# Builds the release packages into dist/: the Debian package from the native build and the zip
# of the Windows program from the cross build, both with the version of CMakeLists.txt.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh all

mkdir -p dist
rm -f dist/fernwick_*.deb dist/Fernwick-*-win64.zip
for preset in native windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target fernwick
  # CPack stages its files beside the build; only the package itself goes to dist/.
  rm -rf "build/$preset/package"
  (cd "build/$preset" && cpack -B "$top/build/$preset/package")
  find "build/$preset/package" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \) \
    -exec cp {} dist/ \;
done
ls -l dist/

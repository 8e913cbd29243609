#!/usr/bin/env bash
# Cross-compiles road2trk and its tests for Windows in build-win/ and runs
# them under Wine (a private Wine prefix, one wineserver kept up meanwhile).
# Installs what it needs first when it is missing (the cross compiler, Wine:
# tools/install-packages.sh); CMAKE_BUILD_PARALLEL_LEVEL sets the parallel
# jobs of the build and of ctest (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh build windows
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
export WINEDEBUG=-all
# Wine stores non-ASCII file names only in a UTF-8 locale (in the C locale
# it cannot create them at all), and the tests name track files in Japanese.
export LC_ALL=C.UTF-8
export WINEPREFIX="${WINEPREFIX:-$(mktemp -d)/wine}"
mkdir -p "$WINEPREFIX"
# A console of its own has a window only where there is a screen: a virtual
# X server of this script's own gives one to the tests of that window.
displays=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp 3>"$displays" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $displays ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$displays")
rm -f "$displays"
# A persistent server first, so that every test starts in milliseconds.
wineserver -p
trap 'wineserver -k || true; kill "$xvfb" 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1 || true
# A program that crashes ends its test instead of waiting on a dialog.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
  /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DROAD2TRK_WERROR=ON >/dev/null
cmake --build build-win -j "$jobs"
cd build-win
ctest --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# Checks the packages tools/package.sh made in dist/: every file present,
# the programs stripped, the Linux programs free of a shared C++ runtime,
# and the programs inside answer --version with the project's version (the
# Linux ones here, the Windows ones under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(road2trk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "check-packages: $*" >&2
  failed=1
}

# The files every package holds besides the programs, the guide and the
# licence: the pages, the notices and the sample tree.
common_files() {
  echo THIRD-PARTY-NOTICES.txt docs/road2trk.md docs/trkexport.md
  git ls-files examples/sample | grep -v '/\.gitattributes$' |
    sed 's|^examples/sample/|sample/|'
}

check_files() {
  local root=$1
  shift
  for file in "$@" $(common_files); do
    [[ -f $root/$file ]] || fail "${root##*/}: $file is missing"
  done
}

linux=road2trk-$version-linux-x86_64
tar -xzf "dist/$linux.tar.gz" -C "$work"
check_files "$work/$linux" bin/road2trk bin/trkexport README.md LICENSE
for program in road2trk trkexport; do
  exe=$work/$linux/bin/$program
  [[ -x $exe ]] || continue
  if [[ -n $(nm "$exe" 2>/dev/null | head -n1) ]]; then
    fail "$linux: bin/$program is not stripped"
  fi
  if objdump -p "$exe" | grep -E 'NEEDED +lib(stdc\+\+|gcc_s)' >/dev/null; then
    fail "$linux: bin/$program needs a shared C++ runtime"
  fi
  got=$("$exe" --version | tr -d '\r')
  [[ $got == "$program $version" ]] ||
    fail "$linux: bin/$program --version gave '$got'"
done

windows=road2trk-$version-windows-x64
(cd "$work" && unzip -q "$OLDPWD/dist/$windows.zip")
check_files "$work/$windows" road2trk.exe trkexport.exe README.txt LICENSE.txt
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$work/wine}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
for program in road2trk trkexport; do
  exe=$work/$windows/$program.exe
  [[ -f $exe ]] || continue
  if [[ -n $(x86_64-w64-mingw32-nm "$exe" 2>/dev/null | head -n1) ]]; then
    fail "$windows: $program.exe is not stripped"
  fi
  got=$("$wine" "$exe" --version </dev/null 2>/dev/null | tr -d '\r')
  [[ $got == "$program $version" ]] ||
    fail "$windows: $program.exe --version gave '$got'"
done
wineserver -k 2>/dev/null || true

((failed == 0)) && echo "check-packages: $linux.tar.gz and $windows.zip hold every file; the programs run"
exit "$failed"

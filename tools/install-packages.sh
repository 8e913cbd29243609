#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, those that are missing
# only: nothing is installed, and the network is not touched, when all are
# there.
#
#   bash tools/install-packages.sh PURPOSE...
#   bash tools/install-packages.sh --missing PURPOSE...   (only name them)
#
# Purposes:
#   build    compile road2trk and trkexport (the C++ compiler, cmake, make)
#   tests    their tests: GoogleTest, python3, and the real clients the tests
#            check trkexport's output and the datum shift with
#   windows  the Windows build and its tests under Wine
#   fuzz     the libFuzzer targets (clang and its runtimes)
#   bench    the benchmarks (Google Benchmark)
#   format   the formatting check (clang-format, git to list the files)
#
# A package counts as present when what it provides is found (a command, a
# header), so tools installed some other way count too; a package without
# such a check here is asked of dpkg. As root the missing ones are installed with apt-get (one
# `apt-get update` first); as another user through sudo when it is there.
# Otherwise, or without apt-get, the packages are named and the script
# stops with status 1.
set -euo pipefail

# The packages of a purpose.
packages_for() {
  case $1 in
    # g++ brings the C library's headers, iconv's among them.
    build) echo g++ cmake make ;;
    tests)
      echo libgtest-dev libgmock-dev python3
      # The real clients that read trkexport's output: GDAL, GPSBabel,
      # librsvg; a browser for the map page and for what only a browser
      # honours in the SVG map, with a Japanese font for pictures of it;
      # PROJ's cs2cs, which the datum shift is checked against.
      echo gdal-bin gpsbabel librsvg2-bin chromium fonts-ipafont-gothic proj-bin
      ;;
    # GoogleTest's sources, built with the cross compiler; python3 signals
    # the program under Wine; a virtual X server gives the programs' own
    # console windows a screen; zip makes the Windows package, unzip
    # opens it to check it.
    windows)
      echo g++-mingw-w64-x86-64-posix wine64 wine googletest python3 xvfb \
        zip unzip
      ;;
    # The libFuzzer runtime is that of Debian's default clang (14 in
    # bookworm).
    fuzz) echo clang libclang-rt-14-dev ;;
    bench) echo libbenchmark-dev ;;
    format) echo clang-format git ;;
    *) return 1 ;;
  esac
}

# Whether `package` is present.
present() {
  case $1 in
    g++ | cmake | make | python3 | gpsbabel | chromium | clang-format | git)
      command -v "$1" >/dev/null ;;
    gdal-bin) command -v ogrinfo >/dev/null ;;
    librsvg2-bin) command -v rsvg-convert >/dev/null ;;
    proj-bin) command -v cs2cs >/dev/null ;;
    clang) command -v clang++ >/dev/null ;;
    libgtest-dev) [[ -f /usr/include/gtest/gtest.h ]] ;;
    libgmock-dev) [[ -f /usr/include/gmock/gmock.h ]] ;;
    libbenchmark-dev) [[ -f /usr/include/benchmark/benchmark.h ]] ;;
    googletest) [[ -d /usr/src/googletest ]] ;;
    # Any Japanese font will do.
    fonts-ipafont-gothic)
      command -v fc-list >/dev/null && [[ -n "$(fc-list :lang=ja 2>/dev/null)" ]] ;;
    g++-mingw-w64-x86-64-posix)
      command -v x86_64-w64-mingw32-g++-posix >/dev/null ;;
    wine64) [[ -x /usr/lib/wine/wine64 ]] ;;
    wine) command -v wineserver >/dev/null ;;
    xvfb) command -v Xvfb >/dev/null ;;
    zip | unzip) command -v "$1" >/dev/null ;;
    libclang-rt-14-dev)
      compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ;;
    *) [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" == ii* ]] ;;
  esac
}

say() { echo "install-packages: $*" >&2; }

only_name=false
if [[ "${1:-}" == --missing ]]; then
  only_name=true
  shift
fi
if (($# == 0)); then
  say "name what to install for: build, tests, windows, fuzz, bench, format"
  exit 2
fi
missing=()
for purpose in "$@"; do
  if ! wanted=$(packages_for "$purpose"); then
    say "unknown purpose '$purpose': build, tests, windows, fuzz, bench or format"
    exit 2
  fi
  for package in $wanted; do
    if [[ " ${missing[*]} " != *" $package "* ]] && ! present "$package"; then
      missing+=("$package")
    fi
  done
done
if $only_name; then
  ((${#missing[@]} == 0)) || printf '%s\n' "${missing[@]}"
  exit 0
fi
((${#missing[@]} == 0)) && exit 0

install=(apt-get install -y --no-install-recommends)
# Another apt-get at work is waited for, up to ten minutes.
wait_lock=(-o DPkg::Lock::Timeout=600)
if ! command -v apt-get >/dev/null; then
  say "this is no Debian or Ubuntu system (no apt-get): install the"
  say "packages (or what your system calls them) ${missing[*]}"
  say "and run this command again"
  exit 1
fi
if ((EUID == 0)); then
  as_root=(env)
  say "installing for $*: ${missing[*]}"
elif command -v sudo >/dev/null; then
  as_root=(sudo env)
  say "installing for $*, as root through sudo (it may ask for your password):"
  say "  ${missing[*]}"
else
  say "missing packages: ${missing[*]}. Install them as root:"
  say "  apt-get update && ${install[*]} ${missing[*]}"
  say "and run this command again"
  exit 1
fi
if ! "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -q "${wait_lock[@]}" ||
  ! "${as_root[@]}" DEBIAN_FRONTEND=noninteractive "${install[@]}" "${wait_lock[@]}" "${missing[@]}"; then
  say "installing failed; as root, run:"
  say "  apt-get update && ${install[*]} ${missing[*]}"
  exit 1
fi
still=()
for package in "${missing[@]}"; do
  present "$package" || still+=("$package")
done
if ((${#still[@]})); then
  say "installed, yet still not found: ${still[*]}"
  exit 1
fi

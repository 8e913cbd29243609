#!/usr/bin/env bash
# Makes the release packages in dist/:
#   road2trk-<version>-windows-x64.zip     from the cross-build (build-package-win/)
#   road2trk-<version>-linux-x86_64.tar.gz from the native build (build-package/)
# each with both programs (stripped; libstdc++ and libgcc linked in), the
# user's guide of its platform (docs/<platform>-package.md, as README), the
# docs/ pages --help points to, the sample tree, LICENSE and
# THIRD-PARTY-NOTICES.txt. The version is the project's (CMakeLists.txt).
# CMAKE_BUILD_PARALLEL_LEVEL sets the builds' parallel jobs.
#
#   bash tools/package.sh            both packages
#   bash tools/package.sh linux      one of them (linux or windows)
set -euo pipefail
cd "$(dirname "$0")/.."

platforms=("$@")
((${#platforms[@]})) || platforms=(linux windows)
purposes=(build)
[[ " ${platforms[*]} " == *" windows "* ]] && purposes+=(windows)
bash tools/install-packages.sh "${purposes[@]}"

version=$(sed -n 's/^project(road2trk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }

# The pages --help names must be there; the other pages go along as they are.
for page in docs/road2trk.md docs/trkexport.md; do
  if [[ ! -f $page ]]; then
    echo "package: $page is missing: road2trk --help and trkexport --help" \
      "point to it, so no package is made without it" >&2
    exit 1
  fi
done

mkdir -p dist
dist=$(cd dist && pwd)

# stage <folder> <guide-name> <crlf|lf> <platform>: the files beside the
# programs.
stage() {
  local folder=$1 guide=$2 ends=$3
  mkdir -p "$folder/docs"
  for page in docs/*.md; do
    case $page in docs/*-package.md) continue ;; esac
    cp "$page" "$folder/docs/"
  done
  # The sample as the repository holds it (no track files of a trial run).
  git ls-files -z examples/sample | while IFS= read -r -d '' file; do
    [[ ${file##*/} == .gitattributes ]] && continue
    mkdir -p "$folder/sample/$(dirname "${file#examples/sample/}")"
    cp "$file" "$folder/sample/${file#examples/sample/}"
  done
  cp THIRD-PARTY-NOTICES.txt "$folder/"
  sed "s/@VERSION@/$version/g" "docs/$4-package.md" >"$folder/$guide"
  if [[ $ends == crlf ]]; then
    cp LICENSE "$folder/LICENSE.txt"
    # Text files read in Notepad: CR LF line ends.
    for text in "$folder/$guide" "$folder/LICENSE.txt" \
      "$folder/THIRD-PARTY-NOTICES.txt"; do
      sed -i 's/\r\?$/\r/' "$text"
    done
  else
    cp LICENSE "$folder/"
  fi
}

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
for platform in "${platforms[@]}"; do
  case $platform in
    linux)
      name=road2trk-$version-linux-x86_64
      build=build-package
      cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DROAD2TRK_TESTS=OFF \
        -DROAD2TRK_WERROR=ON \
        -DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc" >/dev/null
      ;;
    windows)
      name=road2trk-$version-windows-x64
      build=build-package-win
      cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DROAD2TRK_TESTS=OFF \
        -DROAD2TRK_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
      ;;
    *)
      echo "package: unknown platform '$platform': linux or windows" >&2
      exit 2
      ;;
  esac
  cmake --build "$build" -j "$jobs" --target road2trk trkexport
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  folder=$work/$name
  cmake --install "$build" --prefix "$folder" --strip >/dev/null
  if [[ $platform == windows ]]; then
    # Beside the guide, where a double-click finds them.
    mv "$folder"/bin/*.exe "$folder/"
    rmdir "$folder/bin"
    stage "$folder" README.txt crlf windows
    rm -f "$dist/$name.zip"
    (cd "$work" && zip -qr -X "$dist/$name.zip" "$name")
    echo "package: dist/$name.zip"
  else
    stage "$folder" README.md lf linux
    (cd "$work" && tar --owner=0 --group=0 --sort=name -czf \
      "$dist/$name.tar.gz" "$name")
    echo "package: dist/$name.tar.gz"
  fi
  rm -rf "$work"
  trap - EXIT
done

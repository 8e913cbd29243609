#!/usr/bin/env bash
# Builds road2trk and trkexport and converts the bundled sample tree in a
# fresh scratch folder, run/sample/, answering 0 (unnamed roads are not
# written). The track files are left in run/sample/. Installs what the build
# needs first when it is missing (tools/install-packages.sh);
# CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallel jobs (default: one per
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh build
source tools/configure.sh
configure_build build
cmake --build build -j "$build_jobs" --target road2trk trkexport
rm -rf run/sample
mkdir -p run
cp -R examples/sample run/sample
echo 0 | build/road2trk run/sample
echo
echo "Track files written in run/sample/:"
(cd run/sample && ls -- *.trk)

#!/usr/bin/env bash
# Builds road2trk and trkexport and converts the bundled sample tree in a
# fresh scratch folder, run/sample/, answering 0 (unnamed roads are not
# written). The track files are left in run/sample/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
source tools/configure.sh
configure_build build
cmake --build build -j "$jobs" --target road2trk trkexport
rm -rf run/sample
mkdir -p run
cp -R examples/sample run/sample
echo 0 | build/road2trk run/sample
echo
echo "Track files written in run/sample/:"
(cd run/sample && ls -- *.trk)

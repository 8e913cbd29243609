#!/usr/bin/env bash
# Builds road2trk and its tests in build/ and runs every test. Installs what
# the build and the tests need first when it is missing
# (tools/install-packages.sh); CMAKE_BUILD_PARALLEL_LEVEL sets the parallel
# jobs of the build and of ctest (default: one per core).
# With ROAD2TRK_SANITIZE=ON in the environment, builds in build-sanitize/
# with AddressSanitizer and UndefinedBehaviorSanitizer instead; with
# ROAD2TRK_TSAN=ON, in build-tsan/ with ThreadSanitizer. ROAD2TRK_THREADS,
# when set, is the converter's thread count in every whole-run test that does
# not set its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh build tests
if [[ "${ROAD2TRK_SANITIZE:-OFF}" == ON ]]; then
  build=build-sanitize
  extra=(-DROAD2TRK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
elif [[ "${ROAD2TRK_TSAN:-OFF}" == ON ]]; then
  build=build-tsan
  extra=(-DROAD2TRK_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  # A race reported in the converter fails the test that ran it.
  export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
else
  build=build
  extra=()
fi
source tools/configure.sh
configure_build "$build" "${extra[@]}"
cmake --build "$build" -j "$build_jobs"
cd "$build"
# No tests (GoogleTest missing) is a failure here, never a pass.
ctest --output-on-failure --no-tests=error -j "$build_jobs"

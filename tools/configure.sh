# Sourced by run-sample.sh and run-tests.sh: one set of options for build/,
# so that the sample and the tests share one build and neither command
# rebuilds what the other built.

# The build's parallel jobs (and the tests'): CMAKE_BUILD_PARALLEL_LEVEL when
# given, else one per core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

# configure_build <folder> [more cmake options...]
configure_build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DROAD2TRK_WERROR=ON "$@" >/dev/null
}

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the normal build (warnings are errors), every test;
#   2. ASan + UBSan over the non-UI tests;
#   3. ThreadSanitizer over the non-UI tests;
#   4. each fuzz target for a short run (clang, libFuzzer).
# Usage: scripts/test.sh [--fast]   (--fast: only step 1)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

"$ROOT/scripts/setup-deps.sh"

JOBS=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

build_and_test() {
  local dir=$1; shift
  echo "=== $dir ==="
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DBRISOLT_WERROR=ON "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
  ${WRAP:-} ctest --test-dir "$ROOT/$dir" -j "$JOBS" --timeout 600
}

# The main tree without debug information: quicker to build and link.
build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"

if [ "${1:-}" = "--fast" ]; then exit 0; fi

# Sanitizer trees build at -O1 with line tables only: faster to compile and
# link, still with readable reports.
SAN_FLAGS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
           -DBRISOLT_BUILD_UI=OFF -DBRISOLT_BUILD_BENCH=OFF)

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan -DBRISOLT_SANITIZE=address,undefined "${SAN_FLAGS[@]}"

# Newer kernels randomise mmap with more bits than this TSan runtime accepts;
# run it with address-space randomisation off when setarch is there.
TSAN_WRAP=""
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
  TSAN_WRAP="setarch $(uname -m) -R"
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" WRAP="$TSAN_WRAP" \
  build_and_test build-tsan -DBRISOLT_SANITIZE=thread "${SAN_FLAGS[@]}"

if [ -f "$ROOT/tests/fuzz/CMakeLists.txt" ]; then
  echo "=== build-fuzz ==="
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -G Ninja -DBRISOLT_BUILD_FUZZ=ON -DBRISOLT_BUILD_TESTS=OFF \
    -DBRISOLT_SANITIZE=address,undefined "${SAN_FLAGS[@]}" >/dev/null
  cmake --build "$ROOT/build-fuzz" -j "$JOBS" --target fuzz_all
  "$ROOT/scripts/fuzz.sh" "$ROOT/build-fuzz" "${FUZZ_SECONDS:-10}"
fi
echo "all tests passed"

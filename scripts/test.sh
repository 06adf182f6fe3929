#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the normal build (warnings are errors), every test; then the layout
#      and static-analysis check (scripts/check-style.sh);
#   2. ASan + UBSan over every test, the user interface included;
#   3. ThreadSanitizer over the non-UI tests and the user interface's frame,
#      panel and end-to-end cases (offscreen);
#   4. each fuzz target for a short run (clang, libFuzzer).
# The sanitizer trees also build with the standard library's assertions.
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
  # shellcheck disable=SC2086
  ${WRAP:-} ctest --test-dir "$ROOT/$dir" -j "$JOBS" --timeout 600 ${CTEST_ARGS:-}
}

# The main tree without debug information: quicker to build and link.
build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"

if [ "${1:-}" = "--fast" ]; then exit 0; fi

# The house rules tools can check: layout and static analysis (HACKING.md).
echo "=== style ==="
JOBS="$JOBS" "$ROOT/scripts/check-style.sh" build

# Sanitizer trees build at -O1 with line tables only: faster to compile and
# link, still with readable reports. The standard library's assertions
# check every index into its containers there.
SAN_FLAGS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1 -D_GLIBCXX_ASSERTIONS"
           "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DBRISOLT_BUILD_BENCH=OFF)

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan -DBRISOLT_SANITIZE=address,undefined "${SAN_FLAGS[@]}"

# Newer kernels randomise mmap with more bits than this TSan runtime accepts;
# run it with address-space randomisation off when setarch is there.
TSAN_WRAP=""
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
  TSAN_WRAP="setarch $(uname -m) -R"
fi
# Qt itself is not instrumented: its own races are suppressed (tests/sanitizers).
# Of the user interface, the cases where the frame meets the worker threads run.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/sanitizers/tsan.supp" \
  WRAP="$TSAN_WRAP" CTEST_ARGS="-LE ui" \
  build_and_test build-tsan -DBRISOLT_SANITIZE=thread "${SAN_FLAGS[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/sanitizers/tsan.supp" \
  $TSAN_WRAP ctest --test-dir "$ROOT/build-tsan" -j "$JOBS" --timeout 600 -L ui \
  -R '^(FrameTest|PanelFrameTest|PanelTest|DDSPageTest|LAPageTest|ProductTest|EndToEndTest|FakeScopeEndToEnd)\.'

if [ -f "$ROOT/tests/fuzz/CMakeLists.txt" ]; then
  echo "=== build-fuzz ==="
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -G Ninja -DBRISOLT_BUILD_FUZZ=ON -DBRISOLT_BUILD_TESTS=OFF \
    -DBRISOLT_SANITIZE=address,undefined "${SAN_FLAGS[@]}" -DBRISOLT_BUILD_UI=OFF >/dev/null
  cmake --build "$ROOT/build-fuzz" -j "$JOBS" --target fuzz_all
  "$ROOT/scripts/fuzz.sh" "$ROOT/build-fuzz" "${FUZZ_SECONDS:-10}"
fi
echo "all tests passed"

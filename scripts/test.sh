#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the normal build (warnings are errors), every test; then the layout
#      and static-analysis check (scripts/check-style.sh);
#   2. ASan + UBSan over every test, the user interface included;
#   3. ThreadSanitizer over the non-UI tests and the user interface's frame,
#      panel and end-to-end cases (offscreen);
#   4. each fuzz target for a short run (clang, libFuzzer).
# The sanitizer trees also build with the standard library's assertions.
# Every test, benchmark and fuzz run goes into a network namespace of its own
# with only loopback up, where the machine allows one (scripts/netns.sh); the
# set-up and the builds stay outside. The output says which.
# At the end (also after a failure) it prints each stage's wall time.
# Usage: scripts/test.sh [--fast]   (--fast: only step 1)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

# Wall time of each stage, printed when the script ends.
STAGE_NAMES=()
STAGE_SECONDS=()
STAGE=""
STAGE_START=0
START=$SECONDS
stage() {
  stage_done
  STAGE=$1
  STAGE_START=$SECONDS
}
stage_done() {
  if [ -n "$STAGE" ]; then
    STAGE_NAMES+=("$STAGE")
    STAGE_SECONDS+=($((SECONDS - STAGE_START)))
    STAGE=""
  fi
}
print_stage_times() {
  local status=$?
  stage_done
  local total=$((SECONDS - START)) i s
  echo "=== wall time per stage ==="
  for i in "${!STAGE_NAMES[@]}"; do
    s=${STAGE_SECONDS[$i]}
    printf '%-18s %3d min %02d s  %3d%%\n' "${STAGE_NAMES[$i]}" $((s / 60)) $((s % 60)) \
      $((total > 0 ? 100 * s / total : 0))
  done
  printf '%-18s %3d min %02d s\n' total $((total / 60)) $((total % 60))
  [ "$status" -eq 0 ] || echo "(stopped by a failure in the last stage listed)"
}
trap print_stage_times EXIT

stage setup
"$ROOT/scripts/setup-deps.sh"

# After the packages are in: from here on nothing the tests run needs the network.
# shellcheck source=scripts/netns.sh
. "$ROOT/scripts/netns.sh"
netns_probe
netns_describe

JOBS=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

# build_tree DIR NAME cmake-options...: configures and builds; test_tree
# DIR NAME runs its tests. NAME is the stage's name in the time list.
build_tree() {
  local dir=$1 name=$2; shift 2
  stage "$name build"
  echo "=== $dir ==="
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DBRISOLT_WERROR=ON "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}
test_tree() {
  local dir=$1 name=$2
  stage "$name tests"
  # shellcheck disable=SC2086
  netns_run ${WRAP:-} ctest --test-dir "$ROOT/$dir" -j "$JOBS" --timeout 600 ${CTEST_ARGS:-}
}
build_and_test() {
  local dir=$1 name=$2; shift 2
  build_tree "$dir" "$name" "$@"
  test_tree "$dir" "$name"
}

# The main tree without debug information: quicker to build and link.
build_and_test build main -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"

if [ "${1:-}" = "--fast" ]; then exit 0; fi

# The house rules tools can check: layout and static analysis (HACKING.md).
stage style
echo "=== style ==="
JOBS="$JOBS" "$ROOT/scripts/check-style.sh" build

# Sanitizer trees build at -O1 with line tables only: faster to compile and
# link, still with readable reports; the tests' own sources at -O0. The
# standard library's assertions check every index into its containers there.
SAN_FLAGS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1 -D_GLIBCXX_ASSERTIONS"
           "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DBRISOLT_BUILD_BENCH=OFF -DBRISOLT_TEST_OPTIMIZE=-O0)

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan asan -DBRISOLT_SANITIZE=address,undefined "${SAN_FLAGS[@]}"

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
  build_and_test build-tsan tsan -DBRISOLT_SANITIZE=thread "${SAN_FLAGS[@]}"
stage "tsan ui tests"
# shellcheck disable=SC2086  # TSAN_WRAP is a command and its words, or nothing
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/sanitizers/tsan.supp" \
  netns_run $TSAN_WRAP ctest --test-dir "$ROOT/build-tsan" -j "$JOBS" --timeout 600 -L ui \
  -R ':(FrameTest|PanelFrameTest|PanelTest|DDSPageTest|LAPageTest|ProductTest|EndToEndTest|FakeScopeEndToEnd)$'

if [ -f "$ROOT/tests/fuzz/CMakeLists.txt" ]; then
  stage "fuzz build"
  echo "=== build-fuzz ==="
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -G Ninja -DBRISOLT_BUILD_FUZZ=ON -DBRISOLT_BUILD_TESTS=OFF \
    -DBRISOLT_SANITIZE=address,undefined "${SAN_FLAGS[@]}" -DBRISOLT_BUILD_UI=OFF >/dev/null
  cmake --build "$ROOT/build-fuzz" -j "$JOBS" --target fuzz_all
  stage "fuzz runs"
  netns_run "$ROOT/scripts/fuzz.sh" "$ROOT/build-fuzz" "${FUZZ_SECONDS:-10}"
fi
stage_done
echo "all tests passed"

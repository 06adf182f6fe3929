#!/usr/bin/env bash
# Checks the house rules that tools can check:
#   1. layout: every tracked .cpp and .h file is as .clang-format lays it out
#      (clang-format --dry-run -Werror; nothing is rewritten);
#   2. static analysis: clang-tidy with .clang-tidy over the sources of the
#      programs and libraries (platform/ analysis/ drawing/ common/ scope/
#      editor/) in the compile database of a build tree, a batch of a unity
#      build read as one unit; any finding fails.
# Tests and benchmarks are left out of step 2: they are built from gtest and
# benchmark macros the checks were not chosen for, and they would double the
# run's time; the compiler's warnings still cover them.
#
# Usage: scripts/check-style.sh [BUILD_DIR]   (default: build)
# BUILD_DIR must have been built (Qt's generated files are needed) with the
# compile database on (the top-level CMakeLists.txt turns it on).
# JOBS=N runs N clang-tidy processes at once (default: the number of cores).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
JOBS=${JOBS:-$(nproc)}

for tool in clang-format clang-tidy; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-style: $tool not found (scripts/setup-deps.sh installs it)" >&2
    exit 2
  fi
done
if [ ! -f "$BUILD/compile_commands.json" ]; then
  echo "check-style: no compile database in $BUILD (configure and build it first)" >&2
  exit 2
fi

status=0

echo "=== clang-format ==="
# One line per file that differs; `clang-format --dry-run <file>` shows where.
unformatted=$(git ls-files -z -- '*.cpp' '*.h' |
  xargs -0 -r -n 1 -P "$JOBS" sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' sh | sort)
if [ -z "$unformatted" ]; then
  echo "check-style: layout clean"
else
  printf '%s\n' "$unformatted"
  echo "check-style: $(printf '%s\n' "$unformatted" | wc -l) files differ from .clang-format" \
    "(clang-format -i <file> lays one out)" >&2
  status=1
fi

echo "=== clang-tidy ==="
# The translation units of the programs' and libraries' own sources, as the
# build compiles them: a batch of a unity build is read as one unit, and
# what is found in each of its sources is reported (cmake/tidy_units.cmake).
UNITS=$(mktemp)
trap 'rm -f "$UNITS"' EXIT
cmake -DDB="$BUILD/compile_commands.json" -DROOT="$ROOT" -DOUT="$UNITS" -P "$ROOT/cmake/tidy_units.cmake"
mapfile -t units < <(grep -v '^$' "$UNITS")
if [ ${#units[@]} -eq 0 ]; then
  echo "check-style: no sources of the tree in $BUILD/compile_commands.json" >&2
  status=1
# The compile database carries GCC's flags; clang knows some of them not.
elif printf '%s\0' "${units[@]}" |
    xargs -0 -n 1 -P "$JOBS" clang-tidy -p "$BUILD" --quiet --warnings-as-errors='*' \
      --extra-arg=-Wno-unknown-warning-option; then
  echo "check-style: static analysis clean (${#units[@]} units)"
else
  echo "check-style: clang-tidy reported findings" >&2
  status=1
fi

exit $status

#!/usr/bin/env bash
# Checks the house rules that tools can check:
#   1. layout: every tracked .cpp and .h file is as .clang-format lays it out
#      (clang-format --dry-run -Werror; nothing is rewritten);
#   2. static analysis: clang-tidy with .clang-tidy over the sources of the
#      programs and libraries (platform/ analysis/ drawing/ scope/ editor/
#      appui/) in the compile database of a build tree; any finding fails.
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
# A build in batches has one database entry per batch: each source gets the
# entry of its batch, so that it is analysed on its own.
DB=$(mktemp -d)
trap 'rm -rf "$DB"' EXIT
cmake -DIN="$BUILD/compile_commands.json" -DOUT="$DB/compile_commands.json" -P "$ROOT/cmake/split_unity_db.cmake"
# The tree's own sources only, matched on their absolute path (generated
# files live in the build tree; third-party headers are outside the root).
root_re=$(printf '%s' "$ROOT" | sed 's/[][\.*^$()+?{}|]/\\&/g')
mapfile -t sources < <(sed -n 's/^ *"file" *: *"\(.*\)",\{0,1\}$/\1/p' "$DB/compile_commands.json" |
  grep -E "^$root_re/(platform|analysis|drawing|scope|editor|appui)/" | sort -u)
if [ ${#sources[@]} -eq 0 ]; then
  echo "check-style: no sources of the tree in $BUILD/compile_commands.json" >&2
  status=1
# The compile database carries GCC's flags; clang knows some of them not.
elif printf '%s\0' "${sources[@]}" |
    xargs -0 -n 1 -P "$JOBS" clang-tidy -p "$DB" --quiet --warnings-as-errors='*' \
      --extra-arg=-Wno-unknown-warning-option; then
  echo "check-style: static analysis clean (${#sources[@]} files)"
else
  echo "check-style: clang-tidy reported findings" >&2
  status=1
fi

exit $status

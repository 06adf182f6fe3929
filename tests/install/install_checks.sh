#!/usr/bin/env bash
# Checks of the installed suite. The case "setup" installs the build tree
# into the folder STAGE (DESTDIR + a prefix, so a file that would land
# outside the prefix shows up beside it, never in /etc or /usr); "cleanup"
# removes it; the other cases check that tree, each with a temporary folder
# of its own.
#
#   install_checks.sh CASE
#     setup      cmake --install into STAGE; nothing outside the prefix
#     cleanup    removes STAGE
#     layout     the installed files, SONAMEs, run paths, desktop entries;
#                every program and library resolves all its libraries
#     brisolt    the installed Brisolt starts offscreen and connects to the
#                fake instrument
#     quennet    the installed Quennet starts offscreen
#     cmake      a consumer project finds each library with find_package
#     pkgconfig  the same consumer through pkg-config
#     package    cpack -G DEB builds the packages (brisolt, brisolt-dev);
#                their contents, dependencies, run paths and lintian
#     exports    every installed shared library exports exactly its list
#     subproject the consumer builds the libraries of the checkout with
#                add_subdirectory, and only them
#     fetch      the same through FetchContent
#     fake       the fake instrument's --help and its option errors
#
# Settings come from the environment (ctest sets them):
#   BUILD_DIR SOURCE_DIR STAGE CMAKE CPACK CTEST_GENERATOR FAKE_INSTRUMENT
#   HAVE_BRISOLT HAVE_QUENNET SYSTEM_UDEV LOOPBACK SANITIZED
#   LIBDIR (the library folder below the prefix, "lib" unless configured)
#   COMPILER_LAUNCHER (optional: the build's compiler launcher, e.g. ccache)
# Exit 77 is a skip (a precondition is missing), with the reason printed.
set -euo pipefail
# A command that stops the script says which one it was.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

CASE=${1:?case}
SKIP=77

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit $SKIP; }
need_tool() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed ($2)"; }

[ -n "${BUILD_DIR:-}" ] && [ -d "$BUILD_DIR" ] || fail "BUILD_DIR is not set"
[ -n "${STAGE:-}" ] || fail "STAGE is not set"
[ "${SANITIZED:-0}" = 0 ] || skip "a sanitizer tree: its libraries need the sanitizer runtime of the program"
# With the system option on, the install would write /etc/udev/rules.d.
[ "${SYSTEM_UDEV:-OFF}" = "OFF" ] || skip "BRISOLT_INSTALL_SYSTEM_UDEV is on: installing would write /etc"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/brisolt-install-test.XXXXXX")
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

LIBDIR=${LIBDIR:-lib}
# The shared libraries every install holds, by file name.
LIBRARIES=(libTolvarin libSpectrel libDravelin libdravelin-gdi libbrisolt-trace)
# The prefix as the installed tree knows it, and where it really lies.
PREFIX=/opt/brisolt-test
DEST=$STAGE/root
ROOT=$DEST$PREFIX

case_setup() {
  rm -rf "$STAGE"
  mkdir -p "$STAGE"
  DESTDIR=$DEST "$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$STAGE/install.log" 2>&1 ||
    { cat "$STAGE/install.log" >&2; fail "cmake --install failed"; }
  # Nothing beside the prefix: no /etc, no /usr.
  local outside
  outside=$(cd "$DEST" && find . -mindepth 1 -not -path "./opt" -not -path "./opt/brisolt-test" \
            -not -path "./opt/brisolt-test/*")
  [ -z "$outside" ] || fail "installed outside the prefix: $outside"
  echo "installed into $ROOT"
}

# The other cases need the tree the setup installed.
installed_tree() {
  [ -d "$ROOT" ] || fail "nothing installed in $ROOT (the case \"setup\" runs first)"
}

is_elf() {
  local magic=
  [ -f "$1" ] && LC_ALL=C IFS= read -r -N 4 magic <"$1" 2>/dev/null
  [ "$magic" = $'\x7fELF' ]
}

# Every ELF file under a folder resolves all its libraries, and each of the
# suite's own libraries from inside that folder.
check_resolves() {
  local top f out
  top=$(readlink -f "$1")
  local count=0
  while IFS= read -r f; do
    is_elf "$f" || continue
    count=$((count + 1))
    out=$(env -u LD_LIBRARY_PATH ldd "$f" 2>&1) || fail "ldd $f: $out"
    if grep -q "not found" <<<"$out"; then fail "$f: $(grep 'not found' <<<"$out")"; fi
    while read -r lib _ path _; do
      case $lib in
        libTolvarin.so*|libSpectrel.so*|libDravelin.so*|libdravelin-gdi.so*|libbrisolt-trace.so*)
          case $(readlink -f "$path") in
            "$top"/*) ;;
            *) fail "$f takes $lib from $path, outside the installed tree" ;;
          esac ;;
      esac
    done <<<"$out"
  done < <(find "$top" -type f \( -path "*/bin/*" -o -name "*.so*" \))
  [ "$count" -gt 0 ] || fail "no programs or libraries under $top"
  echo "resolved: $count programs and libraries"
}

# Run paths are relative to the file ($ORIGIN), never a build folder.
check_runpath() {
  local f=$1 want=$2 rp
  rp=$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p; s/.*(RPATH).*\[\(.*\)\]/\1/p')
  [ "$rp" = "$want" ] || fail "$f: run path '$rp', expected '$want'"
}

check_soname() {
  local lib=$1 soname
  soname=$(readelf -d "$ROOT/$LIBDIR/$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "$lib.so.0" ] || fail "$lib: SONAME '$soname'"
  [ -L "$ROOT/$LIBDIR/$lib.so" ] && [ -L "$ROOT/$LIBDIR/$lib.so.0" ] || fail "$lib: version links missing"
  is_elf "$(readlink -f "$ROOT/$LIBDIR/$lib.so")" || fail "$lib: link does not lead to the library"
  check_runpath "$ROOT/$LIBDIR/$lib.so" '$ORIGIN'
}

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

# Files every install holds (relative to the prefix).
expected_files() {
  local size id
  local ids=()
  [ "${HAVE_BRISOLT:-0}" = 1 ] && ids+=(brisolt)
  [ "${HAVE_QUENNET:-0}" = 1 ] && ids+=(quennet)
  for lib in "${LIBRARIES[@]}"; do
    echo "$LIBDIR/$lib.so"; echo "$LIBDIR/$lib.so.0"
  done
  echo include/tolvarin/tolvarin.h
  echo include/spectrel/spectrel.h
  echo include/dravelin/dravelin.h
  echo include/dravelin-gdi/platform/gdi/gdi.h
  for pkg in Tolvarin Spectrel Dravelin; do
    echo "$LIBDIR/cmake/$pkg/${pkg}Config.cmake"
    echo "$LIBDIR/cmake/$pkg/${pkg}ConfigVersion.cmake"
    echo "$LIBDIR/cmake/$pkg/${pkg}Targets.cmake"
    echo "$LIBDIR/pkgconfig/${pkg,,}.pc"
  done
  echo lib/udev/rules.d/70-brisolt-usbtmc.rules
  echo share/doc/brisolt/changelog.gz
  for id in "${ids[@]}"; do
    echo "bin/${id^}"
    echo "share/man/man1/${id^}.1.gz"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/applications/$id.desktop"
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    for size in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/$id.png"; done
    echo "share/$id/help/Help-English.html"
    echo "share/$id/help/help.css"
  done
  [ "${HAVE_BRISOLT:-0}" = 1 ] && echo share/mime/packages/brisolt-document.xml
  return 0
}

desktop_value() { sed -n "s/^$2=//p" "$1" | head -n1; }

check_desktop_entry() {
  local id=$1 file=$ROOT/share/applications/$1.desktop exec icon
  [ "$(head -n1 "$file")" = "[Desktop Entry]" ] || fail "$file: no [Desktop Entry] group"
  [ "$(desktop_value "$file" Type)" = Application ] || fail "$file: Type"
  exec=$(desktop_value "$file" Exec)
  [ -x "$ROOT/bin/${exec%% *}" ] || fail "$file: Exec '$exec' names no installed program"
  icon=$(desktop_value "$file" Icon)
  [ "$icon" = "$id" ] && [ -f "$ROOT/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "$file: Icon '$icon'"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$file" || fail "$file does not validate"
  else
    echo "desktop-file-validate is not installed: $id.desktop checked by the rules above only"
  fi
}

# Each installed icon is a PNG of its folder's size.
check_icon_sizes() {
  local id=$1 size png w h b
  for size in 16 22 24 32 48 64 128 256; do
    png=$ROOT/share/icons/hicolor/${size}x${size}/apps/$id.png
    # The signature, then the header chunk's width and height (big-endian).
    read -r -a b < <(od -An -tu1 -N24 -w24 -v "$png")
    [ "${b[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || fail "$png is not a PNG"
    w=$(( (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19] ))
    h=$(( (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23] ))
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x$h"
  done
}

case_layout() {
  need_tool ldd "libc-bin"
  need_tool readelf "binutils"
  installed_tree
  local f missing=()
  while IFS= read -r f; do [ -e "$ROOT/$f" ] || missing+=("$f"); done < <(expected_files)
  [ ${#missing[@]} -eq 0 ] || fail "not installed: ${missing[*]}"
  for lib in "${LIBRARIES[@]}"; do check_soname "$lib"; done
  if [ "${HAVE_BRISOLT:-0}" = 1 ]; then
    check_runpath "$ROOT/bin/Brisolt" "\$ORIGIN/../$LIBDIR"
    local n
    n=$(needed "$ROOT/bin/Brisolt")
    for lib in libTolvarin.so.0 libSpectrel.so.0 libDravelin.so.0; do
      grep -qx "$lib" <<<"$n" || fail "Brisolt does not link $lib"
    done
    check_desktop_entry brisolt
    check_icon_sizes brisolt
    grep -q "application/x-brisolt-document" "$ROOT/share/applications/brisolt.desktop" || fail "no MIME type"
    grep -q '<glob pattern="\*.spj"/>' "$ROOT/share/mime/packages/brisolt-document.xml" || fail "no .spj glob"
  fi
  if [ "${HAVE_QUENNET:-0}" = 1 ]; then
    check_runpath "$ROOT/bin/Quennet" "\$ORIGIN/../$LIBDIR"
    if needed "$ROOT/bin/Quennet" | grep -E '^lib(Tolvarin|Spectrel|Dravelin)\.so'; then
      fail "Quennet links one of the three libraries"
    fi
    check_desktop_entry quennet
    check_icon_sizes quennet
  fi
  # The pkg-config files name the tree they lie in, wherever it is.
  local up
  up=$(sed 's|[^/][^/]*|..|g' <<<"$LIBDIR/pkgconfig")
  grep -qxF "prefix=\${pcfiledir}/$up" "$ROOT/$LIBDIR/pkgconfig/tolvarin.pc" || fail "tolvarin.pc prefix"
  if grep -rq "$BUILD_DIR\|$SOURCE_DIR" "$ROOT/$LIBDIR/cmake" "$ROOT/$LIBDIR/pkgconfig"; then
    fail "package files name the build or source tree"
  fi
  # Names of the suite's own: nothing under the generic names another
  # package could hold.
  [ ! -e "$ROOT/include/platform" ] || fail "include/platform is installed (a name another package could hold)"
  if find "$ROOT/$LIBDIR" -maxdepth 1 -name 'libplatform*' | grep -q .; then
    fail "a library under a generic name: $(find "$ROOT/$LIBDIR" -maxdepth 1 -name 'libplatform*')"
  fi
  check_udev_rule "$ROOT/lib/udev/rules.d/70-brisolt-usbtmc.rules"
  local id ids=()
  [ "${HAVE_BRISOLT:-0}" = 1 ] && ids+=(brisolt)
  [ "${HAVE_QUENNET:-0}" = 1 ] && ids+=(quennet)
  for id in "${ids[@]}"; do
    check_man_page "$ROOT/share/man/man1/${id^}.1.gz" "${id^}"
    check_metainfo "$ROOT/share/metainfo/$id.metainfo.xml" "$id"
  done
  check_resolves "$ROOT"
}

# The rule gives the seat's user (uaccess, read in 73-seat-late.rules: the
# name sorts before it) and plugdev the USBTMC devices.
check_udev_rule() {
  local rule=$1 name
  name=$(basename "$rule")
  [[ "$name" < "73" ]] || fail "$name does not sort before 73-seat-late.rules"
  grep -q 'ENV{ID_USB_INTERFACES}=="\*:fe03??:\*".*TAG+="uaccess"' "$rule" || fail "$rule: no uaccess tag on the USBTMC match"
  grep -q 'ENV{ID_USB_INTERFACES}=="\*:fe03??:\*".*GROUP="plugdev"' "$rule" || fail "$rule: plugdev is gone"
}

# A compressed manual page of the program: its name, its argument, the
# environment variables the README names, and no gzip name or time.
check_man_page() {
  local page=$1 program=$2 text
  [ "$(od -An -tu1 -j4 -N4 "$page" | tr -s ' ')" = " 0 0 0 0" ] || fail "$page carries a time stamp"
  text=$(gzip -dc "$page") || fail "$page is not gzip"
  grep -q "^\.TH ${program^^} 1 " <<<"$text" || fail "$page: no .TH line"
  grep -q "^\.SH NAME" <<<"$text" && grep -qF "$program \\- " <<<"$text" || fail "$page: no NAME line"
  for section in SYNOPSIS DESCRIPTION ENVIRONMENT FILES; do
    grep -q "^\.SH $section" <<<"$text" || fail "$page: no $section section"
  done
  for var in BRISOLT_DEBUG_TRACE BRISOLT_VISA_RESOURCES XDG_DATA_DIRS; do
    grep -q "$var" <<<"$text" || fail "$page does not name $var"
  done
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$page" 2>&1 >/dev/null | grep . && fail "man reports problems in $page"
  fi
  return 0
}

# AppStream metainfo that names the program's desktop entry and validates
# (offline). The one warning left, an id that is no reverse domain name,
# waits on the project's domain.
check_metainfo() {
  local file=$1 id=$2 out
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$file" || fail "$file: no launchable $id.desktop"
  grep -q "<binary>${id^}</binary>" "$file" || fail "$file: does not provide ${id^}"
  if ! command -v appstreamcli >/dev/null 2>&1; then
    echo "appstreamcli is not installed (scripts/setup-deps.sh installs appstream): $file not validated"
    return 0
  fi
  out=$(appstreamcli validate --no-net --no-color "$file" 2>&1) || true
  if grep -E '^ *[EW]: ' <<<"$out" | grep -vq "cid-desktopapp-is-not-rdns"; then
    echo "$out" >&2
    fail "$file does not validate"
  fi
  echo "$id.metainfo.xml validates"
}

# Starts a program offscreen with its own home, settings and runtime
# folders; its pid is PROGRAM_PID.
PROGRAM_PID=
start_program() {
  local name=$1; shift
  mkdir -p "$WORK/home" "$WORK/run"
  chmod 700 "$WORK/run"
  env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache" \
    XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/run" QT_QPA_PLATFORM=offscreen \
    "$@" "$ROOT/bin/$name" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
}

# The program is still running after the given seconds and wrote no error.
expect_running() {
  local name=$1 pid=$2 seconds=$3
  sleep "$seconds"
  if ! kill -0 "$pid" 2>/dev/null; then
    local rc=0
    wait "$pid" || rc=$?
    cat "$WORK/$name.err" >&2
    fail "$name ended by itself (exit status $rc)"
  fi
  if grep -Eiq "error|fatal|not found|cannot|could not|failed" "$WORK/$name.err"; then
    cat "$WORK/$name.err" >&2
    fail "$name reported an error"
  fi
}

stop_program() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

case_brisolt() {
  [ "${HAVE_BRISOLT:-0}" = 1 ] || skip "Brisolt is not built (BRISOLT_BUILD_UI=OFF)"
  [ -x "${FAKE_INSTRUMENT:-}" ] || skip "the fake instrument is not built"
  [ -n "${LOOPBACK:-}" ] || fail "LOOPBACK is not set"
  case $LOOPBACK in 127.*) ;; *) fail "LOOPBACK $LOOPBACK is not a loopback address" ;; esac
  installed_tree
  "$FAKE_INSTRUMENT" --address "$LOOPBACK" >"$WORK/fake.log" 2>&1 &
  local fake=$!
  PIDS+=("$fake")
  local i
  for i in $(seq 50); do
    grep -q "LAN: listening" "$WORK/fake.log" && break
    kill -0 "$fake" 2>/dev/null || { cat "$WORK/fake.log" >&2; fail "the fake instrument did not start"; }
    sleep 0.1
  done
  grep -q "LAN: listening" "$WORK/fake.log" || fail "the fake instrument is not listening"
  # Brisolt connects at start to the first instrument discovery finds: the
  # discovery is shown one USB instrument that stands for the fake's socket.
  start_program Brisolt \
    BRISOLT_VISA_RESOURCES="USB0::4617::1::INSTALLTEST::INSTR=TCPIP0::$LOOPBACK::5025::SOCKET" \
    BRISOLT_VISA_ONLY_LISTED=1
  local pid=$PROGRAM_PID
  # Connected: after the identity query, the setup is read.
  for i in $(seq 100); do
    grep -q "^<- SETUp:ALL?" "$WORK/fake.log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q "^<- SETUp:ALL?" "$WORK/fake.log"; then
    cat "$WORK/fake.log" "$WORK/Brisolt.err" >&2
    kill -0 "$pid" 2>/dev/null || fail "Brisolt ended by itself before it connected"
    fail "Brisolt did not connect"
  fi
  expect_running Brisolt "$pid" 3
  # The built-in language file went to the runtime folder given.
  [ -s "$WORK/run/brisolt-default.lug" ] || fail "no built-in language file in the runtime folder"
  stop_program "$pid"
  echo "Brisolt connected to the fake instrument at $LOOPBACK and ran for 3 seconds"
}

case_quennet() {
  [ "${HAVE_QUENNET:-0}" = 1 ] || skip "Quennet is not built"
  installed_tree
  start_program Quennet
  local pid=$PROGRAM_PID
  expect_running Quennet "$pid" 3
  stop_program "$pid"
  echo "Quennet ran for 3 seconds"
}

run_consumer() {
  local build=$1 exe out
  "$CMAKE" --build "$build" >"$WORK/consumer-build.log" 2>&1 ||
    { cat "$WORK/consumer-build.log" >&2; fail "the consumer does not build"; }
  for exe in use_tolvarin use_spectrel use_dravelin; do
    # The program finds the libraries of the installed tree by itself.
    if env -u LD_LIBRARY_PATH ldd "$build/$exe" | grep -q "not found"; then
      fail "$exe: $(env -u LD_LIBRARY_PATH ldd "$build/$exe" | grep 'not found')"
    fi
    out=$(env -u LD_LIBRARY_PATH "$build/$exe") || fail "$exe gave a wrong answer: $out"
    echo "$exe: $out"
  done
}

case_cmake() {
  installed_tree
  "$CMAKE" -S "$SOURCE_DIR/tests/install/consumer" -B "$WORK/consumer" -G "$CTEST_GENERATOR" \
    -DCMAKE_PREFIX_PATH="$ROOT" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >"$WORK/consumer.log" 2>&1 ||
    { cat "$WORK/consumer.log" >&2; fail "the consumer does not configure"; }
  for pkg in Tolvarin Spectrel Dravelin; do
    grep -q "^${pkg}_DIR:PATH=$ROOT/$LIBDIR/cmake/$pkg\$" "$WORK/consumer/CMakeCache.txt" ||
      fail "$pkg was not found in the installed tree"
  done
  run_consumer "$WORK/consumer"
  # A version of another major number is refused, with the reason.
  if "$CMAKE" -S "$SOURCE_DIR/tests/install/consumer" -B "$WORK/consumer-v1" -G "$CTEST_GENERATOR" \
       -DCMAKE_PREFIX_PATH="$ROOT" -DCONSUMER_VERSION=1.0 >"$WORK/consumer-v1.log" 2>&1; then
    fail "find_package(Tolvarin 1.0) accepted version 0.1"
  fi
  grep -q "version: 0\.1" "$WORK/consumer-v1.log" || { cat "$WORK/consumer-v1.log" >&2; fail "no version reason given"; }
}

case_pkgconfig() {
  need_tool pkg-config "pkg-config"
  installed_tree
  local pc=$ROOT/$LIBDIR/pkgconfig
  for m in tolvarin spectrel dravelin; do
    [ "$(PKG_CONFIG_PATH=$pc pkg-config --variable=prefix "$m")" -ef "$ROOT" ] ||
      fail "$m.pc does not lead to the installed tree"
  done
  PKG_CONFIG_PATH=$pc PKG_CONFIG_LIBDIR=$pc "$CMAKE" -S "$SOURCE_DIR/tests/install/consumer" \
    -B "$WORK/consumer" -G "$CTEST_GENERATOR" -DCONSUMER_USE_PKGCONFIG=ON >"$WORK/consumer.log" 2>&1 ||
    { cat "$WORK/consumer.log" >&2; fail "the consumer does not configure through pkg-config"; }
  run_consumer "$WORK/consumer"
}

case_package() {
  need_tool dpkg-deb "dpkg"
  need_tool dpkg-shlibdeps "dpkg-dev"
  need_tool file "file"
  [ -x "${CPACK:-}" ] || skip "cpack is not available"
  [ -f "$BUILD_DIR/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in the build tree"
  (cd "$WORK" && "$CPACK" -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg") >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
  local deb dev
  deb=$(find "$WORK/pkg" -maxdepth 1 -name 'brisolt_*.deb' | head -n1)
  dev=$(find "$WORK/pkg" -maxdepth 1 -name 'brisolt-dev_*.deb' | head -n1)
  [ -n "$deb" ] || { cat "$WORK/cpack.log" >&2; fail "no brisolt_*.deb"; }
  [ -n "$dev" ] || { cat "$WORK/cpack.log" >&2; fail "no brisolt-dev_*.deb"; }
  echo "packages: $(basename "$deb") $(basename "$dev")"
  dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||' >"$WORK/contents"
  dpkg-deb --contents "$dev" | awk '{print $6}' | sed 's|^\./||' >"$WORK/contents-dev"
  local f missing=()
  while IFS= read -r f; do
    grep -qx "usr/$f" "$WORK/contents" "$WORK/contents-dev" || missing+=("usr/$f")
  done < <(expected_files)
  [ ${#missing[@]} -eq 0 ] || fail "the packages lack: ${missing[*]}"
  if cat "$WORK/contents" "$WORK/contents-dev" | grep -v '^usr/' | grep -qv '^$'; then
    fail "a package writes outside /usr: $(cat "$WORK/contents" "$WORK/contents-dev" | grep -v '^usr/' | tr '\n' ' ')"
  fi
  # The runtime holds no development files, the development package
  # nothing else: headers, the unversioned links, CMake and pkg-config files.
  local dev_files='^usr/(include/.|.*\.so$|.*/cmake/.|.*/pkgconfig/.)'
  if grep -E "$dev_files" "$WORK/contents"; then fail "the runtime package holds development files (above)"; fi
  if grep -vE "$dev_files|/$|^usr/share/doc/brisolt-dev/" "$WORK/contents-dev"; then
    fail "the development package holds files other than development files (above)"
  fi
  grep -qE "^usr/$LIBDIR/pkgconfig/tolvarin\.pc$" "$WORK/contents-dev" || fail "the .pc files are not in $LIBDIR"
  # No maintainer scripts: dpkg's ldconfig trigger makes the libraries known.
  local control
  for pkg in "$deb" "$dev"; do
    control=$(dpkg-deb -I "$pkg")
    if grep -Eq '^ +[0-9]+ bytes, +[0-9]+ lines +\*? *(preinst|postinst|prerm|postrm) ' <<<"$control"; then
      fail "$(basename "$pkg") carries maintainer scripts: $control"
    fi
  done
  [ "$(dpkg-deb -f "$dev" Depends)" = "brisolt (= $(dpkg-deb -f "$deb" Version))" ] ||
    fail "brisolt-dev depends on '$(dpkg-deb -f "$dev" Depends)'"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers 2>/dev/null | grep -qx "activate-noawait ldconfig" ||
    fail "brisolt has no ldconfig trigger"
  local maintainer
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  case $maintainer in *@localhost*|*@localdomain*|"") fail "Maintainer '$maintainer'" ;; esac
  # lintian: every error but the copyright file's (which waits on the
  # licence) fails the check.
  if command -v lintian >/dev/null 2>&1; then
    lintian --allow-root "$deb" "$dev" >"$WORK/lintian.log" 2>&1 || true
    local errors
    errors=$(grep '^E: ' "$WORK/lintian.log" | grep -v ' no-copyright-file$' || true)
    echo "lintian: $(grep -c '^E: ' "$WORK/lintian.log" || true) errors, $(grep -c '^W: ' "$WORK/lintian.log" || true) warnings"
    grep -E '^(E|W): ' "$WORK/lintian.log" || true
    [ -z "$errors" ] || fail "lintian errors: $errors"
  else
    echo "lintian is not installed (scripts/setup-deps.sh installs it): the package is not linted"
  fi
  # Dependencies come from the linked libraries.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  local deps=(libc6 libstdc++6 libfreetype6 libfontconfig1 fonts-liberation)
  [ "${HAVE_BRISOLT:-0}" = 1 ] && deps+=(libqt6widgets6 libqt6printsupport6 libusb-1.0-0)
  for dep in "${deps[@]}"; do
    tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qxF "$dep" || fail "Depends lacks $dep"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = brisolt ] || fail "package name"
  # apt can meet them on this machine (a simulation: nothing is written).
  if command -v apt-get >/dev/null 2>&1; then
    apt-get install -s "$deb" "$dev" >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt cannot install the packages"; }
    grep -q "^Inst brisolt-dev " "$WORK/apt.log" || { cat "$WORK/apt.log" >&2; fail "apt would not install brisolt-dev"; }
    grep -q "^Inst brisolt " "$WORK/apt.log" || { cat "$WORK/apt.log" >&2; fail "apt would not install brisolt"; }
  else
    echo "apt-get is not installed: the installability check is left out"
  fi
  # The unpacked package runs where it is: every file resolves its libraries.
  dpkg-deb -x "$deb" "$WORK/unpacked"
  check_resolves "$WORK/unpacked/usr"
  if [ "${HAVE_BRISOLT:-0}" = 1 ]; then
    check_runpath "$WORK/unpacked/usr/bin/Brisolt" "\$ORIGIN/../$LIBDIR"
  fi
}

# Every installed shared library exports exactly the names of its list.
declare -A EXPORT_LISTS=(
  [libTolvarin]=tests/install/tolvarin_exports.txt
  [libSpectrel]=tests/analysis/fft/spectrel_exports.txt
  [libDravelin]=tests/drawing/dravelin_exports.txt
  [libdravelin-gdi]=platform/gdi/exports.txt
  [libbrisolt-trace]=platform/trace/exports.txt
)
case_exports() {
  need_tool nm "binutils"
  installed_tree
  local f name list count=0
  while IFS= read -r f; do
    is_elf "$f" || continue
    name=$(basename "$f"); name=${name%%.so*}
    list=${EXPORT_LISTS[$name]:-}
    [ -n "$list" ] || fail "$f is installed without an export list"
    diff <(nm -D --defined-only "$f" | awk 'NF == 3 {print $3}' | sort -u) <(sort -u "$SOURCE_DIR/$list") >"$WORK/exports.diff" ||
      { cat "$WORK/exports.diff" >&2; fail "$name exports other symbols than $list (< exported, > listed)"; }
    echo "$name: $(wc -l <"$SOURCE_DIR/$list") exports, as listed"
    count=$((count + 1))
  done < <(find "$ROOT/$LIBDIR" -maxdepth 1 -type f -name 'lib*.so*')
  [ "$count" = ${#EXPORT_LISTS[@]} ] || fail "$count libraries checked, ${#EXPORT_LISTS[@]} expected"
}

# The consumer built with the checkout inside it. The including project
# sets no build type and has no GoogleTest (find_package(GTest) is made to
# fail), and only the libraries are built.
consumer_with_checkout() {
  local how=$1 build=$WORK/consumer-$1
  local launcher=()
  [ -n "${COMPILER_LAUNCHER:-}" ] && launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$COMPILER_LAUNCHER"
    -DCMAKE_CXX_COMPILER_LAUNCHER="$COMPILER_LAUNCHER")
  "$CMAKE" -S "$SOURCE_DIR/tests/install/consumer" -B "$build" -G "$CTEST_GENERATOR" \
    "-DCONSUMER_$how=$SOURCE_DIR" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "${launcher[@]}" \
    >"$WORK/consumer.log" 2>&1 || { cat "$WORK/consumer.log" >&2; fail "the consumer does not configure ($how)"; }
  grep -q "^CMAKE_BUILD_TYPE:STRING=$" "$build/CMakeCache.txt" ||
    fail "the suite set the including project's build type: $(grep '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt")"
  for option in BRISOLT_BUILD_TESTS BRISOLT_BUILD_BENCH BRISOLT_BUILD_UI; do
    if grep -q "^$option:BOOL=ON" "$build/CMakeCache.txt"; then fail "$option is on inside another project"; fi
  done
  # The libraries and what they draw on; nothing of the programs.
  local targets
  targets=$("$CMAKE" --build "$build" --target help 2>/dev/null | sed -n 's/^\([A-Za-z0-9_.+-]*\): .*/\1/p')
  if grep -E '^(Brisolt|Quennet|scope_|quennet_|common_|platform_visa|test_|bench_|brisolt-fake)' <<<"$targets"; then
    fail "the suite builds more than its libraries inside another project (above)"
  fi
  run_consumer "$build"
}

case_fake() {
  [ -x "${FAKE_INSTRUMENT:-}" ] || skip "the fake instrument is not built"
  local rc out err
  rc=0; "$FAKE_INSTRUMENT" --help >"$WORK/out" 2>"$WORK/err" || rc=$?
  [ "$rc" = 0 ] || fail "--help exits with $rc"
  grep -q "^usage: " "$WORK/out" && grep -q -- "--address" "$WORK/out" || fail "--help printed no usage on standard output"
  [ ! -s "$WORK/err" ] || fail "--help wrote to standard error: $(cat "$WORK/err")"
  # Each wrong command line: exit 2, and a first line on standard error
  # that names what was wrong; nothing is served.
  local cases=(
    "--bogus|unknown option \"--bogus\""
    "--address 127.0.50.9 --colour|unknown option \"--colour\""
    "--port|--port needs a value"
    "--port 70000|--port: bad value \"70000\""
    "--port 50x|--port: bad value \"50x\""
    "--delay -1|--delay: bad value \"-1\""
    "--seed many|--seed: bad value \"many\""
    "--noise -2|--noise: bad value \"-2\""
    "--ch2 sawtooth|--ch2: "
    "--no-tcp|--no-tcp needs --pty"
  )
  local c args want
  for c in "${cases[@]}"; do
    args=${c%%|*}; want=${c#*|}
    rc=0
    # shellcheck disable=SC2086  # the arguments are split on purpose
    timeout 10 "$FAKE_INSTRUMENT" $args >"$WORK/out" 2>"$WORK/err" </dev/null || rc=$?
    [ "$rc" = 2 ] || fail "'$args' exits with $rc, expected 2"
    [ "$(head -n1 "$WORK/err" | cut -c1-${#want})" = "$want" ] ||
      fail "'$args': first error line '$(head -n1 "$WORK/err")', expected it to start with '$want'"
    if grep -q "listening" "$WORK/out"; then fail "'$args' served anyway"; fi
  done
  echo "--help and ${#cases[@]} wrong command lines answered as expected"
}

case $CASE in
  setup) case_setup ;;
  cleanup) rm -rf "$STAGE" ;;
  layout) case_layout ;;
  brisolt) case_brisolt ;;
  quennet) case_quennet ;;
  cmake) case_cmake ;;
  pkgconfig) case_pkgconfig ;;
  package) case_package ;;
  exports) case_exports ;;
  subproject) consumer_with_checkout SUBPROJECT ;;
  fetch) consumer_with_checkout FETCH ;;
  fake) case_fake ;;
  *) fail "unknown case $CASE" ;;
esac

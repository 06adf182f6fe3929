#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those still missing.
# Safe to run again; does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-tidy clang-format
  qt6-base-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-wqy-microhei fonts-dejavu-core
  libusb-1.0-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  locales
  mold
  # The checks of the installed suite and its packages (ctest -L install):
  # cpack's dependency list, the file types, lintian, the AppStream
  # metainfo and the desktop entries.
  dpkg-dev file lintian appstream desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all packages present"
else
  echo "setup-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so the tests that keep a desktop locale out of
# instrument commands and files can fail.
if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  echo "setup-deps: generating de_DE.UTF-8"
  if grep -qE '^#? *de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i -E 's/^# *(de_DE\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  else
    echo "de_DE.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi

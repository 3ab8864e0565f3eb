#!/usr/bin/env bash
# install_deps.sh: installs with apt-get whatever the two builds and the tests
# need on a Debian machine. Does nothing when everything is present already,
# so it is safe to run before every test run.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# The native build, the 32-bit Windows cross build with its tests under wine,
# the sanitizer build, the end-to-end suite (Debian's python3), the packages
# and their manual pages (lintian checks the .deb), and the fuzz targets (clang's libFuzzer runtime).
PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  dpkg-dev man-db groff-base mandoc lintian
  libgtest-dev googletest
  zlib1g-dev libdeflate-dev libstb-dev
  g++-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev
  wine wine32:i386
  python3 python3-pytest python3-pytest-xdist python3-pil imagemagick time
)

if [[ -z $(pg_missing "${PACKAGES[@]}") ]]; then
  echo "install_deps: all packages present"
  exit 0
fi
# wine32 is an i386 package.
if [[ $(id -u) -eq 0 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
pg_install install_deps "${PACKAGES[@]}"

#!/usr/bin/env bash
# install_deps.sh: installs with apt-get whatever the two builds and the tests
# need on a Debian machine. Does nothing when everything is present already,
# so it is safe to run before every test run.
set -euo pipefail

# The native build, the 32-bit Windows cross build with its tests under wine,
# the sanitizer build, the end-to-end suite (Debian's python3), the packages
# and their manual pages, and the fuzz targets (clang's libFuzzer runtime).
PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  dpkg-dev man-db groff-base mandoc
  libgtest-dev googletest
  zlib1g-dev libdeflate-dev
  g++-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev
  wine wine32:i386
  python3 python3-pytest python3-pytest-xdist python3-pil time
)

missing=()
for package in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$package")
done
has_i386=false
if dpkg --print-foreign-architectures | grep -qx i386; then has_i386=true; fi

if [[ ${#missing[@]} -eq 0 && "$has_i386" == true ]]; then
  echo "install_deps: all packages present"
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "install_deps: missing packages: ${missing[*]}" >&2
  echo "install_deps: run as root (or install them) first" >&2
  exit 1
fi

echo "install_deps: installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package.
[[ "$has_i386" == true ]] || dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq "${missing[@]}" </dev/null

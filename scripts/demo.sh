#!/usr/bin/env bash
# Builds the native programs and runs them on a sample set that the project
# makes itself: extraction with a name file and name harvesting, a second
# run with the harvested names, and the conversion of the extracted textures.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$PG_ROOT"

pg_install demo cmake ninja-build g++ zlib1g-dev libdeflate-dev python3

echo "== building"
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DPG_BUILD_TESTS=OFF >/dev/null
ninja -C build/demo Packrift Glazemill >/dev/null
bin="$PWD/build/demo"

sample="$PWD/build/sample"
rm -rf "$sample"
/usr/bin/python3 scripts/make_sample.py "$sample"
cd "$sample"

# Prints a command as it would be typed (patterns quoted), then runs it.
show() {
  local typed=${1#"$bin/"} arg
  for arg in "${@:2}"; do
    if [[ $arg == *[*?\ ]* ]]; then typed+=" '$arg'"; else typed+=" $arg"; fi
  done
  echo
  echo "\$ $typed"
  "$@"
}

show "$bin/Packrift" /info
show "$bin/Packrift" 'data/*' /names=names.txt /generatenames=harvested.txt
echo; echo "== harvested.txt: $(wc -l <harvested.txt) candidate names for the next run, among them:"
grep -v '^graphics/1280x720/location/[a-z_0-9]*/animation/intro' harvested.txt
echo; echo "== second run, named by names.txt and harvested.txt together"
cat names.txt harvested.txt > all_names.txt
show "$bin/Packrift" 'data/*.vt7a' /names=all_names.txt /skipunknown
echo; echo "== extracted tree"; find . -path ./data -prune -o -type f -print | sort
show "$bin/Glazemill" 'graphics/1280x720/location/harbour/*.tex'
echo; echo "== TGA images"; ls -l ./*.tga

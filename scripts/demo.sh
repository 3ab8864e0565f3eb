#!/usr/bin/env bash
# Builds the native programs and runs them on a sample set that the project
# makes itself: extraction with a name file and name harvesting, a second
# run with the harvested names into a folder of its own, a listing, a test
# of a damaged copy of an archive, and the conversion of the extracted
# textures. Each command is shown as a shell user types it and run by the
# shell as typed (data/* and the like expanded by it), with the programs
# found on PATH; an exit status other than 0 is shown.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$PG_ROOT"

pg_install demo cmake ninja-build g++ zlib1g-dev python3

echo "== building"
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DPG_BUILD_TESTS=OFF >/dev/null
ninja -C build/demo Packrift Glazemill >/dev/null
export PATH="$PWD/build/demo:$PATH"

sample="$PWD/build/sample"
rm -rf "$sample"
/usr/bin/python3 scripts/make_sample.py "$sample"
cd "$sample"

# show COMMAND_LINE: prints the command line, then runs it as typed; an exit
# status other than 0 is shown, not taken as the end of the demo.
show() {
  local status=0
  echo
  echo "\$ $1"
  eval "$1" || status=$?
  if [[ $status -ne 0 ]]; then echo "(exit status $status)"; fi
}

show 'Packrift /info'
show 'Packrift data/* /names=names.txt /generatenames=harvested.txt'
echo; echo "== harvested.txt: $(wc -l <harvested.txt) candidate names for the next run, among them:"
grep -v '^graphics/1280x720/location/[a-z_0-9]*/animation/intro' harvested.txt
echo; echo "== second run, named by names.txt and harvested.txt together, into out/"
show 'Packrift data/* /names=names.txt /names=harvested.txt /outdir=out'
echo; echo "== extracted tree"; find out -type f | sort
show 'Packrift data/harbour.vt7a /list /names=names.txt /names=harvested.txt'
echo; echo "== a copy of harbour.vt7a cut off after 700 bytes"
head -c 700 data/harbour.vt7a >damaged.vt7a
show 'Packrift damaged.vt7a /test'
show 'Glazemill out/graphics /outdir=img'
echo; echo "== TGA images, the tree mirrored"; find img -type f | sort
echo; echo "== as PNG (to edit), then back into TEX"
show 'Glazemill out/graphics /png /outdir=edit'
show 'Glazemill edit /totex /outdir=mod'
find mod -type f | sort

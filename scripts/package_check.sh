#!/usr/bin/env bash
# package_check.sh: builds the packages and checks what is in them.
#
# Uses the build trees that scripts/test.sh makes (configured and built):
#   build/native   Linux: a .tar.gz and a .deb
#   build/windows  32-bit Windows: a .zip
# (PG_NATIVE_BUILD and PG_WINDOWS_BUILD name other trees.) Each tree is
# brought up to date and packed with cpack into build/packages. Then:
#   .deb     its control fields, dependencies (zlib, as the programs link
#            it), lintian without an error or a warning, the changelog's
#            version, the exact file list (dpkg-deb -c); unpacked into a
#            scratch root (dpkg -x, nothing is installed on the system) the
#            programs and their lower-case links print their /info banners,
#            and `man -l` renders both pages without warnings
#   .tar.gz  the same layout as the .deb below its top folder; the programs run
#   install  `cmake --install` into a scratch prefix gives the same layout
#   .zip     exactly Packrift.exe, Glazemill.exe, README.txt and LICENSE.txt in
#            one folder; the programs import no DLL beyond Windows' own, the
#            texts have CR LF line ends, and under wine the /info banners are
#            right, each followed by CR LF (the Linux programs end theirs in LF)
# Every check runs; the exit code is non-zero when any failed. The end is a
# listing of the package files with their sizes.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
cd "$PG_ROOT"
ROOT=$PG_ROOT

NATIVE=${PG_NATIVE_BUILD:-build/native}
WINDOWS=${PG_WINDOWS_BUILD:-build/windows}
OUT=$ROOT/build/packages
SCRATCH=$ROOT/build/package_check
PYTHON=/usr/bin/python3

PACKRIFT_BANNER="Packrift 1.0.5111.0 (marrowick-packrift_main.131229-2225)"
GLAZEMILL_BANNER="Glazemill 1.0.5126.1 (marrowick-glazemill_main.140113-2250)"
PACKAGE=packrift-glazemill

# The installed tree, below the prefix: one line per file, "path" for a
# regular file, "path -> target" for a link.
EXPECTED_TREE="bin/Glazemill
bin/Packrift
bin/glazemill -> Glazemill
bin/packrift -> Packrift
share/doc/$PACKAGE/LICENSE
share/doc/$PACKAGE/README.md
share/doc/$PACKAGE/changelog.gz
share/doc/$PACKAGE/copyright
share/man/man1/Glazemill.1.gz -> glazemill.1.gz
share/man/man1/Packrift.1.gz -> packrift.1.gz
share/man/man1/glazemill.1.gz
share/man/man1/packrift.1.gz"

# The DLLs of Windows itself; a program that imports any other (the C++
# runtime, zlib) would not start from the unpacked zip.
WINDOWS_DLLS="advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ntdll.dll shell32.dll user32.dll version.dll ws2_32.dll"

FAILED=0
pass() { echo "  ok: $*"; }
fail() {
  echo "  FAILED: $*"
  FAILED=1
}
# check DESCRIPTION COMMAND...: a check that passes when COMMAND succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# tree_of DIR: the listing of DIR in the form of EXPECTED_TREE.
tree_of() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P %l\n' | sed 's/ \(..*\)$/ -> \1/; s/ $//' | sort)
}

# same_tree WHAT DIR: DIR holds exactly the expected tree.
same_tree() {
  local what=$1 got
  got=$(tree_of "$2")
  if [[ $got == "$EXPECTED_TREE" ]]; then
    pass "$what: the expected files"
  else
    fail "$what: files differ from the expected ones"
    diff <(echo "$EXPECTED_TREE") <(echo "$got") | sed 's/^/      /'
  fi
}

# banner_is WHAT EXPECTED EOL COMMAND...: COMMAND prints EXPECTED and the
# line end EOL (LF for the Linux programs, CR LF for the Windows ones) on
# standard output, nothing else, and exits 0.
banner_is() {
  local what=$1 expected=$2 eol=$3 got want status
  shift 3
  got=$("$@" 2>/dev/null | od -An -c | tr -s ' \n' ' ')
  status=$?
  want=$(printf "%s$eol" "$expected" | od -An -c | tr -s ' \n' ' ')
  if [[ $status -eq 0 && $got == "$want" ]]; then
    pass "$what prints its banner and its line end"
  else
    fail "$what: expected \"$expected\" and its line end, got (exit $status):$got"
  fi
}

# man_renders PAGE: man -l formats PAGE (compressed or not) without a
# warning, and so do groff with every warning on and, where it is installed,
# mandoc's linter, on the page uncompressed.
man_renders() {
  local page=$1 name warnings
  name=$(basename "$page")
  if [[ $page == *.gz ]]; then
    zcat "$page" >"$SCRATCH/$name.page"
    page=$SCRATCH/$name.page
  fi
  warnings=$(MANWIDTH=80 man -P cat --warnings=w -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    fail "man -l $name warns:"
    echo "$warnings" | sed 's/^/      /'
    return
  fi
  if ! MANWIDTH=80 man -P cat -l "$page" 2>/dev/null | grep -q '^NAME'; then
    fail "man -l $name shows no NAME section"
    return
  fi
  warnings=$(groff -t -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || { fail "groff -ww $name warns: $warnings"; return; }
  if command -v mandoc >/dev/null; then
    warnings=$(mandoc -T lint -W warning "$page" 2>&1)
    [[ -z $warnings ]] || { fail "mandoc -T lint $name: $warnings"; return; }
  fi
  pass "man -l $name renders without warnings"
}

# lintian_clean DEB: lintian finds no error and no warning in DEB (root is
# told that running lintian as root is not recommended; that line is the
# tool's, not the package's).
lintian_clean() {
  local report
  if ! command -v lintian >/dev/null; then
    fail "lintian is not installed (scripts/install_deps.sh installs it)"
    return
  fi
  report=$(lintian --fail-on none "$1" 2>&1 | grep -v '^running with root privileges')
  if [[ -z $report ]]; then
    pass "lintian: no error and no warning"
  else
    fail "lintian reports:"
    echo "$report" | sed 's/^/      /'
  fi
}

# build_packages DIR: brings DIR up to date (which also configures it again
# when a CMake file changed) and packs it into $OUT.
build_packages() {
  local dir=$1
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    fail "$dir is not a configured build tree (run scripts/test.sh first)"
    return 1
  fi
  cmake --build "$dir" >"$SCRATCH/build.log" 2>&1 || { cat "$SCRATCH/build.log"; fail "building $dir"; return 1; }
  (cd "$dir" && cpack -B "$OUT") >"$SCRATCH/cpack.log" 2>&1 || { cat "$SCRATCH/cpack.log"; fail "cpack in $dir"; return 1; }
  pass "cpack in $dir"
}

# library_owner PATH: the package that holds the shared library PATH. On a
# merged /usr the package may list it under /lib or under /usr/lib.
library_owner() {
  local path candidate
  path=$(readlink -f "$1")
  for candidate in "$1" "$path" "${path#/usr}" "/usr$1"; do
    dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1 | grep . && return
  done
}

check_deb() {
  local deb=$1 root=$SCRATCH/deb
  echo "== $(basename "$deb")"
  dpkg-deb -c "$deb" | sed 's/^/      /'
  local listed
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\/usr\//, "", $6); $1 = $2 = $3 = $4 = $5 = ""; print}' |
           sed 's/^ *//' | sort)
  if [[ $listed == "$EXPECTED_TREE" ]]; then
    pass "dpkg-deb -c: the expected files"
  else
    fail "dpkg-deb -c: files differ from the expected ones"
    diff <(echo "$EXPECTED_TREE") <(echo "$listed") | sed 's/^/      /'
  fi
  local field
  for field in Package Version Architecture Maintainer Description Depends; do
    [[ -n $(dpkg-deb -f "$deb" "$field") ]] || fail "control field $field is missing"
  done
  check "package name $PACKAGE" test "$(dpkg-deb -f "$deb" Package)" = "$PACKAGE"
  check "architecture $(dpkg --print-architecture)" \
    test "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "      Depends: $depends"
  rm -rf "$root" && mkdir -p "$root"
  dpkg -x "$deb" "$root" || { fail "dpkg -x"; return; }
  same_tree "dpkg -x" "$root/usr"
  # Every shared library that the packaged programs load must come from a
  # package that the .deb depends on.
  local depended program libraries library owner covered=yes
  depended=" $(echo "$depends" | tr ',|' '\n\n' | awk '{print $1}' | tr '\n' ' ') "
  for program in "$root/usr/bin/Packrift" "$root/usr/bin/Glazemill"; do
    if ! libraries=$(ldd "$program" | awk '/=> \//{print $3}'); then
      fail "ldd $(basename "$program")"
      covered=no
    fi
    for library in $libraries; do
      owner=$(library_owner "$library")
      if [[ -z $owner ]]; then
        fail "$(basename "$program") loads $library, which no package owns"
        covered=no
      elif [[ $depended != *" $owner "* ]]; then
        fail "$(basename "$program") loads $library of $owner, which Depends lacks"
        covered=no
      fi
    done
  done
  [[ $covered == yes ]] && pass "Depends covers every shared library that the programs load"
  check "links zlib dynamically and depends on zlib1g" \
    bash -c "ldd '$root/usr/bin/Packrift' | grep -q libz.so && [[ '$depends' == *zlib1g* ]]"

  local name banner
  for name in packrift.1 glazemill.1; do
    check "$name.gz is the source page" \
      bash -c "zcat '$root/usr/share/man/man1/$name.gz' | cmp -s - 'man/$name'"
    man_renders "$root/usr/share/man/man1/$name.gz"
    banner=$PACKRIFT_BANNER
    [[ $name == glazemill.1 ]] && banner=$GLAZEMILL_BANNER
    check "$name shows the banner that the program prints" \
      bash -c "MANWIDTH=80 man -P cat -l '$root/usr/share/man/man1/$name.gz' 2>/dev/null | grep -qF '$banner'"
  done
  check "the changelog names the package's version" \
    bash -c "zcat '$root/usr/share/doc/$PACKAGE/changelog.gz' | head -1 | grep -qF '$PACKAGE ($(dpkg-deb -f "$deb" Version))'"
  lintian_clean "$deb"
  check "README.md and LICENSE are the sources" \
    bash -c "cmp -s '$root/usr/share/doc/$PACKAGE/README.md' README.md &&
             cmp -s '$root/usr/share/doc/$PACKAGE/LICENSE' LICENSE"
  banner_is "usr/bin/Packrift" "$PACKRIFT_BANNER" '\n' "$root/usr/bin/Packrift" /info
  banner_is "usr/bin/packrift" "$PACKRIFT_BANNER" '\n' "$root/usr/bin/packrift" /info
  banner_is "usr/bin/Glazemill" "$GLAZEMILL_BANNER" '\n' "$root/usr/bin/Glazemill" /info
  banner_is "usr/bin/glazemill" "$GLAZEMILL_BANNER" '\n' "$root/usr/bin/glazemill" /info
}

check_tarball() {
  local tarball=$1 root=$SCRATCH/tgz top
  echo "== $(basename "$tarball")"
  tar -tvzf "$tarball" | sed 's/^/      /'
  rm -rf "$root" && mkdir -p "$root"
  tar -xzf "$tarball" -C "$root" || { fail "tar -x"; return; }
  top=$(basename "$tarball" .tar.gz)
  if [[ $(ls "$root") != "$top" ]]; then
    fail "the tarball does not unpack into the one folder $top"
    return
  fi
  same_tree "tar -x" "$root/$top"
  banner_is "bin/packrift" "$PACKRIFT_BANNER" '\n' "$root/$top/bin/packrift" /info
  banner_is "bin/glazemill" "$GLAZEMILL_BANNER" '\n' "$root/$top/bin/glazemill" /info
}

check_install() {
  local prefix=$SCRATCH/prefix
  echo "== cmake --install $NATIVE"
  rm -rf "$prefix"
  cmake --install "$NATIVE" --prefix "$prefix" >"$SCRATCH/install.log" 2>&1 ||
    { cat "$SCRATCH/install.log"; fail "cmake --install"; return; }
  same_tree "cmake --install" "$prefix"
  banner_is "bin/packrift" "$PACKRIFT_BANNER" '\n' "$prefix/bin/packrift" /info
  banner_is "bin/glazemill" "$GLAZEMILL_BANNER" '\n' "$prefix/bin/glazemill" /info
}

# crlf_copy_of TEXT SOURCE: TEXT has CR LF line ends only and is SOURCE.
crlf_copy_of() {
  "$PYTHON" - "$1" "$2" <<'EOF'
import sys
text, source = (open(p, "rb").read() for p in sys.argv[1:3])
lone_lf = text.replace(b"\r\n", b"").count(b"\n")
sys.exit(0 if lone_lf == 0 and text.replace(b"\r\n", b"\n") == source else 1)
EOF
}

check_zip() {
  local zip=$1 root=$SCRATCH/zip top
  echo "== $(basename "$zip")"
  top=$(basename "$zip" .zip)
  "$PYTHON" - "$zip" <<'EOF' | sed 's/^/      /'
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    print(f"{info.file_size:>10}  {info.filename}")
EOF
  local got want
  got=$("$PYTHON" -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
  want=$(printf '%s\n' "$top/Glazemill.exe" "$top/LICENSE.txt" "$top/Packrift.exe" "$top/README.txt")
  if [[ $got == "$want" ]]; then
    pass "zip holds exactly Packrift.exe, Glazemill.exe, README.txt, LICENSE.txt in $top/"
  else
    fail "zip contents differ:"
    diff <(echo "$want") <(echo "$got") | sed 's/^/      /'
  fi
  rm -rf "$root" && mkdir -p "$root"
  "$PYTHON" -m zipfile -e "$zip" "$root" || { fail "unzip"; return; }
  check "README.txt is README.md with CR LF line ends" crlf_copy_of "$root/$top/README.txt" README.md
  check "LICENSE.txt is LICENSE with CR LF line ends" crlf_copy_of "$root/$top/LICENSE.txt" LICENSE

  local exe dll
  for exe in Packrift.exe Glazemill.exe; do
    [[ -f $root/$top/$exe ]] || continue
    local imports
    imports=$(i686-w64-mingw32-objdump -p "$root/$top/$exe" | awk '/DLL Name:/{print tolower($3)}')
    if [[ -z $imports ]]; then
      fail "$exe: no import table found"
    fi
    for dll in $imports; do
      [[ " $WINDOWS_DLLS " == *" $dll "* ]] || fail "$exe imports $dll, which Windows lacks"
    done
    echo "      $exe imports: $(echo $imports)"
  done
  if ! pg_wine_prefix; then
    fail "wine prefix"
    return
  fi
  banner_is "Packrift.exe under wine" "$PACKRIFT_BANNER" '\r\n' \
    bash -c "cd '$root/$top' && wine Packrift.exe /info"
  banner_is "Glazemill.exe under wine" "$GLAZEMILL_BANNER" '\r\n' \
    bash -c "cd '$root/$top' && wine Glazemill.exe /info"
}

# one_package KIND CHECK FILES...: runs CHECK on the one package of KIND.
one_package() {
  local kind=$1 check=$2
  shift 2
  if [[ $# -eq 1 ]]; then
    "$check" "$1"
  else
    fail "expected one $kind package in build/packages, found $#"
  fi
}

rm -rf "$OUT" "$SCRATCH"
mkdir -p "$OUT" "$SCRATCH"

echo "== packing"
build_packages "$NATIVE"
build_packages "$WINDOWS"
rm -rf "$OUT/_CPack_Packages"

shopt -s nullglob
one_package .deb check_deb "$OUT"/*.deb
one_package .tar.gz check_tarball "$OUT"/*.tar.gz
check_install
one_package .zip check_zip "$OUT"/*.zip

echo
echo "== package files"
for file in "$OUT"/*; do
  printf '  %10d  %s\n' "$(stat -c %s "$file")" "${file#$ROOT/}"
done
if [[ $FAILED -ne 0 ]]; then
  echo "== some package checks FAILED"
  exit 1
fi
echo "== every package check passed"

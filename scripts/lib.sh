# lib.sh: what the project's scripts share. Sourced, never run:
#   source "$(dirname "$0")/lib.sh"            (from scripts/)
#   source "$(dirname "$0")/../scripts/lib.sh" (from bench/)
# before the script changes directory. Sets PG_ROOT, the source root, and
# PG_SCRIPT, the sourcing script's own path, both absolute, so that the
# script works from any current directory.

PG_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PG_SCRIPT=$(realpath "${BASH_SOURCE[1]}")

# pg_help: prints the sourcing script's header comment, the lines after the
# first that begin with "#", up to the first line that does not.
pg_help() {
  awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$PG_SCRIPT"
}

# pg_missing PACKAGE...: prints those of the Debian packages that are not
# installed, one a line.
pg_missing() {
  local package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || echo "$package"
  done
}

# pg_install WHO PACKAGE...: installs with apt-get those of the packages
# that are missing. Run by a user other than root, it names them on
# standard error instead and fails. WHO starts the lines it prints.
pg_install() {
  local who=$1 missing
  shift
  mapfile -t missing < <(pg_missing "$@")
  [[ ${#missing[@]} -gt 0 ]] || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$who: missing packages: ${missing[*]}" >&2
    echo "$who: run as root (or install them) first" >&2
    return 1
  fi
  echo "$who: installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null
}

# pg_wine_prefix: points wine at a prefix of its own under build/, made the
# first time, so that neither a home prefix nor a display is needed, and
# turns off its debug output and its offers to install Mono or Gecko, which
# console programs never use.
pg_wine_prefix() {
  export WINEPREFIX=$PG_ROOT/build/wineprefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  [[ -f $WINEPREFIX/.initialised ]] && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$PG_ROOT/build"
  wineboot -i >"$PG_ROOT/build/wineboot.log" 2>&1 || { cat "$PG_ROOT/build/wineboot.log"; return 1; }
  wineserver -w
  touch "$WINEPREFIX/.initialised"
}

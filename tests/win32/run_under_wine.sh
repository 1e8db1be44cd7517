#!/usr/bin/env bash
# Runs the Win32 pair (sender.exe, receiver.exe in FOLDER) under Wine on a
# virtual display. Exit 77 (skipped) with the reason when a tool is missing.
#   run_under_wine.sh FOLDER MINGW_COMPILER
set -uo pipefail
folder=$(cd "$1" && pwd)
compiler=${2:-}

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ -n "$compiler" ] && [ "${compiler%-NOTFOUND}" = "$compiler" ] ||
  skip "x86_64-w64-mingw32-g++ was not found when the build was configured (Debian package g++-mingw-w64-x86-64)"
wine=$(command -v wine64 || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -n "$wine" ] || skip "wine64 is not installed (Debian package wine64)"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed (Debian package xvfb)"
[ -f "$folder/sender.exe" ] && [ -f "$folder/receiver.exe" ] || { echo "the pair is not built in $folder"; exit 1; }

# A prefix of our own for this run: setting it up takes a few seconds and
# about 700 MB, which go again at the end.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/telvora-wine.XXXXXX") || exit 1
export WINEPREFIX
export WINEDEBUG=-all
# Nothing of wine's in the user's desktop menus and file types.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
export HOME=${HOME:-$folder}
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
command -v wineserver >/dev/null && wineserver=$(command -v wineserver)
# Our prefix's server, and only it, goes with us, and then the prefix.
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap "exit 143" TERM INT

# Run from a folder whose name has a space, given in Wine's own form (Z: is /).
run="$folder/run dir"
mkdir -p "$run"
cp "$folder/receiver.exe" "$run/receiver.exe"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

timeout -k 10 240 xvfb-run -a "$wine" "$folder/sender.exe" "$(winpath "$run/receiver.exe")" \
  "$(winpath "$run")" >"$folder/wine.log" 2>&1
status=$?
# Xvfb going away under Wine's feet is no news.
grep -v '^X connection to' "$folder/wine.log"
if [ "$status" -eq 124 ]; then
  echo "the pair did not finish within 240 s"
fi
exit "$status"

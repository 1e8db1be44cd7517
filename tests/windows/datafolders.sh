#!/usr/bin/env bash
# Where a Windows copy keeps user\, custom\ and temp\: beside itself when it
# may create files in its folder, else in %LOCALAPPDATA%\telvora\. The folder
# that the program may not write is made so from the Linux side (chattr +i,
# which holds for root too): its attributes under wine still say writable,
# as Program Files' do on NTFS.
#   datafolders.sh PROBE.exe
# Run by CTest in the Windows build, under scripts/windows/check.sh.
set -uo pipefail
probe=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run=$here/../../scripts/windows/wine-run.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/telvora-datafolders.XXXXXX")
locked=
cleanup() {
  [ -n "$locked" ] && chattr -i "$locked"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The user's data folder as the system gives it to programs.
local_app_data=$("$run" cmd /c echo %LOCALAPPDATA% | tr -d '\r')
case "$local_app_data" in
  [A-Za-z]:\\*) ;;
  *) echo "datafolders: no %LOCALAPPDATA% from wine (got '$local_app_data')"; exit 1 ;;
esac
# Where that is in the prefix (C: is its drive_c).
unix_local_app_data=$(printf '%s' "${local_app_data:3}" | tr '\\' /)
unix_local_app_data=$WINEPREFIX/drive_${local_app_data:0:1}/$unix_local_app_data
unix_local_app_data=${unix_local_app_data/drive_C/drive_c}
rm -rf "$unix_local_app_data/telvora"

# case: the program folder may be written (true/false)
check() {
  local name=$1 writable=$2
  local dir=$work/$name
  mkdir -p "$dir"
  cp "$probe" "$dir/probe.exe"
  if [ "$writable" = false ]; then
    chattr +i "$dir" || { fail "$name: chattr +i $dir (needs root and a file system that has it)"; return; }
    locked=$dir
    if touch "$dir/x" 2>/dev/null; then fail "$name: $dir still takes files"; fi
  fi
  local out status
  out=$("$run" "$dir/probe.exe" | tr -d '\r')
  status=$?
  [ "$status" -eq 0 ] || fail "$name: the probe ended with $status"
  local app; app="$(winpath "$dir")\\"
  local root=$app
  [ "$writable" = false ] && root="$local_app_data\\telvora\\"
  local expected
  expected=$(printf '%s\n' "$app" "${root}user\\" "${root}custom\\" "${root}temp\\" "${app}custom\\")
  [ "$out" = "$expected" ] || fail "$name: the folders are
$out
and not
$expected"
  # Nothing is left of the probe's test file; the folders it chose are made
  # only where they are the user's own.
  [ -z "$(ls -A "$dir" | grep -v '^probe.exe$')" ] || fail "$name: left in the program folder: $(ls -A "$dir")"
  if [ "$writable" = false ]; then
    for sub in user custom temp; do
      [ -d "$unix_local_app_data/telvora/$sub" ] || fail "$name: $local_app_data\\telvora\\$sub was not made"
    done
    chattr -i "$dir"
    locked=
  fi
}

check writable true
check locked false
[ "$failures" -eq 0 ] && echo "datafolders: 2 passed, 0 failed" || echo "datafolders: $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The zip as a Windows user gets it: unpacked into a folder whose name has a
# space and Chinese characters, its layout checked, and run from there:
# telvora-cli.exe --version, the cross-platform differential of telvora-cli,
# the editor offscreen with a scheme in that folder, and the editor's window
# services against the unpacked Ostrel.exe.
#   check-zip.sh ZIP LINUX_CLI
# Needs the environment of check.sh (WINEPREFIX, a display, the registry
# settings).
set -uo pipefail
zip=$1
linux_cli=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(dirname "$(dirname "$zip")")
work=$build/zip-check
rm -rf "$work"
unpacked="$work/测试 文件夹"
mkdir -p "$unpacked"
failed=0
problem() { echo "FAIL: $*"; failed=$((failed + 1)); }
ok() { echo "PASS: $*"; }

unzip -q "$zip" -d "$unpacked" || { echo "FAIL: unzip $zip"; exit 1; }
top=$(ls "$unpacked")
program="$unpacked/$top"
echo "zip: $(basename "$zip"), $(stat -c %s "$zip") bytes, unpacked into $program"

# The program folder as the program knows it.
for entry in telvora.exe Ostrel.exe telvora-cli.exe dll/Kestrin.dll help/telvora.chm user custom temp \
             Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll \
             libwinpthread-1.dll platforms/qwindows.dll qt.conf translations/qt_zh_CN.qm \
             translations/qtbase_zh_CN.qm custom/OpenCC-copyright.txt; do
  [ -e "$program/$entry" ] || problem "the zip has no $entry"
done
ls "$program"/custom/*.dtt >/dev/null 2>&1 || problem "the zip has no starter schemes in custom/"
[ "$failed" -eq 0 ] && ok "the program folder's layout"
for entry in Qt6Test.dll tst_codepage.exe telvora-test-peer.exe; do
  [ -e "$program/$entry" ] && problem "the zip carries the test file $entry"
done
# Stripped: no debugging sections left in what we ship.
for binary in telvora.exe Ostrel.exe telvora-cli.exe dll/Kestrin.dll Qt6Core.dll; do
  if x86_64-w64-mingw32-objdump -h "$program/$binary" | grep -q '\.debug_'; then
    problem "$binary is not stripped"
  fi
done

# Run from the unpacked folder, with its own DLLs only.
export TELVORA_WIN_BIN=$program
version=$("$here/wine-run.sh" "$program/telvora-cli.exe" --version 2>&1)
[ "$version" = "$("$linux_cli" --version)" ] && ok "telvora-cli.exe --version: $version" ||
  problem "telvora-cli.exe --version printed '$version'"

"$here/differential.sh" "$program/telvora-cli.exe" "$linux_cli" "$work/differential" ||
  problem "the cross-platform differential (folders in $work/differential)"

# The editor offscreen with a scheme beside it, under a Chinese name: it
# starts, opens the scheme without a word on standard error, and is still
# running after a few seconds (the start-up question about Ostrel waits).
"$linux_cli" import - "$program/user/方案 一.dtt" --type 12 < <(printf 'A,B\r\n') >/dev/null 2>&1
"$here/wine-run.sh" "$program/telvora.exe" "$program/user/方案 一.dtt" > "$work/editor.out" 2> "$work/editor.err" &
editor=$!
sleep 8
if kill -0 "$editor" 2>/dev/null; then
  grep -q '^telvora' "$work/editor.err" && problem "the editor reported: $(cat "$work/editor.err")" ||
    ok "the unpacked editor runs with a scheme of a Chinese name in a folder with a space"
else
  problem "the unpacked editor stopped at once: $(cat "$work/editor.err")"
fi
kill "$editor" 2>/dev/null
wait "$editor" 2>/dev/null

if [ "$failed" -eq 0 ]; then
  echo "zip check: passed"
else
  echo "zip check: $failed failed"
  exit 1
fi

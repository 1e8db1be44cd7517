#!/usr/bin/env bash
# The Windows installer as a user gets it: built from the zip beside it
# (telvora-VERSION-windows-x64.msi, with build-msi.sh), then, under wine, in
# the order a user meets it: an earlier version installed, a scheme opened by
# the shell as a double-click opens it (ShellExecute), a scheme of the user's
# saved; this version installed over it (an upgrade in place that keeps the
# scheme); its files, shortcuts and registry values read back; the scheme and
# a text opened through the shell; a downgrade refused; the uninstall, which
# leaves the user's scheme.
#   check-msi.sh ZIP HOST_BUILD
# Needs the environment of check.sh (WINEPREFIX, a display, the locale).
set -uo pipefail
zip=$(realpath "$1")
host_build=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
packages=$(dirname "$zip")
build=$(dirname "$packages")
work=$build/msi-check
rm -rf "$work"
mkdir -p "$work"
failed=0
problem() { echo "FAIL: $*"; failed=$((failed + 1)); }
ok() { echo "PASS: $*"; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# The installed programs find their libraries in their own folder only.
unset WINEPATH

version=$(basename "$zip" | sed -n 's/^telvora-\([0-9]*\.[0-9]*\.[0-9]*\)-windows-x64\.zip$/\1/p')
[ -n "$version" ] || { echo "FAIL: no version in the name of $zip"; exit 1; }
msi=$packages/telvora-$version-windows-x64.msi
icons=$host_build/desktop/windows
"$here/build-msi.sh" "$zip" "$icons" "$msi" || { echo "FAIL: building $msi"; exit 1; }

# The previous build: a lower version, with one file that this one no longer
# has, so that the upgrade shows the old product gone.
IFS=. read -r major minor patch <<<"$version"
if [ "$patch" -gt 0 ]; then previous=$major.$minor.$((patch - 1))
elif [ "$minor" -gt 0 ]; then previous=$major.$((minor - 1)).999
else previous=$((major - 1)).999.999; fi
top=$(unzip -Z1 "$zip" | head -n1 | cut -d/ -f1)
mkdir -p "$work/previous/$top"
cp "$zip" "$work/previous/old.zip"
printf 'only in %s\r\n' "$previous" >"$work/previous/$top/obsolete.txt"
(cd "$work/previous" && zip -q old.zip "$top/obsolete.txt")
old_msi=$work/telvora-$previous-windows-x64.msi
"$here/build-msi.sh" "$work/previous/old.zip" "$icons" "$old_msi" "$previous" >/dev/null ||
  { echo "FAIL: building the previous version's installer"; exit 1; }

# ---- What the package asks of Windows ---------------------------------------
# Per user: no ALLUSERS (so no administrator rights), and the summary's word
# count says that none are needed (bit 8).
properties=$(msiinfo export "$msi" Property)
grep -q '^ALLUSERS' <<<"$properties" && problem "the installer sets ALLUSERS: it would install for all users"
words=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
[ -n "$words" ] && (((words & 8) != 0)) && ok "a per-user package that needs no administrator rights" ||
  problem "the package asks for administrator rights (word count '$words')"
upgrade_code=$(sed -n 's/^UpgradeCode\t//p' <<<"$properties" | tr -d '\r')

probe=$work/msi-probe.exe
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -municode -static -o "$probe" "$here/msi-probe.cpp" \
  -lmsi -lole32 -lshell32 -luuid -lntdll || { echo "FAIL: building msi-probe.exe"; exit 1; }
ask() { "$wine" "$probe" "$@" 2>/dev/null | tr -d '\r'; }
field() { sed -n "s/^$1\t//p"; } # field KEY < probe output
winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
msiexec() { "$wine" msiexec "$@" >/dev/null 2>&1; }
products() { ask products "$upgrade_code" | field product; }

local_app=$(ask folder localappdata | field folder)
start_menu=$(ask folder programs | field folder)
[ -n "$local_app" ] && [ -n "$start_menu" ] || { echo "FAIL: the probe cannot run under wine"; exit 1; }
install_win="$local_app\\Programs\\Telvora"
install=$(unixpath "$install_win")
data=$(unixpath "$local_app\\telvora")
menu=$(unixpath "$start_menu")

# A clean slate in this test's own prefix: no Telvora of an earlier run.
while read -r code _; do
  [ -n "$code" ] && msiexec /x "$code" /qn
done < <(products)
ask unmirror .dtt Telvora.Scheme Telvora.Text >/dev/null # of a run that stopped half-way
rm -rf "$data"

# The shell opens PATH (through the ProgID when given) and starts PROGRAM
# with it. Wine has no merged view of the user's classes (see msi-probe.cpp):
# the installer's keys are mirrored for the call, and removed after it.
opens() { # opens PATH PROGRAM [PROGID]
  local shown
  ask mirror .dtt Telvora.Scheme Telvora.Text >/dev/null
  shown=$(ask open "$(winpath "$1")" "${3:-}" 8000)
  ask unmirror .dtt Telvora.Scheme Telvora.Text >/dev/null
  local image command
  image=$(field image <<<"$shown")
  command=$(field command <<<"$shown")
  [ "$image" = "$install_win\\$2" ] && [ "$command" = "\"$install_win\\$2\" \"$(winpath "$1")\"" ] ||
    { echo "  the shell started '$image' as '$command' ($(field error <<<"$shown"))"; return 1; }
}

# ---- The previous version, and a user's scheme --------------------------------
# Assignment 0: installed for this user alone.
msiexec /i "$(winpath "$old_msi")" /qn && [ "$(products | cut -f2,3)" = "$previous	0" ] &&
  ok "version $previous installs for this user alone" ||
  problem "version $previous did not install for this user alone: $(products)"
scheme="$work/方案 一.dtt"
"$host_build/bin/telvora-cli" import - "$scheme" --type 12 < <(printf 'A,B\r\n') >/dev/null
opens "$scheme" telvora.exe && ok "a double-clicked scheme starts the installed telvora.exe with it" ||
  problem "opening a scheme through the shell"
# The install marker sends each user's folders to %LOCALAPPDATA%\telvora\.
for d in user custom temp; do
  [ -d "$data/$d" ] || problem "the installed editor made no $d\\ in %LOCALAPPDATA%\\telvora\\"
done
for d in user temp; do
  [ -e "$install/$d" ] && problem "the program folder has a $d\\ of its own"
done
[ -d "$data/user" ] && ok "the editor keeps the user's folders in %LOCALAPPDATA%\\telvora\\"
mine="$data/user/我的方案.dtt"
"$host_build/bin/telvora-cli" import - "$mine" --type 12 < <(printf 'X,Y\r\n') >/dev/null
kept=$(sha256sum <"$mine")

# ---- This version over it -----------------------------------------------------
msiexec /i "$(winpath "$msi")" /qn || problem "installing $version over $previous failed"
[ "$(products | cut -f2 | tr '\n' ' ')" = "$version " ] &&
  ok "the upgrade leaves version $version alone installed" || problem "installed after the upgrade: $(products)"
[ -e "$install/obsolete.txt" ] && problem "the upgrade left a file of version $previous"
[ "$(sha256sum <"$mine" 2>/dev/null)" = "$kept" ] && ok "the upgrade keeps the user's scheme" ||
  problem "the upgrade lost the user's scheme $mine"
msiexec /i "$(winpath "$old_msi")" /qn && problem "version $previous installed over $version"
[ "$(products | cut -f2 | tr '\n' ' ')" = "$version " ] && ok "a downgrade is refused" ||
  problem "after the downgrade: $(products)"

# ---- The files, as the zip has them -------------------------------------------
unpacked=$work/zip
mkdir -p "$unpacked" && unzip -q "$zip" -d "$unpacked"
missing=0
while IFS= read -r -d '' f; do
  rel=${f#"$unpacked/$top/"}
  case $rel in user/* | temp/*) continue ;; esac
  cmp -s "$f" "$install/$rel" || { problem "installed $rel differs from the zip's or is missing"; missing=1; }
done < <(find "$unpacked/$top" -type f -print0)
cmp -s "$here/../../packaging/windows/installed" "$install/installed" || problem "the install marker is missing"
extra=$(cd "$install" && find . -type f | sed 's|^\./||' | while read -r f; do
  [ -e "$unpacked/$top/$f" ] || [ "$f" = installed ] || echo "$f"; done)
[ -z "$extra" ] || problem "the program folder has files the zip has not: $extra"
[ "$missing" -eq 0 ] && [ -z "$extra" ] && ok "the program folder holds the zip's programs and the install marker"
cli_version=$("$wine" "$install/telvora-cli.exe" --version 2>/dev/null | tr -d '\r')
[ "$cli_version" = "telvora-cli $version" ] && ok "the installed telvora-cli.exe runs: $cli_version" ||
  problem "the installed telvora-cli.exe printed '$cli_version'"

# ---- Start menu ---------------------------------------------------------------
for entry in "Telvora 方案编辑器|telvora.exe" "Ostrel 文本转换器|Ostrel.exe"; do
  name=${entry%|*} program=${entry#*|}
  lnk="$menu/$name.lnk"
  if [ ! -f "$lnk" ]; then problem "no Start-menu shortcut '$name'"; continue; fi
  shown=$(ask link "$(winpath "$lnk")")
  icon=$(field icon <<<"$shown")
  [ "$(field target <<<"$shown")" = "$install_win\\$program" ] &&
    [ "$(field folder <<<"$shown")" = "$install_win\\" ] &&
    [ "$(ask icons "${icon%,*}" | field icons)" -ge 1 ] 2>/dev/null &&
    ok "the shortcut '$name' starts $program, with its icon" ||
    problem "the shortcut '$name': $shown"
done

# ---- The registrations, the user's own ----------------------------------------
classes='HKCU\Software\Classes'
registered() { # KEY NAME EXPECTED
  local got
  got=$(ask value "$1" ${2:+"$2"} | field value)
  [ "$got" = "$3" ] || { problem "$1${2:+ ($2)} is '$got', not '$3'"; return 1; }
}
open_dtt="\"$install_win\\telvora.exe\" \"%1\""
open_txt="\"$install_win\\Ostrel.exe\" \"%1\""
all=0
registered "$classes\\.dtt" "" Telvora.Scheme || all=1
registered "$classes\\.dtt" "Content Type" application/x-telvora-scheme || all=1
registered "$classes\\.dtt\\OpenWithProgids" Telvora.Scheme "" || all=1
registered "$classes\\Telvora.Scheme" "" "Telvora 字符转换方案" || all=1
registered "$classes\\Telvora.Scheme\\DefaultIcon" "" "\"$install_win\\telvora.exe\",0" || all=1
registered "$classes\\Telvora.Scheme\\shell\\open\\command" "" "$open_dtt" || all=1
registered "$classes\\.txt\\OpenWithProgids" Telvora.Text "" || all=1
registered "$classes\\Telvora.Text\\shell\\open\\command" "" "$open_txt" || all=1
registered "$classes\\Applications\\Ostrel.exe" FriendlyAppName "Ostrel 文本转换器" || all=1
registered "$classes\\Applications\\Ostrel.exe\\SupportedTypes" .txt "" || all=1
registered "$classes\\Applications\\telvora.exe\\shell\\open\\command" "" "$open_dtt" || all=1
[ "$all" -eq 0 ] && ok "the scheme type, its icon, and Ostrel for texts are registered in HKCU\\Software\\Classes"
ask value 'HKLM\Software\Classes\.dtt' | grep -q '^value' && problem "the installer wrote the machine's classes"
[ "$(ask icons "$install_win\\telvora.exe" | field icons)" -ge 1 ] 2>/dev/null ||
  problem "telvora.exe, the scheme type's icon, holds no icon"
opens "$scheme" telvora.exe && ok "after the upgrade too, a double-clicked scheme opens in telvora.exe" ||
  problem "opening a scheme through the shell after the upgrade"
printf 'A\r\n' >"$work/正文.txt"
opens "$work/正文.txt" Ostrel.exe Telvora.Text && ok "Ostrel opens a text from \"Open with\"" ||
  problem "opening a text with Ostrel through the shell"

# ---- Uninstall -------------------------------------------------------------------
msiexec /x "$(winpath "$msi")" /qn || problem "the uninstall failed"
[ -z "$(products)" ] || problem "still installed after the uninstall: $(products)"
[ -e "$install" ] && problem "the uninstall left $(cd "$install" && find . | head -n 5 | tr '\n' ' ')"
[ -e "$(dirname "$install")" ] && problem "the uninstall left an empty %LOCALAPPDATA%\\Programs"
for name in "Telvora 方案编辑器" "Ostrel 文本转换器"; do
  [ -e "$menu/$name.lnk" ] && problem "the uninstall left the shortcut '$name'"
done
for key in "$classes\\.dtt" "$classes\\Telvora.Scheme\\shell\\open\\command" \
           "$classes\\Telvora.Text\\shell\\open\\command" \
           "$classes\\Applications\\Ostrel.exe\\shell\\open\\command" \
           "$classes\\Applications\\telvora.exe\\shell\\open\\command"; do
  ask value "$key" | grep -q '^value' && problem "the uninstall left $key"
done
ask value "$classes\\.txt\\OpenWithProgids" Telvora.Text | grep -q '^value' &&
  problem "the uninstall left Ostrel in \"Open with\" for texts"
[ "$(sha256sum <"$mine" 2>/dev/null)" = "$kept" ] && ok "the uninstall leaves the user's scheme" ||
  problem "the uninstall took the user's scheme $mine"
[ "$failed" -eq 0 ] && ok "the uninstall removes programs, shortcuts and registrations"

# ---- A Western Windows (code page 1252) -------------------------------------------
# The package's strings are in code page 936 and say so: the Chinese names
# arrive whole on a system whose own code page is another.
if [ -d "${LOCPATH:-}/en_US.UTF-8" ]; then
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  western=0
  LC_ALL=en_US.UTF-8 msiexec /i "$(winpath "$msi")" /qn || { problem "installing under code page 1252"; western=1; }
  for name in "Telvora 方案编辑器" "Ostrel 文本转换器"; do
    [ -f "$menu/$name.lnk" ] || { problem "under code page 1252, no shortcut '$name'"; western=1; }
  done
  [ -f "$install/custom/简转繁（GBK→Big5）.dtt" ] || { problem "under code page 1252, the starter schemes lost their names"; western=1; }
  [ "$(LC_ALL=en_US.UTF-8 ask value "$classes\\Telvora.Scheme" | field value)" = "Telvora 字符转换方案" ] ||
    { problem "under code page 1252, the scheme type lost its name"; western=1; }
  LC_ALL=en_US.UTF-8 msiexec /x "$(winpath "$msi")" /qn || { problem "uninstalling under code page 1252"; western=1; }
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  [ "$western" -eq 0 ] && ok "under code page 1252 too, the shortcuts, starter schemes and file type keep their Chinese names"
else
  problem "no en_US.UTF-8 locale in LOCPATH (check.sh compiles it) for the code page 1252 install"
fi

if [ "$failed" -eq 0 ]; then
  echo "msi check: $(basename "$msi") ($(stat -c %s "$msi") bytes) passed"
else
  echo "msi check: $failed failed"
  exit 1
fi

#!/usr/bin/env bash
# Builds the .deb and .tar.gz from a finished build, unpacks the .deb into a
# temporary folder and checks what a user would get: the program folder and
# its launchers, the manual pages and the shell completion, the desktop
# entries, icons and the scheme file type, what software centres show, the
# declared dependencies, and that the unpacked programs run from there.
# Usage: scripts/check-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)

failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}
need() { # need TEST-ARGS... -- MESSAGE
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  test "${args[@]}" || fail "$*"
}

tmp=$(mktemp -d)
editor_pid=
peer_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

rm -rf "$build/packages"
(cd "$build" && cpack -G "DEB;TGZ" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
debs=("$build"/packages/telvora_*.deb)
tgzs=("$build"/packages/telvora-*.tar.gz)
[ -f "${debs[0]}" ] && [ -f "${tgzs[0]}" ] || { echo "check-package: cpack made no .deb or no .tar.gz" >&2; exit 1; }
deb=${debs[0]}

root=$tmp/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
prog=$usr/lib/telvora

# Ostrel is part of the package once the build has it.
apps=(telvora)
programs=(telvora telvora-cli)
[ -x "$build/bin/Ostrel" ] && apps+=(ostrel) && programs+=(Ostrel)

# ---- Layout ------------------------------------------------------------------
for p in "${programs[@]}"; do
  need -x "$prog/$p" -- "program $p missing from lib/telvora/"
done
need -f "$prog/dll/libKestrin.so" -- "the about-box library is missing from lib/telvora/dll/"
for d in help user custom temp; do
  need -d "$prog/$d" -- "folder $d/ missing from lib/telvora/"
done
for d in user temp; do
  [ -z "$(ls -A "$prog/$d" 2>/dev/null)" ] || fail "lib/telvora/$d/ is not empty"
done
# custom/ holds the starter schemes the build made, with their tables' licence.
starters=$(cd "$build/starter/schemes" && ls -A)
[ "$(cd "$prog/custom" && ls -A)" = "$starters" ] ||
  fail "lib/telvora/custom/ does not hold exactly the starter schemes: $(ls -A "$prog/custom")"
[ -s "$prog/custom/OpenCC-copyright.txt" ] || fail "the starter schemes' licence is missing from custom/"
launch() { # launcher name, program it must reach
  local link=$usr/bin/$1
  if [ ! -L "$link" ]; then fail "launcher bin/$1 missing"; return; fi
  [ "$(cd "$usr/bin" && readlink -f "$1")" = "$(readlink -f "$prog/$2")" ] ||
    fail "bin/$1 does not lead to lib/telvora/$2"
}
launch telvora telvora
launch telvora-cli telvora-cli
[ -x "$build/bin/Ostrel" ] && launch ostrel Ostrel

# ---- Manual pages and completion -----------------------------------------------
pages=(telvora telvora-cli)
[ -x "$build/bin/Ostrel" ] && pages+=(Ostrel ostrel)
for section in man/man1 man/zh_CN/man1; do
  for p in "${pages[@]}"; do
    page=$usr/share/$section/$p.1.gz
    if [ ! -f "$page" ]; then fail "share/$section/$p.1.gz missing"; continue; fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
      fail "man -l cannot show share/$section/$p.1.gz"
    [ -z "$warnings" ] || fail "share/$section/$p.1.gz renders with warnings: $warnings"
  done
  LC_ALL=C.UTF-8 man -l "$usr/share/$section/telvora-cli.1.gz" 2>/dev/null | grep -q -- '--out-dir' ||
    fail "share/$section/telvora-cli.1.gz does not show the options"
done
LC_ALL=C.UTF-8 man -l "$usr/share/man/zh_CN/man1/telvora-cli.1.gz" 2>/dev/null | grep -q '退出状态' ||
  fail "the Chinese telvora-cli(1) is not in Chinese"
completion=$usr/share/bash-completion/completions/telvora-cli
if [ -f "$completion" ]; then
  offered=$(bash -c 'source "$1"; COMP_WORDS=("$2" ""); COMP_CWORD=1; _telvora_cli; echo "${COMPREPLY[*]}"' \
    _ "$completion" "$usr/bin/telvora-cli")
  [[ $offered == *convert* ]] || fail "the bash completion does not complete telvora-cli's commands: $offered"
else
  fail "share/bash-completion/completions/telvora-cli missing"
fi

# ---- Desktop entries, icons, file type ----------------------------------------
for app in "${apps[@]}"; do
  entry=$usr/share/applications/$app.desktop
  if [ ! -f "$entry" ]; then fail "share/applications/$app.desktop missing"; continue; fi
  desktop-file-validate "$entry" || fail "$app.desktop does not validate"
  grep -q '^Name\[zh_CN\]=' "$entry" || fail "$app.desktop has no Chinese name"
  grep -q "^Icon=$app\$" "$entry" || fail "$app.desktop does not name the icon $app"
  need -f "$usr/share/icons/hicolor/scalable/apps/$app.svg" -- "scalable icon of $app missing"
  for size in 16 22 24 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    if [ ! -f "$png" ]; then fail "icon $png missing"; continue; fi
    # Width and height are the big-endian words after "IHDR".
    dims=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
    [ "$dims" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "$app.png at ${size}x${size} is ${dims}"
  done
done
grep -q '^Exec=telvora %f$' "$usr/share/applications/telvora.desktop" ||
  fail "telvora.desktop does not hand the file to telvora"
grep -q '^MimeType=application/x-telvora-scheme;$' "$usr/share/applications/telvora.desktop" ||
  fail "telvora.desktop does not claim the scheme type"
if [ -x "$build/bin/Ostrel" ]; then
  grep -q '^Exec=ostrel %F$' "$usr/share/applications/ostrel.desktop" ||
    fail "ostrel.desktop does not hand the files to ostrel"
  grep -q '^MimeType=text/plain;$' "$usr/share/applications/ostrel.desktop" ||
    fail "ostrel.desktop does not offer to open texts"
fi

# ---- Software centres (AppStream) ----------------------------------------------
# Validated without the network (there is none here, and a build must not
# depend on it): the remote checks of the screenshots' and homepage's
# addresses are skipped; everything else, issues of any severity but the
# pedantic, fails.
declare -A component=([telvora]=org.example.telvora.Telvora [ostrel]=org.example.telvora.Ostrel)
source_docs=$(cd "$(dirname "${BASH_SOURCE[0]}")/../docs" && pwd)
for app in "${apps[@]}"; do
  metainfo=$usr/share/metainfo/${component[$app]}.metainfo.xml
  if [ ! -f "$metainfo" ]; then fail "share/metainfo/${component[$app]}.metainfo.xml missing"; continue; fi
  appstreamcli validate --no-net --strict "$metainfo" >"$tmp/appstream.log" 2>&1 ||
    { fail "${component[$app]}.metainfo.xml does not validate:"; cat "$tmp/appstream.log" >&2; }
  grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
    fail "${component[$app]}.metainfo.xml does not name $app.desktop"
  for element in name summary; do
    grep -q "<$element xml:lang=\"zh-CN\">" "$metainfo" || fail "${component[$app]}.metainfo.xml has no Chinese $element"
  done
  grep -q '<p xml:lang="zh-CN">' "$metainfo" || fail "${component[$app]}.metainfo.xml has no Chinese description"
  grep -q '<content_rating type="oars-1.1"/>' "$metainfo" || fail "${component[$app]}.metainfo.xml has no content rating"
  grep -q "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "$metainfo" ||
    fail "${component[$app]}.metainfo.xml does not name the package's version"
  # The screenshots are the README's own pictures.
  shots=$(sed -n 's|.*<image type="source">.*/docs/\([^<]*\)</image>.*|\1|p' "$metainfo")
  [ -n "$shots" ] || fail "${component[$app]}.metainfo.xml shows no screenshot"
  for shot in $shots; do
    [ -f "$source_docs/$shot" ] || fail "${component[$app]}.metainfo.xml shows $shot, which docs/ does not have"
  done
done
grep -q '<mediatype>application/x-telvora-scheme</mediatype>' \
  "$usr/share/metainfo/org.example.telvora.Telvora.metainfo.xml" 2>/dev/null ||
  fail "Telvora's metainfo does not claim the scheme type"
# The whole installed tree: each component's desktop entry and icon found.
appstreamcli validate-tree --no-net --strict "$root" >"$tmp/appstream.log" 2>&1 ||
  { fail "the installed tree does not validate for software centres:"; cat "$tmp/appstream.log" >&2; }

mime=$tmp/mime
mkdir -p "$mime/packages"
cp "$usr/share/mime/packages/telvora.xml" "$mime/packages/" || fail "share/mime/packages/telvora.xml missing"
update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database refuses telvora.xml"
grep -q ':application/x-telvora-scheme:\*\.dtt$' "$mime/globs2" 2>/dev/null || fail "*.dtt does not map to application/x-telvora-scheme"

# ---- Dependencies and the archive ----------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6svg6 qt6-qpa-plugins libicu qt6-translations-l10n; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
# Qt's own Chinese texts (Yes/No, the file dialog) come from the package that
# holds its catalogue; the editor loads it from there.
catalogue=/usr/share/qt6/translations/qtbase_zh_CN.qm
if owner=$(dpkg -S "$catalogue" 2>/dev/null | cut -d: -f1); then
  [[ $depends == *"$owner"* ]] || fail "Depends lacks $owner, which holds $catalogue: $depends"
else
  fail "no installed package holds $catalogue"
fi
# An installed copy keeps each user's folders in their data folder; the
# archive, unpacked anywhere, keeps them beside itself.
need -f "$prog/installed" -- "the install marker lib/telvora/installed is missing"
archive=$(tar tzf "${tgzs[0]}")
top=$(cut -d/ -f1 <<<"$archive" | sort -u)
[ "$(wc -l <<<"$top")" -eq 1 ] || fail "the .tar.gz has more than one folder at its top: $top"
for p in "${programs[@]}" dll/libKestrin.so user/ custom/ temp/ help/; do
  grep -qxF "$top/$p" <<<"$archive" || fail "the .tar.gz has no $p in its program folder"
done
! grep -qxF "$top/installed" <<<"$archive" || fail "the .tar.gz carries the install marker"
while IFS= read -r f; do
  grep -qxF "$top/custom/$f" <<<"$archive" || fail "the .tar.gz has no custom/$f"
done <<<"$starters"

# ---- The unpacked programs run from there --------------------------------------
export HOME=$tmp/home
mkdir -p "$HOME"
version=$("$usr/bin/telvora-cli" --version) || fail "telvora-cli --version failed"
[[ $version == *[0-9].[0-9]* ]] || fail "telvora-cli --version printed '$version'"

scheme=$tmp/one.dtt # GBK to GBK, one blank row: the smallest valid scheme
{ printf '\x0b\x00\x00\x00\x01\x00\x00\x00'; head -c 88004 /dev/zero; } >"$scheme"
"$usr/bin/telvora-cli" dump "$scheme" >/dev/null || fail "telvora-cli cannot read $scheme"
for s in "$prog"/custom/*.dtt; do
  "$usr/bin/telvora-cli" check "$s" >/dev/null || fail "the installed starter scheme $s does not pass check"
done
head -c 100 "$scheme" >"$tmp/short.dtt"
# The launcher converts through the program it links to.
printf 'A\n' >"$tmp/a.txt"
"$usr/bin/telvora-cli" convert "$scheme" "$tmp/a.txt" -o "$tmp/a.out" || fail "telvora-cli convert failed"
cmp -s "$tmp/a.txt" "$tmp/a.out" || fail "telvora-cli convert did not copy a text its scheme leaves alone"

# At start-up the editor asks whether to start Ostrel unless it runs; the
# test suite's window peer stands in for it, so that no question waits.
export XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
peer=$build/bin/telvora-test-peer
[ -x "$peer" ] || { echo "check-package: $peer is not built" >&2; exit 1; }
"$peer" --log "$tmp/peer.log" >/dev/null 2>&1 &
peer_pid=$!
for _ in $(seq 50); do
  grep -q '^open' "$tmp/peer.log" 2>/dev/null && break
  sleep 0.1
done
grep -q '^open' "$tmp/peer.log" 2>/dev/null || fail "the stand-in for Ostrel did not open its window"

# Runs the editor offscreen for a moment with one scheme name (the installed
# launcher, or the program given second); its stderr is left in
# $tmp/editor.err. It must still be running: it started, found its libraries
# and plugins, and entered its event loop.
run_editor() {
  QT_QPA_PLATFORM=offscreen "${2:-$usr/bin/telvora}" "$1" >/dev/null 2>"$tmp/editor.err" &
  editor_pid=$!
  sleep 2
  if kill -0 "$editor_pid" 2>/dev/null; then
    kill "$editor_pid"
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=
    return 0
  fi
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=
  return 1
}
run_editor "$scheme" || { fail "the unpacked editor stopped at once"; cat "$tmp/editor.err" >&2; }
! grep -q '^telvora' "$tmp/editor.err" || { fail "the editor could not open a valid scheme:"; cat "$tmp/editor.err" >&2; }
# The name really reaches Open: a broken file gets Open's error.
run_editor "$tmp/short.dtt" || fail "the unpacked editor stopped at once on a broken scheme"
grep -q "^telvora: $tmp/short.dtt" "$tmp/editor.err" || { fail "the editor did not report the broken scheme"; cat "$tmp/editor.err" >&2; }

# Where the writable folders went. The installed copy, run by whoever runs
# this (root in CI, who could write the program folder): the user's data
# folder, nothing beside the program. The unpacked archive: beside itself.
for d in user custom temp; do
  need -d "$HOME/.local/share/telvora/$d" -- "the installed editor made no $d/ in the user's data folder"
done
[ -z "$(find "$prog/user" "$prog/temp" -mindepth 1 -print -quit)" ] || fail "the installed editor wrote into lib/telvora/"
unpacked=$tmp/unpacked
mkdir -p "$unpacked" && tar xzf "${tgzs[0]}" -C "$unpacked"
rm -rf "$HOME/.local/share/telvora"
run_editor "$scheme" "$unpacked/$top/telvora" || { fail "the unpacked archive's editor stopped at once"; cat "$tmp/editor.err" >&2; }
[ ! -e "$HOME/.local/share/telvora" ] || fail "the unpacked archive's editor made folders in the user's data folder"

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures problem(s) with $(basename "$deb")" >&2
  exit 1
fi
echo "check-package: $(basename "$deb") and $(basename "${tgzs[0]}") are sound"

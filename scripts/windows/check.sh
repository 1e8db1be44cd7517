#!/usr/bin/env bash
# The Windows half of the checks, run by ./test.sh and by every landing:
#   1. Qt and uchardet for MinGW from the cache (built once by deps.sh and
#      ../deps-uchardet.sh when missing);
#   2. the Linux build's share (icons rendered there, its telvora-cli for the
#      differential), in HOST_BUILD (default: build/);
#   3. the Windows programs and every suite that builds for Windows, in
#      build-win/ (incremental);
#   4. the suites under wine64 in a private prefix, code page 936
#      (LC_ALL=zh_CN.UTF-8), offscreen;
#   5. the zip, unpacked into a folder with a space and a Chinese name, and
#      run from there; telvora-cli.exe against the Linux telvora-cli; the
#      editor's window services against Ostrel.exe.
#
#   scripts/windows/check.sh [HOST_BUILD]
# Environment: TELVORA_WIN_JOBS (build jobs, default the cores, at most 15).
# Every failure says which step failed and where its log is.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
here=$root/scripts/windows
host_build=$(realpath -m "${1:-build}")
win_build=$root/build-win
jobs=${TELVORA_WIN_JOBS:-$(nproc)}
[ "$jobs" -le 15 ] || jobs=15
mkdir -p "$win_build"
logs=$win_build/logs
mkdir -p "$logs"

step() { printf '\n== windows check: %s\n' "$*"; }
fail() {
  printf 'windows check FAILED: %s\n' "$1" >&2
  [ -n "${2:-}" ] && [ -f "$2" ] && { tail -n 40 "$2" >&2; printf '(full log: %s)\n' "$2" >&2; }
  exit 1
}

step "Qt for MinGW"
qt=$("$here/deps.sh") || fail "the dependency build (scripts/windows/deps.sh)"
step "uchardet for MinGW"
uchardet=$("$here/../deps-uchardet.sh" windows) || fail "the dependency build (scripts/deps-uchardet.sh windows)"

step "the Linux build's share ($host_build)"
if [ ! -f "$host_build/CMakeCache.txt" ]; then
  cmake -S . -B "$host_build" -DCMAKE_BUILD_TYPE=Release > "$logs/host-configure.log" 2>&1 ||
    fail "configuring the Linux build" "$logs/host-configure.log"
fi
cmake --build "$host_build" -j"$jobs" --target windows_icons telvora-cli starter_schemes \
  codepage_icu_table > "$logs/host-build.log" 2>&1 ||
  fail "building the icons, the starter schemes, ICU's code page table and telvora-cli on Linux" \
    "$logs/host-build.log"

step "the Windows build (build-win/)"
# Configured afresh when there is no build yet, or when it was made against
# another Qt (a new dependency build).
if [ ! -f "$win_build/build.ninja" ] ||
   ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$qt" "$win_build/CMakeCache.txt" 2>/dev/null ||
   ! grep -qxF "TELVORA_UCHARDET_PREFIX:PATH=$uchardet" "$win_build/CMakeCache.txt" 2>/dev/null; then
  rm -f "$win_build/CMakeCache.txt"
  cmake -G Ninja -S . -B "$win_build" \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh" \
    -DCMAKE_PREFIX_PATH="$qt" \
    -DTELVORA_UCHARDET_PREFIX="$uchardet" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release \
    -DTELVORA_HOST_BUILD="$host_build" > "$logs/configure.log" 2>&1 ||
    fail "configuring the Windows build" "$logs/configure.log"
fi
cmake --build "$win_build" -j"$jobs" > "$logs/build.log" 2>&1 ||
  { grep -E 'error|FAILED' "$logs/build.log" | head -n 20 >&2; fail "building for Windows (MinGW)" "$logs/build.log"; }

step "wine"
# A prefix of our own, kept between runs (it takes a while to make); the
# Chinese locale compiled for us alone, so wine's ANSI code page is 936.
export WINEPREFIX=$win_build/wine-prefix
export WINEDEBUG=-all
# Wine's menu builder would write desktop entries and file types into the
# user's own data folder: not ours to touch.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
# Compiled before anything runs in it. This shell itself never takes the
# locale: it reads LOCPATH only from the environment it was started with, so
# naming LC_ALL here (even for one command) would make it warn "setlocale:
# cannot change locale". Only what runs under wine gets it, through env.
if [ ! -d "$win_build/locale/zh_CN.UTF-8" ]; then
  mkdir -p "$win_build/locale"
  localedef -i zh_CN -f UTF-8 "$win_build/locale/zh_CN.UTF-8" > "$logs/locale.log" 2>&1 ||
    fail "compiling the zh_CN.UTF-8 locale (Debian package locales)" "$logs/locale.log"
fi
if [ ! -d "$win_build/locale/en_US.UTF-8" ]; then
  localedef -i en_US -f UTF-8 "$win_build/locale/en_US.UTF-8" >> "$logs/locale.log" 2>&1 ||
    fail "compiling the en_US.UTF-8 locale (Debian package locales)" "$logs/locale.log"
fi
export LOCPATH=$win_build/locale
wine_locale=zh_CN.UTF-8
export TELVORA_WIN_BIN=$win_build/bin
export QT_QPA_PLATFORM=offscreen
unset WAYLAND_DISPLAY TELVORA_ACP
# Qt's offscreen platform on Windows draws with FreeType from one folder of
# fonts (QT_QPA_FONTDIR, set by wine-run.sh): the Linux suites' own fonts.
if [ ! -d "$win_build/fonts" ]; then
  mkdir -p "$win_build/fonts"
  ln -sf /usr/share/fonts/truetype/dejavu/*.ttf /usr/share/fonts/opentype/noto/*.ttc "$win_build/fonts/"
fi
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Wine's windows (Qt's message window among them, whatever QPA platform the
# suites draw on) need a desktop, which needs a display: a virtual one of
# our own for the whole run.
xvfb_pid=
cleanup() {
  # Our prefix's server, and only it, goes with us; then our display.
  "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >"$logs/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || fail "starting Xvfb" "$logs/xvfb.log"
export DISPLAY=:$(head -n1 "$display_file")
rm -f "$display_file"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Wine hands no QT_ variable of the caller to a program: Qt's settings for the
# suites go into the prefix's own environment. Offscreen, the plugins of the
# program folder for suites built elsewhere, and the fonts to draw with.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
for setting in "QT_QPA_PLATFORM=offscreen" "QT_PLUGIN_PATH=$(winpath "$win_build/bin")" \
               "QT_QPA_FONTDIR=$(winpath "$win_build/fonts")"; do
  env LC_ALL=$wine_locale "$wine" reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f \
    >> "$logs/wine-start.log" 2>&1 || fail "setting up the wine prefix ($WINEPREFIX)" "$logs/wine-start.log"
done
env LC_ALL=$wine_locale "$here/wine-run.sh" "$win_build/bin/telvora-cli.exe" --version >> "$logs/wine-start.log" 2>&1 ||
  fail "starting telvora-cli.exe under wine" "$logs/wine-start.log"

step "the suites under wine"
posix_only=$win_build/posix-only.txt
if [ -s "$posix_only" ]; then
  echo "POSIX-only suites (built and run on Linux only):"
  sed 's/^/  /' "$posix_only"
fi
# Wine's processes are slow to start on a busy machine, and suites that run
# the programs wait a bounded time for them: at most 8 suites at once.
suite_jobs=$((jobs < 8 ? jobs : 8))
(cd "$win_build" && env LC_ALL=$wine_locale ctest --output-on-failure -j"$suite_jobs" --timeout 600) > "$logs/ctest.log" 2>&1 || {
  grep -E '^\s*[0-9]+ - |tests passed|FAIL!' "$logs/ctest.log" | head -n 40 >&2
  fail "a suite failed under wine (each suite's report is in the log)" "$logs/ctest.log"
}
tail -n 4 "$logs/ctest.log"

step "a Western Windows (code page 1252)"
# The program's code pages go by 936 there: the code page and grid suites,
# whose cells are drawn through the system's code page, once more under it.
for suite in tst_codepage tst_grid; do
  env LC_ALL=en_US.UTF-8 "$here/wine-run.sh" "$win_build/bin/$suite.exe" > "$logs/$suite-1252.log" 2>&1 ||
    fail "$suite under code page 1252" "$logs/$suite-1252.log"
  grep -a '^Totals' "$logs/$suite-1252.log" | sed "s/^/$suite (1252): /"
done

step "the zip"
(cd "$win_build" && cpack) > "$logs/cpack.log" 2>&1 || fail "packing the zip (cpack)" "$logs/cpack.log"
zip_file=$(ls "$win_build"/packages/telvora-*-windows-x64.zip)
env LC_ALL=$wine_locale "$here/check-zip.sh" "$zip_file" "$host_build/bin/telvora-cli" > "$logs/zip.log" 2>&1 ||
  fail "the unpacked zip" "$logs/zip.log"
cat "$logs/zip.log"

step "the installer"
"$here/check-msi.sh" "$zip_file" "$host_build" > "$logs/msi.log" 2>&1 ||
  fail "the installer (MSI) under wine" "$logs/msi.log"
cat "$logs/msi.log"
echo "windows check: all passed"

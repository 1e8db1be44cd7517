#!/usr/bin/env bash
# Builds what the Windows programs need and Debian has no MinGW package of:
# Qt's base module (Core, Gui, Widgets, Network, Test and the windows and
# offscreen platform plugins) for x86_64-w64-mingw32, from Debian's own source
# package with Debian's patches applied, against the host Qt of the same
# version for the build tools (moc, rcc, uic).
#
# The result is kept outside the checkout, in a folder keyed by the versions
# and this script's own hash, and reused when present:
#   ${XDG_CACHE_HOME:-~/.cache}/telvora/windows-qt<V>-<hash>/qt   the Qt prefix
# Prints that prefix on standard output (everything else goes to standard
# error), so callers do:  qt=$(scripts/windows/deps.sh)
#
# Source packages come through a private apt configuration (its own
# sources.list with a deb-src line, its own lists and cache under the cache
# folder): the system's apt state is never touched.
#
# Environment: TELVORA_WIN_JOBS (default: the number of cores, at most 15).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

log() { printf 'windows deps: %s\n' "$*" >&2; }
die() { printf 'windows deps: %s\n' "$*" >&2; exit 1; }

for tool in x86_64-w64-mingw32-g++-posix cmake ninja dpkg-source apt-get; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/deps.sh installs the packages: run ./test.sh once, or install them with apt-get)"
done

# The host Qt gives the version: moc and rcc must be those of the Qt we build.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) \
  || die "qt6-base-dev-tools is not installed (the host tools of the Windows Qt come from it)"
qt_upstream=${qt_version%%+*}
qt_upstream=${qt_upstream%%-*}

jobs=${TELVORA_WIN_JOBS:-$(nproc)}
[ "$jobs" -le 15 ] || jobs=15

hash=$(cat "$here/deps.sh" "$here/mingw-w64.cmake" | sha256sum | cut -c1-12)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/telvora
cache=$cache_root/windows-qt$qt_version-$hash
prefix=$cache/qt

if [ -f "$cache/done" ]; then
  log "cached: $prefix"
  printf '%s\n' "$prefix"
  exit 0
fi

start=$(date +%s)
mkdir -p "$cache_root"
# One build at a time for the same key; another landing waits for it.
exec 8>"$cache_root/windows-$hash.lock"
flock 8
if [ -f "$cache/done" ]; then
  log "cached (built meanwhile): $prefix"
  printf '%s\n' "$prefix"
  exit 0
fi
rm -rf "$cache"
mkdir -p "$cache"
work=$cache/work
mkdir -p "$work"

# --- The sources, through a private apt configuration -----------------------
apt_dir=$cache_root/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
cat > "$apt_dir/sources.list" <<EOS
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOS
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root"
)
src=$cache_root/sources
mkdir -p "$src"
dsc=$(ls "$src"/qt6-base_"$qt_version".dsc 2>/dev/null || true)
if [ -z "$dsc" ]; then
  log "fetching the source of qt6-base $qt_version"
  apt-get "${apt_opts[@]}" update >&2 || die "apt-get update (private lists in $apt_dir) failed"
  (cd "$src" && apt-get "${apt_opts[@]}" source --download-only "qt6-base=$qt_version" >&2) \
    || die "apt-get source qt6-base=$qt_version failed"
  dsc=$src/qt6-base_$qt_version.dsc
fi
log "unpacking with Debian's patches"
rm -rf "$work/qtbase"
dpkg-source --no-check -x "$dsc" "$work/qtbase" >&2 || die "dpkg-source -x $dsc failed"

# --- Qt for MinGW ------------------------------------------------------------
log "configuring Qt $qt_upstream for x86_64-w64-mingw32"
cmake -G Ninja -S "$work/qtbase" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_opengl=OFF -DINPUT_opengl=no \
  -DFEATURE_icu=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_directwrite3=OFF \
  -DFEATURE_openssl=OFF -DINPUT_openssl=no \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_sql_sqlite=OFF \
  -DFEATURE_concurrent=ON -DFEATURE_xml=ON \
  > "$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log" >&2; die "Qt configure failed (log: $work/configure.log)"; }
log "building Qt with $jobs jobs (log: $work/build.log)"
cmake --build "$work/build" --parallel "$jobs" > "$work/build.log" 2>&1 \
  || { tail -n 60 "$work/build.log" >&2; die "Qt build failed (log: $work/build.log)"; }
cmake --install "$work/build" > "$work/install.log" 2>&1 \
  || { tail -n 30 "$work/install.log" >&2; die "Qt install failed (log: $work/install.log)"; }

# --- Done: keep the prefix, drop the build tree -------------------------------
cp "$work/configure.log" "$cache/configure.log"
rm -rf "$work"
end=$(date +%s)
printf 'qt %s built in %s s on %s jobs\n' "$qt_version" "$((end - start))" "$jobs" > "$cache/done"
# Older keys (another script version or Qt version) are no longer used.
for old in "$cache_root"/windows-qt*; do
  [ "$old" = "$cache" ] || rm -rf "$old"
done
log "built in $((end - start)) s: $prefix"
printf '%s\n' "$prefix"

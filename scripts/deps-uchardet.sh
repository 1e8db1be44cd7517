#!/usr/bin/env bash
# Builds uchardet, the text encoding detector the converters use, as a
# static library, for this machine (host) or for x86_64-w64-mingw32
# (windows): Debian has no MinGW package of it, and its Linux package has
# only the plain C interface, while the verdict (convert/TextVerdict.cpp)
# asks uchardet's detector for the double-byte code pages alone, which its
# C++ class takes as an argument: the models of single-byte code pages read
# every byte they are given and took three quarters of the time of a batch
# of small texts, for verdicts that are no encoding we convert anyway.
# It comes from Debian's own source package (the version Debian's
# libuchardet-dev of this machine has, Debian's patches applied), so that
# both systems detect exactly alike.
#
#   scripts/deps-uchardet.sh host|windows
#
# The result is kept outside the checkout, in a folder keyed by the target,
# the version and this script's own hash, and reused when present:
#   ${XDG_CACHE_HOME:-~/.cache}/telvora/<target>-uchardet<V>-<hash>/prefix
# (include/uchardet/uchardet.h, the detector's own headers in
# include/uchardet/internal/, lib/libuchardet.a). Prints that prefix on
# standard output (everything else goes to standard error), so callers do:
#   uchardet=$(scripts/deps-uchardet.sh windows)
# The Linux build runs it itself when it is configured (convert/CMakeLists.txt).
#
# The source package comes through a private apt configuration (its own
# sources.list with a deb-src line, its own lists and cache under its own
# cache folder), as windows/deps.sh fetches Qt's: the system's apt state is
# never touched. This script is separate from windows/deps.sh on purpose:
# that script's hash keys the cached Qt build, which takes an hour to make again.
#
# Environment: TELVORA_WIN_JOBS (default: the number of cores, at most 15).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

target=${1:-}
case $target in
  host|windows) ;;
  *) printf 'usage: scripts/deps-uchardet.sh host|windows\n' >&2; exit 2 ;;
esac

log() { printf '%s uchardet: %s\n' "$target" "$*" >&2; }
die() { printf '%s uchardet: %s\n' "$target" "$*" >&2; exit 1; }

tools=(cmake dpkg-source apt-get)
[ "$target" = windows ] && tools+=(x86_64-w64-mingw32-g++-posix ninja)
[ "$target" = host ] && tools+=(c++)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/deps.sh installs the packages: run ./test.sh once, or install them with apt-get)"
done

# The host's libuchardet-dev gives the version: both systems detect alike.
version=$(dpkg-query -W -f='${Version}' libuchardet-dev 2>/dev/null) \
  || die "libuchardet-dev is not installed (scripts/deps.sh installs it)"

jobs=${TELVORA_WIN_JOBS:-$(nproc)}
[ "$jobs" -le 15 ] || jobs=15

# The toolchain file is read, never changed here: windows/deps.sh's cache
# depends on it.
toolchain=$here/windows/mingw-w64.cmake
if [ "$target" = windows ]; then
  hash=$(cat "$here/deps-uchardet.sh" "$toolchain" | sha256sum | cut -c1-12)
else
  hash=$(cat "$here/deps-uchardet.sh" | sha256sum | cut -c1-12)
fi
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/telvora
# Not "windows-qt*": windows/deps.sh removes every other folder of that name.
cache=$cache_root/$target-uchardet$version-$hash
prefix=$cache/prefix

if [ -f "$cache/done" ]; then
  log "cached: $prefix"
  printf '%s\n' "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
exec 8>"$cache_root/$target-uchardet-$hash.lock"
flock 8
if [ -f "$cache/done" ]; then
  log "cached (built meanwhile): $prefix"
  printf '%s\n' "$prefix"
  exit 0
fi
start=$(date +%s)
rm -rf "$cache"
mkdir -p "$cache"
work=$cache/work
mkdir -p "$work"

# --- The source, through a private apt configuration ------------------------
apt_dir=$cache_root/apt-uchardet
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
dsc=$(ls "$src"/uchardet_"$version".dsc 2>/dev/null || true)
if [ -z "$dsc" ]; then
  log "fetching the source of uchardet $version"
  apt-get "${apt_opts[@]}" update >&2 || die "apt-get update (private lists in $apt_dir) failed"
  (cd "$src" && apt-get "${apt_opts[@]}" source --download-only "uchardet=$version" >&2) \
    || die "apt-get source uchardet=$version failed"
  dsc=$src/uchardet_$version.dsc
fi
log "unpacking with Debian's patches"
dpkg-source --no-check -x "$dsc" "$work/uchardet" >&2 || die "dpkg-source -x $dsc failed"

# --- uchardet, static -------------------------------------------------------
config=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
        -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC=ON -DBUILD_BINARY=OFF)
if [ "$target" = windows ]; then
  log "building for x86_64-w64-mingw32 with $jobs jobs"
  config+=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain")
else
  log "building for this machine with $jobs jobs"
  # Linked into position-independent programs, the sanitizer build among them.
  config+=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON)
fi
cmake -S "$work/uchardet" -B "$work/build" "${config[@]}" \
  > "$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; die "configure failed (log: $work/configure.log)"; }
cmake --build "$work/build" --parallel "$jobs" > "$work/build.log" 2>&1 \
  || { tail -n 40 "$work/build.log" >&2; die "build failed (log: $work/build.log)"; }
cmake --install "$work/build" > "$work/install.log" 2>&1 \
  || { tail -n 30 "$work/install.log" >&2; die "install failed (log: $work/install.log)"; }
[ -f "$prefix/include/uchardet/uchardet.h" ] && ls "$prefix"/lib*/libuchardet.a >/dev/null 2>&1 \
  || die "the install has no include/uchardet/uchardet.h or lib/libuchardet.a (log: $work/install.log)"
# The detector's class and what its header needs, for the verdict's own
# subclass of it.
mkdir -p "$prefix/include/uchardet/internal"
cp "$work/uchardet/src"/*.h "$prefix/include/uchardet/internal/"
[ -f "$prefix/include/uchardet/internal/nsUniversalDetector.h" ] \
  || die "the source has no src/nsUniversalDetector.h"
if [ ! -f "$prefix/lib/libuchardet.a" ]; then
  mkdir -p "$prefix/lib"
  ln -sf "$(ls "$prefix"/lib*/libuchardet.a | head -n 1)" "$prefix/lib/libuchardet.a"
fi

rm -rf "$work"
end=$(date +%s)
printf 'uchardet %s built in %s s on %s jobs\n' "$version" "$((end - start))" "$jobs" > "$cache/done"
for old in "$cache_root"/"$target"-uchardet*; do
  case $old in
    "$cache"|*.lock) ;;
    *) rm -rf "$old" ;;
  esac
done
log "built in $((end - start)) s: $prefix"
printf '%s\n' "$prefix"

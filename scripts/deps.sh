# Installs the Debian packages that building, running and testing Telvora
# need, when they are missing. Sourced by run.sh and test.sh.
#
# Real package names only, as dpkg-query lists them installed: a name that
# another package merely provides is never seen installed, so every run would
# try to install it again (and fail without sudo). The test deps_installed
# checks that nothing of this list is missing once the scripts have run.

TELVORA_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins
  qt6-translations-l10n
  libicu-dev libgl-dev libuchardet-dev
  opencc libopencc1.1
  fonts-noto-cjk fonts-dejavu-core locales
  xvfb xauth
  dpkg-dev desktop-file-utils shared-mime-info appstream git
  man-db groff-base
  strace e2fsprogs parallel
  clang libclang-rt-14-dev
  fp-utils
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 icoutils zip xz-utils wixl msitools
)

telvora_missing_packages() {
  local p
  for p in "${TELVORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$p"
    fi
  done
}

telvora_install_deps() {
  local missing
  mapfile -t missing < <(telvora_missing_packages)
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo -n)
      [ -t 0 ] && sudo=(sudo)
    else
      echo "These Debian packages are missing and there is no sudo to install them: ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  # A fresh machine has no package lists yet; refresh them once when the
  # packages are not known, or when the first attempt fails.
  if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null; then
    "${sudo[@]}" apt-get update </dev/null
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
  fi
}

# telvora_build DIR [CMAKE OPTIONS...]
telvora_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

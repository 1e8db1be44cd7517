#!/usr/bin/env bash
# Installs what is missing, builds Telvora (Release) and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
. scripts/deps.sh
telvora_install_deps
telvora_build build
if [ -x build/bin/telvora ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "There is no display to show Telvora on; start it under a virtual one with: xvfb-run -a build/bin/telvora" >&2
    exit 1
  fi
  exec build/bin/telvora "$@"
fi
exec build/bin/telvora-cli --help

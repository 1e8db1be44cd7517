#!/usr/bin/env bash
# Installs what is missing, builds Telvora and runs every test through CTest.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
. scripts/deps.sh
telvora_install_deps
telvora_build build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
# The .deb and .tar.gz, unpacked and checked as a user would get them.
cd ..
scripts/check-package.sh build

#!/usr/bin/env bash
# Installs what is missing, builds Telvora and runs every test through CTest;
# checks the Linux packages and the Windows build under wine; then builds it
# once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs the whole suite again, failing on any report.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
. scripts/deps.sh
telvora_install_deps
telvora_build build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@")
# The .deb and .tar.gz, unpacked and checked as a user would get them.
scripts/check-package.sh build
# The Windows programs and suites under wine, and the zip (the same check
# as every landing; Qt for MinGW is built into the cache when missing).
scripts/windows/check.sh build

telvora_build build-asan -DTELVORA_SANITIZE=ON
cd build-asan
supp=$(cd .. && pwd)/scripts/sanitizers.supp
QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$supp:print_suppressions=0 \
  ctest --output-on-failure -j"$(nproc)" "$@"

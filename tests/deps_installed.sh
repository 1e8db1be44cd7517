#!/usr/bin/env bash
# After run.sh or test.sh has installed what scripts/deps.sh lists, nothing of
# that list may still be missing: a name that dpkg-query never sees installed
# (one that another package only provides) would make every run call apt-get
# again, and stop a user without sudo.
set -euo pipefail
. "$1/scripts/deps.sh"
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "no dpkg-query: not a Debian system"
  exit 77
fi
missing=$(telvora_missing_packages)
if [ -n "$missing" ]; then
  echo "Listed in scripts/deps.sh but not installed as dpkg-query sees them:" $missing
  exit 1
fi

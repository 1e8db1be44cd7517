#!/usr/bin/env bash
# scripts/windows/check.sh gives the locale it compiles (zh_CN.UTF-8 under
# its own LOCPATH) only to what runs under wine, through env. Its own shell
# never takes it: bash reads LOCPATH only from the environment it started
# with, so an "export LC_ALL=..." or an "LC_ALL=... command" in the script
# makes it warn "setlocale: LC_ALL: cannot change locale" on every machine
# whose system has no such locale.
#   check_locale.sh scripts/windows/check.sh
set -uo pipefail
script=$1
bad=$(grep -nE '(^|[^[:alnum:]_])LC_ALL=' "$script" | grep -vE '^[0-9]+:[[:space:]]*#' |
      grep -vE '(^|[[:space:]:;(&|])env( [A-Z_]+=[^ ]*)* LC_ALL=')
if [ -n "$bad" ]; then
  echo "check.sh names LC_ALL in its own shell (give it through env instead):" >&2
  echo "$bad" >&2
  exit 1
fi
# And the mechanism itself: this shell warns where env does not.
locale_dir=$(mktemp -d)
trap 'rm -rf "$locale_dir"' EXIT
said=$(LOCPATH=$locale_dir bash -c 'export LC_ALL=xx_XX.UTF-8; true' 2>&1)
[ -n "$said" ] || { echo "bash no longer warns when LC_ALL names a missing locale" >&2; exit 1; }
said=$(env LOCPATH="$locale_dir" LC_ALL=C.UTF-8 bash -c true 2>&1)
[ -z "$said" ] || { echo "env LC_ALL=C.UTF-8 made bash warn: $said" >&2; exit 1; }
echo "check.sh gives LC_ALL only through env"

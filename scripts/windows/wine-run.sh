#!/usr/bin/env bash
# Runs one Windows program of the build under wine: CTest's emulator for the
# Windows build (scripts/windows/check.sh sets up WINEPREFIX and
# TELVORA_WIN_BIN, the build's program folder).
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
# A QtTest suite writes its report to a file (under wine it writes nothing to
# a redirected standard output), which is then printed.
set -uo pipefail
if [ -z "${WINEPREFIX:-}" ] || [ -z "${TELVORA_WIN_BIN:-}" ]; then
  echo "wine-run.sh: WINEPREFIX and TELVORA_WIN_BIN are not set; run the suites through scripts/windows/check.sh" >&2
  exit 2
fi
wine=$(command -v wine64 || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "wine-run.sh: wine64 is not installed (Debian package wine64)" >&2; exit 2; }
program=$1
shift
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# The Qt and MinGW libraries are in the program folder; a suite built
# elsewhere finds them there too. (Wine passes no QT_ variable of ours to the
# program: check.sh sets those in the prefix's own environment.)
export WINEPATH=$(winpath "$TELVORA_WIN_BIN")
export WINEDEBUG=${WINEDEBUG:--all}
# Nothing of wine's in the user's desktop menus and file types.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
# Wine ends with 53 when it could not start the program at all (a library
# that did not load, an image it could not map): silently, with WINEDEBUG=-all.
# That is said, and the program is started once more with the loader's errors
# shown, so that a library really missing fails again and is named, and a
# start that failed only once does not count as the program's failure.
not_started=53
run() {
  "$wine" "$program" "$@"
  status=$?
  if [ "$status" -eq "$not_started" ]; then
    echo "wine-run.sh: wine could not start $(basename "$program") (exit code $not_started); starting it once more, with the loader's errors" >&2
    WINEDEBUG=err+module "$wine" "$program" "$@"
    status=$?
  fi
}
case "$(basename "$program")" in
  tst_*)
    report=$(mktemp "${TMPDIR:-/tmp}/telvora-qtest.XXXXXX")
    run "$@" -o "$(winpath "$report"),txt" </dev/null
    cat "$report"
    rm -f "$report"
    exit "$status"
    ;;
  *)
    # Nothing of ours on a program's own output: the differential compares it.
    run "$@"
    exit "$status"
    ;;
esac

#!/usr/bin/env bash
# telvora-cli.exe's messages and help as a Windows user meets them, under
# wine on code page 936: on a console (a pseudo-terminal gives the program
# one) the characters themselves, whatever the code page; redirected to a
# file (2> err.txt) or piped (--help | find "dump") in the console's output
# code page, here the OEM one, GBK, which type and find read; paths with
# backslashes.
#   messages.sh TELVORA_CLI.exe
# Run by CTest in the Windows build, under scripts/windows/check.sh.
set -uo pipefail
cli=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run=$here/../../scripts/windows/wine-run.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/telvora-messages.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

missing='telvora-cli: 没有\方案.dtt：不存在'
dump='  dump        列出方案类型、条目数和每个条目的代码与字符'

# Standard error into a file: GBK, byte for byte.
"$run" "$cli" check '没有\方案.dtt' 2>err.txt
[ "$(cat err.txt)" = "$(gbk "$missing")" ] ||
  fail "standard error into a file is not '$missing' in GBK: $(od -c err.txt | head -n 3)"

# Help through a pipe, as | find "dump" reads it.
line=$("$run" "$cli" --help | grep -a -F "$(gbk '  dump        ')")
[ "$line" = "$(gbk "$dump")" ] || fail "--help through a pipe does not hold '$dump' in GBK: '$line'"

# On a console: the characters (wine's console hands them on in UTF-8).
console=$(script -qec "'$run' '$cli' check '没有\\方案.dtt'" /dev/null | tr -d '\r')
case "$console" in
  *"$missing"*) ;;
  *) fail "on a console the message is not '$missing': $(printf '%s' "$console" | od -c | head -n 4)" ;;
esac
console=$(script -qec "'$run' '$cli' --help" /dev/null | tr -d '\r')
case "$console" in
  *"$dump"*) ;;
  *) fail "on a console --help does not hold '$dump'" ;;
esac

[ "$failures" -eq 0 ] && echo "messages: 4 passed, 0 failed" || echo "messages: $failures failed"
[ "$failures" -eq 0 ]

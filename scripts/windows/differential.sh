#!/usr/bin/env bash
# telvora-cli.exe under wine against the Linux telvora-cli on one table of
# inputs: convert, export, import, check and sort of GBK, Big5, Korean,
# Japanese and Unicode schemes, with texts of one-byte, two-byte and split
# characters and of bytes that are no character. Every output file, standard
# output and exit code must be the same byte for byte, the messages the same
# text (each side writes them in its own code page, see MESSAGE_CODE_PAGE);
# a difference is allowed only where the
# code-page table of tst_codepage_windows lists one (ALLOWED below names the
# cases that meet such an entry).
#   differential.sh WINDOWS_CLI.exe LINUX_CLI WORKDIR
# Needs the environment of check.sh (WINEPREFIX, TELVORA_WIN_BIN).
set -uo pipefail
win_cli=$1
linux_cli=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$work"
mkdir -p "$work/fixtures"
cd "$work"

# Cases whose result meets an entry of the code-page table (wine's 936 has no
# character at 0xFF, Windows and ICU have U+F8F5). One input holds such a
# byte: its output is the same (no Big5 character either way), but the
# warning counts it as a character that Big5 lacks on Linux and as a byte
# that is no character under wine.
# An entry is the case and the one part of it that may differ.
ALLOWED=(transcode-bad-gbk-big5:stderr)

# ---- Fixtures: text lines imported into schemes by the Linux tool ---------
f=fixtures
# Front,back lines in the bytes of each column (GBK 啊 中 国, Big5 中 國,
# Korean 가 나, Japanese あ い, ASCII letters), CR LF as the editor writes.
printf 'A,B\r\n\xB0\xA1,\xD6\xD0\r\n\xD6\xD0,\xB9\xFA\r\nz,\xB0\xA1\r\n' > $f/gbk.txt
printf 'A,B\r\n\xA4\xA4,\xB0\xEA\r\n\xB0\xEA,\xA4\xA4\r\n' > $f/big5.txt
printf 'A,B\r\n\xB0\xA1,\xB3\xAA\r\n\xB3\xAA,\xB0\xA1\r\n' > $f/korean.txt
printf 'A,B\r\n\x82\xA0,\x82\xA2\r\n\x82\xA2,\x82\xA0\r\n' > $f/japanese.txt
# Unicode columns take the system's ANSI code page (936): GBK bytes.
printf 'A,B\r\n\xB0\xA1,\xD6\xD0\r\n' > $f/unicode.txt
# A scheme with a problem for check: the same front twice, a front equal to
# its back.
printf 'A,A\r\nB,C\r\nB,D\r\n' > $f/problems.txt
# Each code page's characters to Unicode (Big5 中, Korean 가, Japanese あ; the
# Unicode column in GBK bytes).
printf 'A,B\r\n\xA4\xA4,\xD6\xD0\r\n' > $f/big5-unicode.txt
printf 'A,B\r\n\xB0\xA1,\xB0\xA1\r\n' > $f/korean-unicode.txt
printf 'A,B\r\n\x82\xA0,\xB0\xA1\r\n' > $f/japanese-unicode.txt
# Codes that are no character: a lead byte and a byte that cannot trail it,
# for check, dump and export to say alike.
printf 'A,B\r\n\x81\x7F,\xD6\xD0\r\n\xB0\xA1,\xB0\x30\r\n' > $f/bad-codes.txt

# Texts: one-byte and two-byte characters, and a character split at the end
# (a lead byte with no trail) or by a byte that cannot trail it.
printf 'xA\xB0\xA1y\xD6\xD0\r\nA\xB0' > $f/text-gbk.txt
printf 'A\xA4\xA4\xB0\xEAz\xA4' > $f/text-big5.txt
printf 'A\xB0\xA1\xB3\xAA\x81 ' > $f/text-korean.txt
printf 'A\x82\xA0\xB1\x82\xA2\x82' > $f/text-japanese.txt
printf 'A\xe5\x95\x8a\xe4\xb8\xad\xf0\x9f\x98\x80' > $f/text-utf8.txt
printf '\xff\xfeA\x00\x4a\x55\x2d\x4e' > $f/text-utf16.txt
# A lead byte followed by a byte that cannot trail it (0x7F, a digit; in
# Shift-JIS also 0xFD, 0xFE, 0xFF), decoded for a Unicode or transcoded
# output: a "?" for the lead byte, then that byte's own character. (A lone
# 0xFF is a character of Windows' 936, 950 and 949 that wine's tables lack:
# it goes only where it has no character either way, into Big5.)
printf 'a\xB0\x7F\xB0\xA1\x81\x30z\r\n\xD6\x7F\xB0' > $f/bad-gbk.txt
printf 'a\xB0\x7F\xB0\xA1\xB0\xFFz\xD6\x7F' > $f/bad-gbk-ff.txt
printf '\xA4\x7F\xA4\xA4\xA4\x39z\xA4' > $f/bad-big5.txt
printf '\xB0\x7F\xB0\xA1\xB0\x30z\xB0' > $f/bad-korean.txt
printf '\x82\xFD\x82\xA0\x82\xFE\x82\xFFz\x82\x30\x82' > $f/bad-japanese.txt

# name type lines text
schemes=(
  "gbk-big5 12 gbk text-gbk.txt"
  "gbk-gbk 11 gbk text-gbk.txt"
  "big5-gbk 21 big5 text-big5.txt"
  "korean 33 korean text-korean.txt"
  "japanese 44 japanese text-japanese.txt"
  "unicode 55 unicode text-utf8.txt"
  "unicode16 55 unicode text-utf16.txt"
  "gbk-unicode 15 unicode text-gbk.txt"
  "unicode-gbk 51 unicode text-utf8.txt"
  "problems 11 problems text-gbk.txt"
  "bad-gbk-unicode 15 unicode bad-gbk.txt"
  "bad-big5-unicode 25 big5-unicode bad-big5.txt"
  "bad-korean-unicode 35 korean-unicode bad-korean.txt"
  "bad-japanese-unicode 45 japanese-unicode bad-japanese.txt"
  "bad-codes 15 bad-codes bad-gbk.txt"
)

cases=()
for s in "${schemes[@]}"; do
  read -r name type lines text <<<"$s"
  cases+=("import-$name|import $f/$lines.txt out.dtt --type $type|out.dtt")
  cases+=("import-stdin-$name|import - -t $type <$f/$lines.txt|")
  cases+=("export-$name|export $f/$name.dtt out.txt|out.txt")
  cases+=("export-csv-$name|export $f/$name.dtt out.csv --csv|out.csv")
  cases+=("export-stdout-$name|export $f/$name.dtt -|")
  cases+=("check-$name|check $f/$name.dtt|")
  cases+=("check-json-$name|check $f/$name.dtt --json|")
  cases+=("sort-$name|sort $f/$name.dtt out.dtt|out.dtt")
  cases+=("dump-$name|dump $f/$name.dtt|")
  cases+=("convert-$name|convert $f/$name.dtt $f/$text -o out.txt|out.txt")
  cases+=("convert-stdio-$name|convert $f/$name.dtt <$f/$text|")
done
cases+=("transcode-gbk-big5|convert $f/gbk-big5.dtt $f/text-gbk.txt -o out.txt --transcode|out.txt")
cases+=("transcode-big5-gbk|convert $f/big5-gbk.dtt $f/text-big5.txt -o out.txt --transcode|out.txt")
cases+=("transcode-bad-gbk-big5|convert $f/gbk-big5.dtt $f/bad-gbk-ff.txt -o out.txt --transcode|out.txt")
cases+=("transcode-bad-big5-gbk|convert $f/big5-gbk.dtt $f/bad-big5.txt -o out.txt --transcode|out.txt")
cases+=("utf16-bad-japanese|convert $f/bad-japanese-unicode.dtt $f/bad-japanese.txt -o out.txt --output-encoding utf-16le|out.txt")
cases+=("utf16-out|convert $f/unicode.dtt $f/text-utf8.txt -o out.txt --output-encoding utf-16le|out.txt")
cases+=("missing-scheme|check $f/none.dtt|")
cases+=("short-scheme|check $f/gbk.txt|")
cases+=("over-input|convert $f/gbk-gbk.dtt $f/text-gbk.txt -o $f/text-gbk.txt|")
cases+=("bad-type|import $f/gbk.txt out.dtt --type 66|out.dtt")
cases+=("usage|frobnicate|")

for s in "${schemes[@]}"; do
  read -r name type lines text <<<"$s"
  "$linux_cli" import "$f/$lines.txt" "$f/$name.dtt" --type "$type" >/dev/null 2>&1 || {
    echo "differential: the Linux tool could not make the fixture $name.dtt"; exit 1; }
done

# Runs one case in a fresh folder of its own with the given tool.
run_case() { # side tool command output
  local dir=$work/run-$1
  rm -rf "$dir"
  mkdir -p "$dir"
  ln -s "$work/fixtures" "$dir/fixtures"
  (cd "$dir" && eval "\"\$2\" $3" >"$dir/stdout" 2>"$dir/stderr"; echo $? >"$dir/status")
  [ -n "$4" ] && [ -f "$dir/$4" ] && cp "$dir/$4" "$dir/output"
  rm -f "$dir/fixtures"
}

win_tool() { "$here/wine-run.sh" "$win_cli" "$@"; }

# Messages (standard error; standard output of help and of check's findings
# in words) are written in the code page of their readers: UTF-8 on Linux,
# the OEM code page under wine (936 here), paths with backslashes. They are
# compared as text: the Windows side's decoded from that code page (which it
# must be, byte for byte), its backslashes read as slashes. Everything else is
# compared as bytes.
MESSAGE_CODE_PAGE=CP936
messages_on_stdout() { # id
  case "$1" in
    usage|check-json-*) return 1 ;;
    check-*|missing-scheme|short-scheme) return 0 ;;
  esac
  return 1
}
as_linux_messages() { # file
  iconv -f "$MESSAGE_CODE_PAGE" -t UTF-8 "$1" | tr '\\' /
}
# The Linux side's messages as that code page can hold them: a character it
# lacks is "?" there, one beyond U+FFFF two (as WideCharToMultiByte writes
# the two halves).
as_message_code_page() { # file
  perl -CS -MEncode -e 'local $/; my $s = <STDIN>;
    print decode($ARGV[0], encode($ARGV[0], $s, sub { $_[0] > 0xFFFF ? "??" : "?" }))' \
    "$MESSAGE_CODE_PAGE" < "$1"
}

# Whether the two runs of a case left the same status, streams and output.
same_case() { # id [quiet] [part to leave out]
  local part l w same=1
  for part in status stdout stderr output; do
    [ "$part" = "${3:-}" ] && continue
    l=$work/run-linux-$1/$part
    w=$work/run-win-$1/$part
    if [ -f "$l" ] || [ -f "$w" ]; then
      if [ "$part" = stderr ] || { [ "$part" = stdout ] && messages_on_stdout "$1"; }; then
        as_linux_messages "$w" > "$w.as-linux" 2>/dev/null ||
          { same=0; [ -n "${2:-}" ] || echo "DIFF $1: $part is not in $MESSAGE_CODE_PAGE (run-win-$1/$part)"; continue; }
        w=$w.as-linux
        as_message_code_page "$l" > "$l.as-message" 2>/dev/null || { same=0; continue; }
        l=$l.as-message
      fi
      cmp -s "$l" "$w" || { same=0; [ -n "${2:-}" ] || echo "DIFF $1: $part differs (run-linux-$1/$part, $(basename "$(dirname "$w")")/$(basename "$w"))"; }
    fi
  done
  [ "$same" = 1 ]
}

passed=0
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r id command output <<<"$c"
  run_case "linux-$id" "$linux_cli" "$command" "$output"
  run_case "win-$id" win_tool "$command" "$output"
  same=1
  if ! same_case "$id" quiet; then
    # Wine now and then ends a program at its start with status 1 and not a
    # word; such a run is tried once more, and said so.
    if [ "$(cat "$work/run-win-$id/status")" = 1 ] && [ ! -s "$work/run-win-$id/stderr" ] &&
       [ ! -s "$work/run-win-$id/stdout" ]; then
      echo "RETRIED $id: the first run under wine ended with status 1 and no output"
      run_case "win-$id" win_tool "$command" "$output"
    fi
    same_case "$id" || same=0
  fi
  if [ "$same" = 1 ]; then
    passed=$((passed + 1))
  elif allowed=$(printf '%s\n' "${ALLOWED[@]}" | grep -F "$id:" | grep -x "$id:[a-z]*") &&
       same_case "$id" quiet "${allowed#*:}"; then
    echo "allowed $id: its ${allowed#*:} (an entry of the code-page table), the rest the same"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "differential: ${#cases[@]} cases"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

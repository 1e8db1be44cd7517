#!/usr/bin/env bash
# The compiled help as its viewer reads it: the contents (toc.hhc), the index
# (index.hhk), the pages and the topic titles kept in the .chm are in the
# help's code page, GBK (language 0x804), and say what the UTF-8 sources say;
# no name is left as numeric character references, which the viewer would
# show as they stand (&#24110;&#21161;). Read with chmls (fp-utils, beside
# chmcmd, which compiled the help).
#   help_contents.sh HELP.chm HELP_SOURCES
set -u
chm=$1 sources=$2
command -v chmls >/dev/null || { echo "help_contents: chmls is not installed (Debian package fp-utils)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/telvora-help.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

extract() { # name-in-chm file
  chmls extract "$chm" "$1" "$work/$2" >/dev/null 2>&1 && [ -f "$work/$2" ] ||
    { fail "$1 is not in $chm"; return 1; }
}
gbk() { iconv -f GBK -t UTF-8 "$1" 2>/dev/null; }

# The contents and the index: GBK that reads back as the sources.
for f in toc.hhc index.hhk; do
  extract "/$f" "$f" || continue
  gbk "$work/$f" >"$work/$f.utf-8" || { fail "$f is not GBK"; continue; }
  cmp -s "$work/$f.utf-8" "$sources/$f" || fail "$f does not read back in GBK as its source"
  grep -q '&#' "$work/$f" && fail "$f holds numeric character references"
  grep -qP '[^\x00-\x7F]' "$work/$f" || fail "$f has no Chinese name"
done

# Every entry of the contents is named by its page's title, and leads to a
# page of the help; so does every entry of the index.
title_of() { sed -n 's:.*<title>\(.*\)</title>.*:\1:p' "$sources/$1"; }
names=0
while IFS=$'\t' read -r name local; do
  names=$((names + 1))
  [ -f "$sources/$local" ] || { fail "toc.hhc: $name leads to $local, which is no page"; continue; }
  [ "$name" = "$(title_of "$local")" ] || fail "toc.hhc: $local is named '$name', its title is '$(title_of "$local")'"
done < <(paste <(grep -o 'name="Name" value="[^"]*"' "$sources/toc.hhc" | sed 's/.*value="//;s/"$//') \
               <(grep -o 'name="Local" value="[^"]*"' "$sources/toc.hhc" | sed 's/.*value="//;s/"$//'))
pages=$(ls "$sources"/*.html | wc -l)
[ "$names" -eq "$pages" ] || fail "toc.hhc names $names topics, the help has $pages pages"
for local in $(grep -o 'name="Local" value="[^"]*"' "$sources/index.hhk" | sed 's/.*value="//;s/"$//'); do
  page=${local%%#*}
  [ -f "$sources/$page" ] || { fail "index.hhk: $local is no page"; continue; }
  if [ "$page" != "$local" ]; then
    grep -q "id=\"${local#*#}\"" "$sources/$page" || fail "index.hhk: $page has no mark ${local#*#}"
  fi
done

# The pages in the help: GBK, saying so, their text that of the sources.
for source in "$sources"/*.html; do
  page=$(basename "$source")
  extract "/$page" "$page" || continue
  grep -q '<meta charset="gbk">' "$work/$page" || fail "$page in the help does not say it is GBK"
  gbk "$work/$page" | sed 's/<meta charset="gbk">/<meta charset="utf-8">/' | cmp -s - "$source" ||
    fail "$page in the help does not read back in GBK as its source"
done

# The topic titles that the viewer shows (search results, the index's list of
# topics) are kept apart in #STRINGS: in GBK, each page's.
if extract '/#STRINGS' strings; then
  for source in "$sources"/*.html; do
    title=$(title_of "$(basename "$source")")
    printf '%s' "$title" | iconv -f UTF-8 -t GBK >"$work/title"
    grep -qF -f "$work/title" "$work/strings" || fail "the compiled title of $(basename "$source") is not '$title' in GBK"
    case "$title" in *[![:ascii:]]*)
      grep -qF "$title" "$work/strings" && fail "the compiled title of $(basename "$source") is UTF-8" ;;
    esac
  done
fi

echo "help_contents: $failures failed"
[ "$failures" -eq 0 ]

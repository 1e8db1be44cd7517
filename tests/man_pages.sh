#!/usr/bin/env bash
# The manual pages as man shows them: every page of both languages renders
# without a warning from groff at narrow, usual and wide terminals, and names
# every command and option that telvora-cli and the editor take (read from
# their own --help, so that a new option without its documentation fails
# here). telvora-cli's bash completion completes what the programs take.
# Usage: man_pages.sh MAN_BUILD_DIR TELVORA_CLI TELVORA COMPLETION [OSTREL]
set -u
man_dir=$1 cli=$2 editor=$3 completion=$4 ostrel=${5:-}
command -v man >/dev/null || { echo "man is not installed (scripts/deps.sh installs man-db)"; exit 77; }

failures=0
fail() {
  echo "man_pages: $*" >&2
  failures=$((failures + 1))
}

export LC_ALL=C.UTF-8
for page in "$man_dir"/*/*.1; do
  for width in 50 80 132; do
    if ! warnings=$(MANWIDTH=$width timeout 60 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null); then
      fail "$page does not render at width $width"
    elif [ -n "$warnings" ]; then
      fail "$page at width $width: $warnings"
    fi
  done
done

# An option as the page's source writes it: every dash escaped.
documented() { # page word
  grep -qF -- "${2//-/\\-}" "$1"
}
options_of() { # the long and short options of a --help text
  sed -n 's/^ \{2,6\}\(-[A-Za-z]\)\{0,1\}\(, \)\{0,1\}\(--[a-z][a-z-]*\).*/\1 \3/p'
}
commands=$("$cli" --help | sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p')
[ "$(wc -w <<<"$commands")" -ge 6 ] || fail "telvora-cli --help lists the commands: $commands"
for language in en zh_CN; do
  page=$man_dir/$language/telvora-cli.1
  for command in $commands; do
    grep -q "^\\\\fBtelvora\\\\-cli $command\\\\fR" "$page" || fail "$page has no synopsis of $command"
    grep -qx ".B $command" "$page" || fail "$page does not describe $command"
    for option in $("$cli" "$command" --help | options_of); do
      documented "$page" "$option" || fail "$page does not document $command's $option"
    done
  done
  page=$man_dir/$language/telvora.1
  for option in $("$editor" --help | options_of); do
    documented "$page" "$option" || fail "$page does not document the editor's $option"
  done
  if [ -n "$ostrel" ]; then
    page=$man_dir/$language/Ostrel.1
    for option in $("$ostrel" --help | options_of); do
      documented "$page" "$option" || fail "$page does not document Ostrel's $option"
    done
  fi
done

# The completion, as bash calls it for the word at COMP_CWORD.
complete_line() { # words...
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
           _telvora_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
expect() { # expected -- words...
  local expected=$1
  shift
  local got
  got=$(complete_line "$@" | sort | tr '\n' ' ')
  [ "$got" = "$expected " ] || fail "completing '$*' gave '$got', not '$expected '"
}
expect "check check-text convert diff dump export import sort" "$cli" ""
expect "check check-text" "$cli" che
expect "convert" "$cli" co
expect "--help --version" "$cli" --
expect "--out-dir --output --output-encoding" "$cli" convert s.dtt --out
expect "--json" "$cli" check x.dtt --j
expect "51 52 53 54 55" "$cli" import a.txt --type 5
expect "utf-8" "$cli" export x.dtt -e ""
expect "utf-16be utf-16le" "$cli" convert s.dtt --input-encoding utf-16
# Every option of every command is offered.
for command in $commands; do
  offered=$(complete_line "$cli" "$command" -- | sort | tr '\n' ' ')
  for option in $("$cli" "$command" --help | options_of); do
    [[ $option == --* ]] || continue
    [[ " $offered" == *" $option "* ]] || fail "completion does not offer $command's $option: $offered"
  done
done

[ "$failures" -eq 0 ] || { echo "man_pages: $failures failures" >&2; exit 1; }
echo "man_pages: every page renders cleanly and documents every option; completion completes them"

#!/usr/bin/env bash
# The manual renders without warnings and splits no word at 80 columns, and
# every line the program can print stands in it, so the two cannot drift
# apart. Run as `man_check.sh PROGRAM PAGE [EMULATOR WORDS...]`; with - for
# PROGRAM, for a page whose program prints no fixed messages, only the
# rendering is checked.
set -u
. "$(dirname "$(realpath "$0")")/docs_lib.sh"
. "$(dirname "$(realpath "$0")")/program_lib.sh"
command -v man >/dev/null || { echo "no man: skipped"; exit 77; }
page=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=-
[ "$1" = - ] || prog=$(program_behind "$work" "$1" "${@:3}")
cd "$work" || exit 1

warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "FAIL the page renders with warnings:"
  echo "$warnings"
  failed=1
fi
LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null | col -b > rendered.txt
tr -s ' \n' '  ' < rendered.txt > page.txt

# A line that ends in a hyphen after a letter ends in a split word, unless
# the word is written with that hyphen.
unroff < "$page" > source.txt
awk 'prev ~ /[[:alpha:]]-$/ { n = split(prev, a, " "); split($0, b, " "); print a[n] b[1] }
     { prev = $0 }' rendered.txt | sed 's/[^[:alnum:]-]*$//' > hyphened.txt
split_words=0
while IFS= read -r word; do
  grep -qF -- "$word" source.txt && continue
  fail "the page splits a word at 80 columns: $word"
  split_words=1
done < hyphened.txt
[ "$split_words" -ne 0 ] || ok "no word split at 80 columns"

# Every line the program can print, with the file name "name".
if [ "$prog" != - ]; then
  program_messages "$prog" name > lines.txt
  check_messages lines.txt page.txt manual
fi
exit "$failed"

#!/usr/bin/env bash
# The manual renders without warnings, and every line the program can print
# stands in it, so the two cannot drift apart.
set -u
command -v man >/dev/null || { echo "no man: skipped"; exit 77; }
prog=$(realpath "$1")
page=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failed=0
warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "FAIL the page renders with warnings:"
  echo "$warnings"
  failed=1
fi
MANWIDTH=80 man -l "$page" 2>/dev/null | tr -s ' \n' '  ' > page.txt

# Each message once, with the file name "name" where it has one. A line
# break after each run, since one message ends without it.
{
  "$prog"; echo
  : > name && "$prog" name out.bin; echo
  rm name && "$prog" name out.bin; echo
  mkdir name && printf 41 > in.txt && "$prog" in.txt name; echo
  rmdir name && : > name && "$prog" name name; echo
  "$prog" /proc/self/mem out.bin; echo
  "$prog" in.txt /dev/full; echo
} > console.txt

# The page shows the count as its first display.
tr '\r' '\n' < console.txt | sed 's/^Writing : [0-9A-F]\{4\}$/Writing : 0000/' |
  grep -v '^$' | sort -u > lines.txt
while IFS= read -r line; do
  if grep -qF -- "$line" page.txt; then
    echo "ok   $line"
  else
    echo "FAIL not in the manual: $line"
    failed=1
  fi
done < lines.txt
exit "$failed"

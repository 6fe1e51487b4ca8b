#!/usr/bin/env bash
# What the Windows zip's README.txt shows is what the program does in cmd:
# each example at a "C:\orvalinth>" prompt runs in cmd, with the output it
# shows, and the .cmd script that checks for a failed conversion, the same in
# the README, tells success from failure. Run as
# `windows_docs.sh EXE README.txt README.md EMULATOR WORDS...`.
set -u
. "$(dirname "$(realpath "$0")")/docs_lib.sh"
exe=$(realpath "$1")
readme_txt=$(realpath "$2")
readme_md=$(realpath "$3")
shift 3
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1


# A folder as the unpacked zip leaves it.
fresh() {
  local dir
  dir=$(mktemp -d -p "$work")
  cp "$exe" "$dir/orvalinth.exe"
  printf 48656c6c6f2c20776f726c64210a > "$dir/hello.hex"
  echo "$dir"
}

# In cmd, in the folder given; what it printed, with Windows line ends.
in_cmd() {  # folder, command line
  (cd "$1" && "${emulator[@]}" cmd /c "$2" 2>/dev/null)
}

# The indented blocks of README.txt, without their indent, each in a file.
tr -d '\r' < "$readme_txt" | awk -v out="$work/block" '
  /^    / || (keep && $0 == "") { if (!keep) n++; keep = 1; sub(/^    /, ""); print > (out "." n); next }
  { keep = 0 }'

examples=0
for block in "$work"/block.*; do
  # Trailing empty lines belong to the text around the block.
  sed -i -e ':a' -e '/^\n*$/{$d;N;ba' -e '}' "$block"
  case $(head -n 1 "$block") in
    'C:\orvalinth> '*) ;;
    *) continue ;;
  esac
  examples=$((examples + 1))
  dir=$(fresh)
  while IFS= read -r line; do
    case $line in
      'C:\orvalinth> '*)
        echo "$line"
        in_cmd "$dir" "${line#C:\\orvalinth> }" | sed -e 's/\r$//' -e 's/.*\r//' ;;
    esac
  done < "$block" > "$dir/shown.txt"
  compare_shown "$block" "$dir/shown.txt" README.txt
done
[ "$examples" -gt 0 ] || fail "README.txt: no example at a C:\\orvalinth> prompt"

# The check script: the same in both documents, and right on a good input
# and on a missing one. Wine's find cannot search the console text of a run
# that failed later, so a failed write is left to Windows itself.
script=$(grep -l 'find "Error:"' "$work"/block.* | head -n 1)
sed -n '/^### Checking for a failed conversion in a script/,/^## /p' "$readme_md" |
  awk '/^```/ { if (inside) { inside = 0; if (plain) exit; next } inside = 1; plain = ($0 == "```"); next }
       inside && plain' > "$work/from-readme.cmd"
if [ -z "$script" ]; then
  fail "README.txt: no script that checks for a failed conversion"
else
  cmp -s "$script" "$work/from-readme.cmd" && ok "the check script is the same in README.md" ||
    fail "the check script of README.md is not README.txt's"
  dir=$(fresh)
  sed 's/$/\r/' "$script" > "$dir/check.cmd"
  printf 48656c6c6f > "$dir/clean.hex"
  said=$(in_cmd "$dir" check.cmd | tr -d '\r'; echo "errorlevel ${PIPESTATUS[0]}")
  [ "$said" = $'converted\nerrorlevel 0' ] && [ "$(cat "$dir/image.bin")" = Hello ] &&
    ok "the check script passes a good conversion" ||
    fail "the check script fails a good conversion: $said"
  rm "$dir/clean.hex"
  said=$(in_cmd "$dir" check.cmd | tr -d '\r'; echo "errorlevel ${PIPESTATUS[0]}")
  [ "$said" = $'conversion failed\nerrorlevel 1' ] &&
    ok "the check script fails a missing input" ||
    fail "the check script passes a missing input: $said"
fi
exit "$failed"

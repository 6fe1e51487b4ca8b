#!/usr/bin/env bash
# What the README and the manual show a user is what the program does: every
# console example runs, with the output it shows; every row of the table of
# inputs turns a dump of its kind into the right bytes; and the script that
# checks for a failed conversion tells success from failure. Run as
# `docs_check.sh PROGRAM SOURCE_DIR MANUAL`, MANUAL being the configured page.
set -u
. "$(dirname "$(realpath "$0")")/docs_lib.sh"
prog=$(realpath "$1")
src=$(realpath "$2")
manual=$(realpath "$3")
for tool in xxd od hexdump iconv; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$prog" "$work/bin/orvalinth"
export PATH=$work/bin:$PATH LC_ALL=C.UTF-8


# A fresh folder for one example, holding a copy of examples/ as a user's
# copy of the source does.
fresh() {
  local dir
  dir=$(mktemp -d -p "$work")
  cp -r "$src/examples" "$dir/"
  echo "$dir"
}

# Runs a console example: each "$ " line a command of one shell, each other
# line what it prints, as a terminal shows it (a carriage return starts the
# line again).
run_console() {  # the example in a file, and where it comes from
  local example=$1 where=$2 dir line
  dir=$(fresh)
  while IFS= read -r line; do
    case $line in
      '$ '*) printf 'printf "%%s\\n" %q\n%s 2>&1\n' "$line" "${line#\$ }" ;;
    esac
  done < "$example" > "$dir/.run.sh"
  if ! grep -q '^\$ ' "$example"; then
    fail "$where: an example with no command"
    return
  fi
  (cd "$dir" && bash .run.sh) | sed 's/.*\r//' > "$dir/.shown.txt"
  compare_shown "$example" "$dir/.shown.txt" "$where"
}

cd "$work" || exit 1
awk -v out="$work/readme" '$0 == "```console" { n++; keep = 1; next }
  keep && $0 == "```" { keep = 0; next } keep { print > (out "." n) }' "$src/README.md"
for example in "$work"/readme.*; do
  [ -e "$example" ] && run_console "$example" "README"
done

# Manual text as it reads, without the roff escapes the page uses.
unroff() {
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\e/\\/g' -e 's/\\&//g'
}

# The manual's examples, between .EX and .EE, without the roff escapes.
sed -n '/^\.EX$/,/^\.EE$/p' "$manual" |
  unroff |
  awk -v out="$work/manual" '/^\.EX$/ { n++; next } /^\.EE$/ { next } { print > (out "." n) }'
for example in "$work"/manual.*; do
  [ -e "$example" ] && run_console "$example" "manual"
done

# The README's first command is the one of its table's first row.
first=$(sed -n '/^```sh$/{n;p;q}' "$src/README.md")
if sed 's/\\|/|/g' "$src/README.md" | grep '^| ' | grep -qF -- "| \`$first\` |"; then
  ok "README: the first command is the table's $first"
else
  fail "README: the first command, $first, is not in the table"
fi

# The manual's short table holds the commands of the README's, tried below.
sed -n '/^\.SS Preparing the input/,/^\.S[SH] [^P]/p' "$manual" | grep '^\.B .*clean\.hex' |
  sed 's/^\.B //' | unroff |
  while IFS= read -r command; do
    if sed 's/\\|/|/g' "$src/README.md" | grep -qF -- "\`$command\`"; then
      ok "manual: the README's $command"
    else
      fail "manual: $command is not in the README's table"
    fi
  done

# The table of inputs: each row's Linux command on a dump of that kind.
# The bytes hold every value, and more than one line's worth of each dump.
xxd -p "$src/tests/fuzz_corpus/every_byte" | tr -d '\n' | head -c 512 > every.hex
{ xxd -r -p every.hex; printf 'Hello, world!\n'; head -c 30 /dev/urandom; } > original.bin
make_dump() {  # the row's first cell
  case $1 in
    '`xxd -p` output') xxd -p original.bin ;;
    '`od -An -tx1 -v` output') od -An -tx1 -v original.bin ;;
    'hex with spaces') xxd -p -c 1 original.bin | tr a-f A-F | paste -sd ' ' ;;
    'hex with colons') xxd -p -c 1 original.bin | tr a-f A-F | paste -sd ':' ;;
    'hex on several lines') xxd -p -c 2 original.bin | tr a-f A-F ;;
    'a file with a UTF-8 byte-order mark') printf '\xEF\xBB\xBF'; xxd -p original.bin ;;
    'a file made by Windows PowerShell 5 with `>`')
      printf '\xFF\xFE'; xxd -p original.bin | sed 's/$/\r/' | iconv -f ASCII -t UTF-16LE ;;
    'a Notepad file') printf '\xEF\xBB\xBF'; xxd -p original.bin | sed 's/$/\r/' ;;
    'C or Python byte lists') xxd -i < original.bin ;;
    '`hexdump -C -v` output') hexdump -C -v original.bin ;;
    '`xxd` output') xxd original.bin ;;
    *) return 1 ;;
  esac
}
rows=0
while IFS=$'\t' read -r what linux; do
  rows=$((rows + 1))
  dir=$(fresh)
  if ! make_dump "$what" > "$dir/dump.txt"; then
    fail "table: no dump of the kind '$what' to try its command on"
    continue
  fi
  # The bytes come out right with the command, and wrong without it.
  if (cd "$dir" && bash -c "$linux" && orvalinth clean.hex image.bin > log.txt) &&
     cmp -s original.bin "$dir/image.bin"; then
    ok "table: $what: $linux"
  else
    fail "table: $what: $linux does not give the bytes"
  fi
  (cd "$dir" && orvalinth dump.txt raw.bin > /dev/null)
  if cmp -s original.bin "$dir/raw.bin"; then
    fail "table: $what: the dump converts as it is, so the row teaches nothing"
  fi
done < <(sed -n '/^## Preparing the input/,/^## [^P]/p' "$src/README.md" |
  grep '^| ' | tail -n +2 | sed 's/\\|/\x01/g' |
  awk -F '|' '{ gsub(/^ +| +$/, "", $2); gsub(/^ *`|` *$/, "", $4); gsub(/\x01/, "|", $4)
               print $2 "\t" $4 }')
[ "$rows" -ge 10 ] || fail "table: only $rows rows were found"

# The script that checks for a failed conversion, on a good input, on a
# missing one and on a write that fails.
script=$work/script.sh
sed -n '/^### Checking for a failed conversion in a script/,/^#/p' "$src/README.md" |
  sed -n '/^```sh$/,/^```$/{/^```/d;p}' > "$script"
if [ ! -s "$script" ]; then
  fail "no script to check for a failed conversion"
else
  dir=$(fresh)
  printf '48656c6c6f' > "$dir/clean.hex"
  (cd "$dir" && bash "$script") > /dev/null 2>&1 && [ "$(cat "$dir/image.bin")" = Hello ] &&
    ok "the check script passes a good conversion" ||
    fail "the check script fails a good conversion"
  dir=$(fresh)
  (cd "$dir" && bash "$script") > "$dir/said.txt" 2>&1
  [ $? -eq 1 ] && grep -q "conversion failed" "$dir/said.txt" &&
    ok "the check script fails a missing input" || fail "the check script passes a missing input"
  dir=$(fresh)
  printf '48656c6c6f' > "$dir/clean.hex"
  ln -s /dev/full "$dir/image.bin"
  (cd "$dir" && bash "$script") > "$dir/said.txt" 2>&1
  [ $? -eq 1 ] && grep -q "conversion failed" "$dir/said.txt" &&
    ok "the check script fails a write failure" || fail "the check script passes a write failure"
fi
exit "$failed"

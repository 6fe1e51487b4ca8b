#!/usr/bin/env bash
# What the README and the manual show a user is what the program does: every
# console example runs, with the output it shows; every row of the tables of
# dumps turns a dump of its kind into the right bytes, by its Linux command
# and by the bash equivalent of its PowerShell one; the message table holds
# what the program prints; and the scripts that check for a failed
# conversion tell success from failure. Run as
# `docs_check.sh PROGRAM PREPARE SOURCE_DIR MANUAL PREPARE_MANUAL [EMULATOR
# WORDS...]`, PREPARE being orvalinth-prepare and the manuals the configured
# pages.
set -u
. "$(dirname "$(realpath "$0")")/docs_lib.sh"
. "$(dirname "$(realpath "$0")")/program_lib.sh"
src=$(realpath "$3")
manual=$(realpath "$4")
prepare_manual=$(realpath "$5")
need_tools xxd od hexdump iconv objcopy sha256sum
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$(program_behind "$work" "$1" "${@:6}")
mkdir "$work/bin"
ln -s "$prog" "$work/bin/orvalinth"
ln -s "$(program_behind "$work" "$2" "${@:6}")" "$work/bin/orvalinth-prepare"
# The name by which the bash equivalents of PowerShell commands call it.
ln -s "$prog" "$work/bin/orvalinth_exe"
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
      # Grouped, so that both streams of every command of a chain show.
      '$ '*) printf 'printf "%%s\\n" %q\n{ %s\n} 2>&1\n' "$line" "${line#\$ }" ;;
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
# A glob that matches nothing would check nothing.
examples=0
for example in "$work"/readme.*; do
  [ -e "$example" ] || continue
  run_console "$example" "README"
  examples=$((examples + 1))
done
[ "$examples" -gt 0 ] || fail "README: no console example found"


# The manuals' examples, between .EX and .EE, without the roff escapes.
for page in "$manual" "$prepare_manual"; do
  where=$(basename "$page")
  sed -n '/^\.EX$/,/^\.EE$/p' "$page" |
    unroff |
    awk -v out="$work/$where" '/^\.EX$/ { n++; next } /^\.EE$/ { next } { print > (out "." n) }'
  examples=0
  for example in "$work/$where".*; do
    [ -e "$example" ] || continue
    run_console "$example" "$where"
    examples=$((examples + 1))
  done
  [ "$examples" -gt 0 ] || fail "$where: no example found"
done

# The kinds --help names are the kinds the manual's --kind names, no more.
help_kinds=$(orvalinth-prepare --help | tr -d '\r' |
  sed -n '/read INPUT as KIND only:/,/^  -[a-z],\|^      --/p' | sed '$d' |
  sed 's/.*read INPUT as KIND only://' | tr -s ', ' '\n\n' | grep -v -x -e or -e '' | sort)
manual_kinds=$(sed -n '/^\\fB\\-k\\fP/,/^\.TP/p' "$prepare_manual" | grep '^\.BR\? ' |
  sed 's/^\.BR\? //; s/ .*//' | unroff | grep -v -x -e input -e kind | sort)
if [ -n "$help_kinds" ] && [ "$help_kinds" = "$manual_kinds" ]; then
  ok "manual: --kind names the kinds the program takes: $(echo $help_kinds)"
else
  fail "manual: --kind names $(echo $manual_kinds), the program takes $(echo $help_kinds)"
fi

# The README's first command is the general command.
first=$(sed -n '/^```sh$/{n;p;q}' "$src/README.md")
general=$(readme_dump_rows "$src/README.md" | head -n 1 | cut -f 2)
if [ "$first" = "$general" ]; then
  ok "README: the first command is the general command"
else
  fail "README: the first command, $first, is not the general command, $general"
fi

# The manual's short table holds the commands of the README's, tried below.
# The loops read from process substitutions, not pipes, so that a failure
# found in them is not lost with a subshell.
commands=0
while IFS= read -r command; do
  commands=$((commands + 1))
  if readme_dump_rows "$src/README.md" | cut -f 2 | grep -qxF -- "$command"; then
    ok "manual: the README's $command"
  else
    fail "manual: $command is not in the README's tables"
  fi
done < <(sed -n '/^\.SS Preparing the input/,/^\.S[SH] [^P]/p' "$manual" |
         grep '^\.B .*\(clean\.hex\|image\.bin\)' | sed 's/^\.B //' | unroff)
[ "$commands" -gt 0 ] || fail "manual: no command in its table for preparing the input"

# A recipe in a folder of its own holding the dump: its command, then the
# program on the clean copy when the command made one, must give the bytes.
try_recipe() {  # the folder with the dump, what you hold, whose command, the command
  local dir
  dir=$(mktemp -d -p "$work")
  cp "$1/dump.txt" "$1/original.bin" "$dir/"
  if (cd "$dir" && bash -c "$4" && { [ ! -e clean.hex ] || orvalinth clean.hex image.bin > log.txt; }) &&
     cmp -s "$1/original.bin" "$dir/image.bin"; then
    ok "table: $2: $3: $4"
  else
    fail "table: $2: the $3 command does not give the bytes: $4"
  fi
}
export -f get_content get_lines

# Each row of the tables of dumps: its Linux command, and the bash
# equivalent of its PowerShell command, on a dump of that kind.
rows=0
while IFS=$'\t' read -r what linux ps table; do
  rows=$((rows + 1))
  dir=$(fresh)
  if ! (cd "$dir" && make_dump "$src/tests/fuzz_corpus/every_byte" "$what"); then
    fail "table: no dump of the kind '$what' to try its commands on"
    continue
  fi
  try_recipe "$dir" "$what" Linux "$linux"
  if equivalent=$(powershell_equivalent "$ps"); then
    try_recipe "$dir" "$what" PowerShell "$equivalent"
  else
    fail "table: $what: no bash equivalent in powershell_equivalents.txt of $ps"
  fi
  # An exception is one because the general command gives other bytes.
  if [ "$table" = exception ] &&
     (cd "$dir" && bash -c "$general" && orvalinth clean.hex image.bin > /dev/null &&
      cmp -s original.bin image.bin); then
    fail "table: $what: the general command gives the bytes, so it is no exception"
  fi
done < <(readme_dump_rows "$src/README.md")
[ "$rows" -ge 20 ] || fail "table: only $rows rows were found"

# The steps for more than 1024 bytes through orvalinth, one command: it
# stops at the first step that fails, with a status that says so, and joins
# nothing. Stand-ins ahead of the programs on PATH make a step fail.
readme_steps=$(sed -n '/^### More than 1024 bytes/,/^### /p' "$src/README.md" |
  grep '^\$ orvalinth-prepare --split dump.txt pieces && ' | sed 's/^\$ //')
manual_steps=$(sed -n '/^\.EX$/,/^\.EE$/p' "$prepare_manual" | unroff |
  grep '^\$ orvalinth-prepare --split dump.txt pieces && ' | sed 's/^\$ //')
stand_in() {  # folder, name, its script
  mkdir -p "$1/stand-ins"
  printf '#!/usr/bin/env bash\n%s\n' "$3" > "$1/stand-ins/$2"
  chmod 755 "$1/stand-ins/$2"
}
long_steps() {  # what, how the folder is made worse, then the PATH to run with
  local what=$1 worse=$2 path=$3 dir
  for where in README manual; do
    steps=$readme_steps
    [ "$where" = manual ] && steps=$manual_steps
  dir=$(fresh)
  head -c 2500 "$src/tests/fuzz_corpus/every_byte" > "$dir/original.bin"
  head -c 2500 /dev/zero >> "$dir/original.bin"
  xxd "$dir/original.bin" > "$dir/dump.txt"
  (cd "$dir" && eval "$worse")
  if [ -z "$steps" ]; then
    fail "$where: no one command for more than 1024 bytes through orvalinth"
  elif ! (cd "$dir" && PATH=$dir/stand-ins:$path bash -c "$steps" > said.txt 2>&1) &&
       [ ! -e "$dir/image.bin" ] && ! grep -q '^converted' "$dir/said.txt"; then
    ok "$where: the steps for more than 1024 bytes stop, not 0, joining nothing: $what"
  else
    fail "$where: the steps for more than 1024 bytes go on: $what: $steps"
  fi
  done
}
real_orvalinth=$(command -v orvalinth)
long_steps "pieces of an earlier run in the folder" \
  'mkdir pieces && printf 4142 > pieces/part0000.hex' "$PATH"
no_orvalinth=$(mktemp -d -p "$work")
ln -s "$(command -v orvalinth-prepare)" "$no_orvalinth/orvalinth-prepare"
long_steps "no orvalinth on PATH" : "$no_orvalinth:/usr/bin:/bin"
long_steps "a piece whose run says Error:" \
  "stand_in . orvalinth '[ \"\${1##*/}\" = part0001.hex ] && { echo Error: file write failed!; echo Done...; exit 0; }; exec \"$real_orvalinth\" \"\$@\"'" "$PATH"
long_steps "a piece whose run never says Done..." \
  "stand_in . orvalinth '[ \"\${1##*/}\" = part0001.hex ] && { echo ORVALINTH; exit 0; }; exec \"$real_orvalinth\" \"\$@\"'" "$PATH"
long_steps "a piece whose log cannot be written" \
  "stand_in . orvalinth-prepare '\"$(command -v orvalinth-prepare)\" \"\$@\" && mkdir pieces/part0001.hex.log'" "$PATH"
# A folder whose name has a space, as a home folder may.
for where in README manual; do
  steps=$readme_steps
  [ "$where" = manual ] && steps=$manual_steps
  dir=$(fresh)
  mkdir "$dir/First Last"
  head -c 3000 "$src/tests/fuzz_corpus/every_byte" > "$dir/First Last/original.bin"
  xxd "$dir/First Last/original.bin" > "$dir/First Last/dump.txt"
  (cd "$dir/First Last" && bash -c "$steps" > said.txt 2>&1) &&
    cmp -s "$dir/First Last/original.bin" "$dir/First Last/image.bin" &&
    ok "$where: the steps for more than 1024 bytes in a folder whose name has a space" ||
    fail "$where: the steps for more than 1024 bytes fail in a folder whose name has a space: $steps"
done

# The test for a dump made without -v: 0 for a whole one, more for one
# that left repeated lines out.
star=$(grep -o "\`grep -c '^\\\\\*' dump.txt\`" "$src/README.md" | tr -d '`')
dir=$(fresh)
od -An -tx1 "$src/tests/fuzz_corpus/every_byte" > "$dir/dump.txt"
whole=$(cd "$dir" && bash -c "$star")
head -c 64 /dev/zero | od -An -tx1 > "$dir/dump.txt"
cut_short=$(cd "$dir" && bash -c "$star")
if [ -n "$star" ] && [ "$whole" = 0 ] && [ "$cut_short" != 0 ]; then
  ok "README: $star tells a whole dump from one with repeated lines left out"
else
  fail "README: the test for a line of * does not tell: '$star' gave $whole and $cut_short"
fi

# Every package name the README gives is of this version, which is said
# once, in project().
version=$(cd "$src" && . release/lib.sh && project_version)
names=$(grep -o 'orvalinth[_-][0-9][0-9.]*[0-9]' "$src/README.md" | sort -u)
if [ -z "$names" ]; then
  fail "README: no package name found"
fi
while IFS= read -r package; do
  [ -n "$package" ] || continue
  [ "${package#orvalinth?}" = "$version" ] && ok "README: $package is of version $version" ||
    fail "README: $package is not of version $version"
done <<< "$names"

# The message tables hold every line the program prints, and no other.
program_messages "$prog" NAME > "$work/messages.txt"
sed -n '/^## Messages/,/^## [^M]/p' "$src/README.md" | tr -d '`' > "$work/readme-messages.txt"
check_messages "$work/messages.txt" "$work/readme-messages.txt" README
sed -n '/^Messages$/,/^When things fail$/p' "$src/doc/windows-README.txt" |
  sed "s/@PROJECT_VERSION@/$version/" > "$work/readme-txt-messages.txt"
check_messages "$work/messages.txt" "$work/readme-txt-messages.txt" README.txt
# What the lists show as messages is what the program prints.
while IFS= read -r shown; do
  if grep -qxF -- "$shown" "$work/messages.txt"; then
    ok "the program prints $shown"
  else
    fail "a message list shows what the program never prints: $shown"
  fi
done < <(sed -n '/^## Messages/,/^## [^M]/p' "$src/README.md" | grep '^| `' | cut -d '`' -f 2
         grep '^    [^ ]' "$work/readme-txt-messages.txt" | sed 's/^    //; s/  .*//')

# The scripts that check for a failed conversion, in sh and in PowerShell
# (by its bash equivalent), on a good input, on a missing one and on a write
# that fails.
check_script() {  # the script, what it is
  if [ ! -s "$1" ]; then
    fail "no $2 to check for a failed conversion"
    return
  fi
  local dir
  dir=$(fresh)
  printf '48656c6c6f' > "$dir/clean.hex"
  (cd "$dir" && bash "$1") > /dev/null 2>&1 && [ "$(cat "$dir/image.bin")" = Hello ] &&
    ok "the $2 passes a good conversion" ||
    fail "the $2 fails a good conversion"
  dir=$(fresh)
  (cd "$dir" && bash "$1") > "$dir/said.txt" 2>&1
  [ $? -eq 1 ] && grep -q "conversion failed" "$dir/said.txt" &&
    ok "the $2 fails a missing input" || fail "the $2 passes a missing input"
  dir=$(fresh)
  printf '48656c6c6f' > "$dir/clean.hex"
  ln -s /dev/full "$dir/image.bin"
  (cd "$dir" && bash "$1") > "$dir/said.txt" 2>&1
  [ $? -eq 1 ] && grep -q "conversion failed" "$dir/said.txt" &&
    ok "the $2 fails a write failure" || fail "the $2 passes a write failure"
  # A log that cannot be made, where the script keeps one: the program
  # never runs.
  if grep -q orvalinth.log "$1"; then
    dir=$(fresh)
    printf '48656c6c6f' > "$dir/clean.hex"
    mkdir "$dir/orvalinth.log"
    (cd "$dir" && bash "$1") > "$dir/said.txt" 2>&1
    local status=$?
    [ "$status" -eq 1 ] && grep -q "conversion failed" "$dir/said.txt" && [ ! -e "$dir/image.bin" ] &&
      ok "the $2 fails a log that cannot be made" || fail "the $2 passes a log that cannot be made"
  fi
}
sed -n '/^### Checking for a failed conversion in a script/,/^## /p' "$src/README.md" |
  sed -n '/^```sh$/,/^```$/{/^```/d;p}' > "$work/script.sh"
check_script "$work/script.sh" "check script"
# The PowerShell one is the plain block that sets $log.
ps_script=$(sed -n '/^### Checking for a failed conversion in a script/,/^## /p' "$src/README.md" |
  awk '/^```/ { if (inside) { inside = 0; if (keep) exit; next } inside = 1; keep = 0; next }
       inside && /^\$log = / { keep = 1 } inside && keep')
if powershell_equivalent "$ps_script" > "$work/script.ps.sh"; then
  check_script "$work/script.ps.sh" "PowerShell check script"
else
  fail "no bash equivalent in powershell_equivalents.txt of the PowerShell check script"
fi
exit "$failed"

#!/usr/bin/env bash
# On a Windows console, names show as their characters. Wine draws its
# console onto a pseudo-terminal, with cursor sequences where a plain
# terminal would get spaces: they are undone before comparing. Run as
# `windows_console.sh EXE EMULATOR WORDS...`.
set -u
exe=$(realpath "$1")
shift
command -v script >/dev/null || { echo "no script: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 41 > in.hex

# What the console showed of a command, as lines of plain text. script runs
# the command with $SHELL, which must read bash's quoting of the names.
screen() {
  SHELL=$BASH LC_ALL=C.UTF-8 script -qec "$(printf '%q ' "$@")" /dev/null </dev/null |
    sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[\([0-9]*\)C/<\1 forward>/g' -e 's/\x1b\[[?0-9;]*[A-Za-z]//g' |
    tr -d '\r'
}

failed=0
check() {  # expected line, then the program's arguments
  local line=$1
  shift
  screen "${emulator[@]}" "$exe" "$@" > shown.txt
  if grep -qxF -- "$line" shown.txt; then
    echo "ok   $line"
  else
    echo "FAIL not on the console: $line"
    cat -A shown.txt
    failed=1
  fi
}

emulator=("$@")
check "Error: file 'Ωμέγα.hex' open failed!" "Ωμέγα.hex" out.bin
check "Error: file '无/数据.bin' create failed!" in.hex "无/数据.bin"

# With standard output redirected, a name goes with the rest of the message
# into the file, in UTF-8, even while a console is there to draw on.
screen bash -c '"$@" > redirected.txt' _ "${emulator[@]}" "$exe" "Ωμέγα.hex" out.bin > shown.txt
if tr -d '\r' < redirected.txt | grep -qxF "Error: file 'Ωμέγα.hex' open failed!"; then
  echo "ok   redirected: Error: file 'Ωμέγα.hex' open failed!"
else
  echo "FAIL the name did not reach the redirected output:"
  cat -A redirected.txt
  echo "console:"
  cat -A shown.txt
  failed=1
fi
exit "$failed"

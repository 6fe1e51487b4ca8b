#!/usr/bin/env bash
# On a Windows console, names show as their characters and each progress
# display shows the moment it is printed; when the console cannot take
# characters, a name shows in the console's code page. Wine draws its
# console onto a pseudo-terminal, with cursor sequences where a plain
# terminal would get spaces: they are undone before comparing. The console's
# failures are made by the test build beside EXE (windows_faults.hpp). Run
# as `windows_console.sh EXE EMULATOR WORDS...`.
set -u
exe=$(realpath "$1")
faulty=$(dirname "$exe")/orvalinth-faults.exe
shift
command -v script >/dev/null || { echo "no script: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 41 > in.hex

# What the console showed of a command, as lines of plain text, and the
# command's exit status, which script passes on. script runs the command
# with $SHELL, which must read bash's quoting of the names.
screen() {
  SHELL=$BASH LC_ALL=C.UTF-8 script -qec "$(printf '%q ' "$@")" /dev/null </dev/null |
    sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[\([0-9]*\)C/<\1 forward>/g' -e 's/\x1b\[[?0-9;]*[A-Za-z]//g' |
    tr -d '\r'
  return "${PIPESTATUS[0]}"
}

failed=0
# One run on the console: the line it must show, its exit status, and the
# calls the test build must log made to fail ("" runs the program itself).
row() {  # faults, expected line, status, expected log, then the program's arguments
  local faults=$1 line=$2 status=$3 log=$4 program=$exe
  shift 4
  [ -z "$faults" ] || program=$faulty
  rm -f faults.log out.bin
  screen env ORVALINTH_FAULTS="$faults" ORVALINTH_FAULT_LOG=faults.log "${emulator[@]}" \
    "$program" "$@" > shown.txt
  local got=$? logged=""
  [ ! -e faults.log ] || logged=$(tr -d '\r' < faults.log)
  if grep -qxF -- "$line" shown.txt && [ "$got" -eq "$status" ] && [ "$logged" = "$log" ] &&
     [ ! -e out.bin ]; then
    echo "ok   $line${faults:+ ($faults)}"
  else
    echo "FAIL not on the console with status $status${faults:+ and $faults}: $line"
    echo "status $got, log: $logged"
    cat -A shown.txt
    failed=1
  fi
}

emulator=("$@")
row "" "Error: file 'Ωμέγα.hex' open failed!" 0 "" "Ωμέγα.hex" out.bin
row "" "Error: file '无/数据.bin' create failed!" 0 "" in.hex "无/数据.bin"
# A name of one character, a single UTF-16 unit.
row "" "Error: file 'Ω' open failed!" 0 "" "Ω" out.bin
# Without the console's own calls, a name goes in the console's code page,
# which the console reads it in: 437 here, which holds é, Ω and α but not
# μ, έ or γ, each a ? then. Never UTF-8 read in that page (é as Ã©).
row "GetStdHandle:1:6" "Error: file 'café_Ω???α.hex' open failed!" 0 \
  "GetStdHandle #1 on standard output" "café_Ωμέγα.hex" out.bin
row "GetConsoleMode:1:6" "Error: file 'café_Ω???α.hex' open failed!" 0 \
  "GetConsoleMode #1 on standard output" "café_Ωμέγα.hex" out.bin
# The memory: the arguments, the input's name, then the name to show; the
# code page needs none.
row "malloc:3:12" "Error: file 'café_Ω???α.hex' open failed!" 0 "malloc #3" "café_Ωμέγα.hex" out.bin
# With no code page to be had, only ASCII is sure to show as itself.
row "GetStdHandle:1:6 GetConsoleOutputCP:1:6" "Error: file 'caf?_?????.hex' open failed!" 0 \
  "GetStdHandle #1 on standard output
GetConsoleOutputCP #1" "café_Ωμέγα.hex" out.bin
# A console that takes no more characters, or no more bytes: the rest of
# the message still shows, and the lost name fails the run.
row "WriteConsoleW:1+:31" "Error: file '' open failed!" 1 \
  "WriteConsoleW #1 on standard output" "café.hex" out.bin
row "GetStdHandle:1:6 WriteFile:1+:31" "Error: file '' open failed!" 1 \
  "GetStdHandle #1 on standard output
WriteFile #1 on standard output" "café.hex" out.bin
row "GetStdHandle:1:6 _get_osfhandle:1:9" "Error: file '' open failed!" 1 \
  "GetStdHandle #1 on standard output
_get_osfhandle #1 on standard output" "café.hex" out.bin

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
# On a console each display shows the moment it is printed, while the run
# is still waiting for input. The console itself is the input: a line of
# two pairs is typed, and 0002 must show before anything more is typed.
# Enough zeros then end the run at its limit, since the console does not
# pass Ctrl-Z on. Nothing is typed before the console reads the terminal:
# until wine has taken it out of line mode, the terminal itself would turn
# the typed CR into a LF, which ends no console line. So the typing waits
# for the terminal's raw mode (read by stty from its name, which the
# command writes first) and for the first display, polling with a bound.
await() {  # text, then whether to say so
  for _ in $(seq 600); do
    grep -qF -- "$1" typed.txt 2>/dev/null && { [ -z "$2" ] || echo "$2" > seen.txt; return 0; }
    sleep 0.1
  done
  return 1
}
raw_terminal() {
  for _ in $(seq 600); do
    [ -s tty.txt ] && stty -a -F "$(cat tty.txt)" 2>/dev/null | grep -qw -- -icanon && return 0
    sleep 0.1
  done
  return 1
}
zeros=$(printf '0%.0s' $(seq 60))
: > seen.txt
rm -f tty.txt
{
  raw_terminal
  await 'Writing : 0000' ''
  printf '0A1b\r'
  await 'Writing : 0002' 'shown before the run ended'
  for _ in $(seq 40); do printf '%s\r' "$zeros"; done
  await 'Done...' ''
} | SHELL=$BASH LC_ALL=C.UTF-8 timeout 180 script -qfec "tty > tty.txt; exec $(printf '%q ' "${emulator[@]}" "$exe" 'CONIN$' out.bin)" typed.txt >/dev/null
if [ -s seen.txt ] && { printf '\x0A\x1B'; head -c 1022 /dev/zero; } | cmp -s - out.bin; then
  echo "ok   each display showed as its pair was typed"
else
  echo "FAIL the displays did not show while the console input was awaited:"
  tr '\r' '\n' < typed.txt | head -n 12 | cat -A
  failed=1
fi
exit "$failed"

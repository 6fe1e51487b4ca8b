#!/usr/bin/env bash
# orvalinth-prepare on Windows when the system fails it: the test build
# (orvalinth-prepare-faults.exe, windows_faults.hpp) makes one call fail, its
# log must show that call made to fail, and the run must say so, end with
# status 2, leave OUTPUT as it was and leave no file of its own behind. Run
# as `prepare_windows_faults.sh FAULTY_EXE EMULATOR WORDS...`.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/docs_lib.sh"
. "$here/program_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$(program_behind "$work" "$@")
cd "$work" || exit 1
printf 'Hello, world!\n' | xxd > dump.txt

row() {  # what, the fault, the log line it must start with, what the run must say
  local what=$1 fault=$2 logged=$3 says=$4
  printf 'old' > out.bin
  rm -f faults.log
  ORVALINTH_FAULTS=$fault ORVALINTH_FAULT_LOG=faults.log "$prog" dump.txt out.bin \
    > shown.txt 2> said.txt
  local status=$?
  if [ -e faults.log ] && tr -d '\r' < faults.log | grep -q "^$logged" && [ "$status" -eq 2 ] &&
     [ "$(cat out.bin)" = old ] && grep -q -- "$says" said.txt && [ -z "$(ls | grep '\.tmp$')" ]; then
    ok "$what"
  else
    fail "$what: status $status, out.bin $(cat out.bin), log: $(cat faults.log 2>/dev/null)"
    cat said.txt
  fi
}

# The names: the guard opens OUTPUT first, then the check of what it is,
# then the new file is made.
row "the new file cannot be made" "CreateFileW:3:5" "CreateFileW #3 on orvalinth-prepare-" \
  "cannot create a file beside"
row "the new file's write fails" "fwrite:1:28" "fwrite #1" "cannot write 'out.bin'"
row "the new file's flush fails" "fflush:1:28" "fflush #1" "cannot write 'out.bin'"
# The input is closed first.
row "the new file's close fails" "fclose:2:5" "fclose #2" "cannot write 'out.bin'"
row "the new file cannot take OUTPUT's place" "MoveFileExW:1:17" "MoveFileExW #1 on out.bin" \
  "cannot put the new file"
row "OUTPUT cannot be told from INPUT" "CreateFileW:1:5" "CreateFileW #1 on out.bin" \
  "cannot be told apart"
# A link, which wine cannot make: the name's attributes say it is one, and
# the name it leads to is staged.
row "whether OUTPUT is a link cannot be told" "GetFileAttributesW:1:5" \
  "GetFileAttributesW #1 on out.bin" "cannot tell what 'out.bin' is"
row "the file a link leads to cannot be named" \
  "GetFileAttributesW:1:attributes=420 GetFinalPathNameByHandleW:1:5" \
  "GetFinalPathNameByHandleW #1 on out.bin" "cannot tell what 'out.bin' is"
row "a link that leads nowhere" "GetFileAttributesW:1:attributes=420 CreateFileW:2:2" \
  "CreateFileW #2 on out.bin" "cannot tell what 'out.bin' is"
row "no memory for the arguments" "malloc:1:12" "malloc #1" "out of memory"

# A call that takes memory failing from any point on: the run says so and
# ends with status 2, or it had done its work; never the status of a
# refused input, never a new file left behind, OUTPUT old or new and whole.
runs_out() {  # what, the call, the input, its pairs, what the run must say
  local what=$1 call=$2 input=$3 pairs=$4 says=$5 made=0 n status
  for n in $(seq 1 40); do
    printf 'old' > out.bin
    rm -f faults.log
    ORVALINTH_FAULTS="$call:$n+:12" ORVALINTH_FAULT_LOG=faults.log "$prog" "$input" out.bin \
      > shown.txt 2> said.txt
    status=$?
    [ -e faults.log ] && made=$((made + 1))
    if ! { { [ "$status" -eq 2 ] && [ "$(cat out.bin)" = old ] && grep -q -- "$says" said.txt; } ||
           { [ "$status" -eq 0 ] && [ "$(cat out.bin)" = "$pairs" ]; }; } ||
       [ -n "$(ls | grep '\.tmp$')" ]; then
      fail "$what from use $n on: status $status, out.bin $(cat out.bin), $(ls | grep '\.tmp$')"
      cat said.txt
    fi
  done
  [ "$made" -gt 2 ] && ok "$what from each of the first 40 uses on ($made made to fail)" ||
    fail "$what: only $made runs made to fail"
}
runs_out "memory running out" malloc dump.txt 48656c6c6f2c20776f726c64210a '^orvalinth-prepare: '
# A room's growth: the dump's runs of lines and their marks grow on od's
# dump of every other byte twice, which takes some of each.
awk 'BEGIN { for (i = 0; i < 3000; i++) { printf "%c", 65 + i % 7; if (i % 2) printf "%c", 65 + i % 7 } }' > grown.bin
od -Ax -tx1 -w1 grown.bin > grown.txt
runs_out "a room's growth failing" realloc grown.txt "$(xxd -p grown.bin | tr -d '\n')" 'out of memory'

# A link as OUTPUT: the file it leads to is replaced in its own folder, and
# the link stays as it was.
printf 'old' > out.bin
printf 'older' > real.bin
rm -f faults.log
ORVALINTH_FAULTS="GetFileAttributesW:1:attributes=420 GetFinalPathNameByHandleW:1:name=real.bin" \
  ORVALINTH_FAULT_LOG=faults.log "$prog" dump.txt out.bin > shown.txt 2> said.txt
status=$?
if [ "$status" -eq 0 ] && [ "$(cat real.bin)" = 48656c6c6f2c20776f726c64210a ] &&
   [ "$(cat out.bin)" = old ] && [ -z "$(ls | grep '\.tmp$')" ] &&
   tr -d '\r' < faults.log | grep -q '^GetFinalPathNameByHandleW #1 staged on out.bin'; then
  ok "a link as OUTPUT: the file it leads to replaced, the link kept"
else
  fail "a link as OUTPUT: status $status, out.bin $(cat out.bin), real.bin $(cat real.bin)"
  cat said.txt faults.log
fi
rm -f real.bin

# A read-only OUTPUT is kept, as orvalinth keeps one.
printf 'old' > out.bin
chmod 444 out.bin
"$prog" dump.txt out.bin > shown.txt 2> said.txt
status=$?
[ "$status" -eq 2 ] && [ "$(cat out.bin)" = old ] && grep -q 'cannot put the new file' said.txt &&
  [ -z "$(ls | grep '\.tmp$')" ] && ok "a read-only OUTPUT: kept, status 2" ||
  fail "a read-only OUTPUT: status $status, out.bin $(cat out.bin)"
chmod 644 out.bin
exit "$failed"

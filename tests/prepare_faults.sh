#!/usr/bin/env bash
# orvalinth-prepare when the system fails it: each row makes one call fail
# with strace, checks in strace's log that it was made to fail, and that the
# run says so, ends with status 2, leaves OUTPUT as it was and leaves no
# file of its own behind. A sanitized build's leak check cannot run under a
# tracer, and is left out there. Run as `prepare_faults.sh PREPARE [EMULATOR WORDS...]`.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/docs_lib.sh"
. "$here/program_lib.sh"
strace_or_skip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$(program_behind "$work" "$@")
cd "$work" || exit 1
printf 'Hello, world!\n' | xxd > dump.txt

# The place of the nth `call` that touches the file opened as *.tmp, among
# all the calls of that name, from a run that fails nothing.
nth_on_temporary() {  # call
  strace -f -qq -o dry.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace="openat,$1" "$prog" dump.txt "$work/out.bin" 2>/dev/null
  rm -f out.bin
  awk -v call="$1" '
    $2 ~ "^openat\\(" && /\.tmp"/ { fd = $NF; next }
    $2 ~ "^" call "\\(" { n++; if (fd != "" && index($2, call "(" fd) == 1) { print n; exit } }' dry.txt
}

row() {  # what, what it must say, then the strace words that make the call fail
  local what=$1 says=$2
  shift 2
  printf 'old' > out.bin
  # OUTPUT by its whole name: strace's -P knows a name by the one it resolves to.
  strace -f -qq -o log.txt -E ASAN_OPTIONS=detect_leaks=0 "$@" "$prog" dump.txt "$work/out.bin" > shown.txt 2> said.txt
  local status=$?
  if grep -q '(INJECTED)' log.txt && [ "$status" -eq 2 ] && [ "$(cat out.bin)" = old ] &&
     grep -q -- "$says" said.txt && [ -z "$(ls | grep '\.tmp$')" ]; then
    ok "$what"
  else
    fail "$what: status $status, out.bin $(cat out.bin), injected $(grep -c '(INJECTED)' log.txt)"
    cat said.txt
    ls
  fi
}

n=$(nth_on_temporary write)
row "the new file's write fails" "cannot write '$work/out.bin'" -e trace=write -e inject=write:error=ENOSPC:when="$n"
n=$(nth_on_temporary close)
row "the new file's close fails" "cannot write '$work/out.bin'" -e trace=close -e inject=close:error=EIO:when="$n"
# The run renames once, and -P does not follow a rename's second name.
row "the new file cannot take OUTPUT's place" "cannot put the new file" \
  -e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:error=EXDEV:when=1
n=$(strace -f -qq -o dry.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace=openat "$prog" dump.txt "$work/out.bin" 2>/dev/null; rm -f out.bin
    grep -n 'openat(' dry.txt | grep '\.tmp"' | head -n 1 | cut -d: -f1)
row "the new file cannot be made" "cannot create a file beside" -e trace=openat -e inject=openat:error=EACCES:when="$n"
row "the input cannot be read" "cannot read 'dump.txt'" -P dump.txt -e trace=read -e inject=read:error=EIO:when=1
row "OUTPUT cannot be told from INPUT" "cannot be told apart" \
  -P "$work/out.bin" -e trace=%stat,%fstat -e inject=%stat,%fstat:error=EIO:when=1

# Text that cannot reach its reader: help into a full device, a report
# into one after OUTPUT was written.
"$prog" --help > /dev/full 2> said.txt
[ $? -eq 2 ] && ok "help into a full device: status 2" || fail "help into a full device"
"$prog" dump.txt out.bin 2> /dev/full
[ $? -eq 2 ] && xxd -r -p out.bin | grep -q Hello && ok "a report lost: status 2, OUTPUT written" ||
  fail "a report lost"
exit "$failed"

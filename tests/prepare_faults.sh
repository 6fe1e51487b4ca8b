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

# The place of the nth `call` that touches the new file (opened unnamed, or
# as *.tmp where it cannot be), among all the calls of that name, from a
# run that fails nothing; `when` says which of its calls on it (1 the first).
nth_on_temporary() {  # call [which]
  strace -f -qq -o dry.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace="openat,$1" "$prog" dump.txt "$work/out.bin" 2>/dev/null
  rm -f out.bin
  awk -v call="$1" -v which="${2:-1}" '
    $2 ~ "^openat\\(" && (/O_TMPFILE/ || /\.tmp"/) { fd = $NF; next }
    $2 ~ "^" call "\\(" { n++; if (fd != "" && index($2, call "(" fd) == 1 && ++seen == which) { print n; exit } }' dry.txt
}
# The place of the nth call of these names, counted as strace counts them.
nth_named() {  # calls, what the call must hold
  strace -f -qq -o dry.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace="$1" "$prog" dump.txt "$work/out.bin" 2>/dev/null
  rm -f out.bin
  grep -v '^[0-9]* *+++\|---' dry.txt | grep -n -- "$2" | head -n 1 | cut -d: -f1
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

# A row whose fault the program goes around: OUTPUT still written, nothing
# of its own left behind.
around() {  # what, then the strace words that make the call fail
  local what=$1
  shift
  printf 'old' > out.bin
  strace -f -qq -o log.txt -E ASAN_OPTIONS=detect_leaks=0 "$@" "$prog" dump.txt "$work/out.bin" > shown.txt 2> said.txt
  local status=$?
  if grep -q '(INJECTED)' log.txt && [ "$status" -eq 0 ] && xxd -r -p out.bin | grep -q Hello &&
     [ -z "$(ls | grep '\.tmp$')" ]; then
    ok "$what"
  else
    fail "$what: status $status, out.bin $(cat out.bin), injected $(grep -c '(INJECTED)' log.txt)"
    cat said.txt
    ls
  fi
}

unnamed=$(nth_named openat O_TMPFILE)
if [ -z "$unnamed" ]; then
  echo "skip the unnamed new file: this system makes none here"
else
  n=$(nth_on_temporary write)
  row "the new file's write fails" "cannot write '$work/out.bin'" -e trace=write -e inject=write:error=ENOSPC:when="$n"
  n=$(nth_on_temporary close)
  row "the new file's close fails" "cannot write '$work/out.bin'" -e trace=close -e inject=close:error=EIO:when="$n"
  # Linked by its descriptor, then through /proc: both refused.
  row "the new file cannot be linked into the folder" "cannot put the new file" \
    -e trace=linkat -e inject=linkat:error=EACCES
  # Its first link, to OUTPUT's own name, finds OUTPUT there.
  around "linking by the descriptor is refused: through /proc instead" \
    -e trace=linkat -e inject=linkat:error=ENOENT:when=2
  row "the new file cannot take OUTPUT's place" "cannot put the new file" \
    -e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:error=EXDEV:when=1
  around "no unnamed files on this file system: a named one" \
    -e trace=openat -e inject=openat:error=EOPNOTSUPP:when="$unnamed"
  n=$((unnamed + 1))
  row "neither an unnamed nor a named new file can be made" "cannot create a file beside" \
    -e trace=openat -e inject=openat:error=EACCES:when="$unnamed..$n"
fi
# Where no unnamed file can be had, the named one, through each failure.
no_unnamed=()
[ -n "$unnamed" ] && no_unnamed=(-e inject=openat:error=EOPNOTSUPP:when="$unnamed")
named=$(strace -f -qq -o dry.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace=openat "${no_unnamed[@]}" "$prog" dump.txt "$work/out.bin" 2>/dev/null; rm -f out.bin
        grep -v '^[0-9]* *+++\|---' dry.txt | grep -n 'openat(' | grep '\.tmp"' | head -n 1 | cut -d: -f1)
row "the named new file's rename fails" "cannot put the new file" -e trace=openat,rename,renameat,renameat2 \
  "${no_unnamed[@]}" -e inject=rename,renameat,renameat2:error=EXDEV:when=1
row "the named new file's write fails" "cannot write '$work/out.bin'" -e trace=openat,write \
  "${no_unnamed[@]}" -e inject=write:error=ENOSPC:when=1
# With an unnamed file first, the row above for both has it.
[ -z "$unnamed" ] && row "the named new file cannot be made" "cannot create a file beside" \
  -e trace=openat -e inject=openat:error=EACCES:when="$named"
row "the input cannot be read" "cannot read 'dump.txt'" -P dump.txt -e trace=read -e inject=read:error=EIO:when=1
row "OUTPUT cannot be told from INPUT" "cannot be told apart" \
  -P "$work/out.bin" -e trace=%stat,%fstat -e inject=%stat,%fstat:error=EIO:when=1
# Then whether OUTPUT is a link: its lstat.
row "what OUTPUT is cannot be told" "cannot tell what '$work/out.bin' is" \
  -P "$work/out.bin" -e trace=%stat,%fstat -e inject=%stat,%fstat:error=EIO:when=2

# Output larger than the stream's buffer is written before the flush: the
# first write, the new file's, fails there.
head -c 8192 /dev/zero | tr '\0' 'A' | xxd > big.txt
printf 'old' > out.bin
strace -f -qq -o log.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace=write -e inject=write:error=ENOSPC:when=1 \
  "$prog" big.txt "$work/out.bin" > shown.txt 2> said.txt
status=$?
if grep -q '(INJECTED)' log.txt && [ "$status" -eq 2 ] && [ "$(cat out.bin)" = old ] &&
   grep -q "cannot write '$work/out.bin'" said.txt && ! grep -q bytes said.txt && [ -z "$(ls | grep '\.tmp$')" ]; then
  ok "a write of the new file fails before its flush: said, status 2, OUTPUT old"
else
  fail "a write before the flush fails: status $status, out.bin $(head -c 20 out.bin)"
  cat said.txt
fi

# --split: a later piece that cannot be put in place takes the earlier
# ones and the folder with it.
head -c 2500 /dev/zero | xxd > long.txt
rm -rf pieces
strace -f -qq -o dry.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace=linkat,rename,renameat,renameat2 \
  "$prog" --split long.txt pieces > /dev/null 2>&1
third=$(grep -v '^[0-9]* *+++\|---' dry.txt | grep -n 'part0002' | head -n 1 | cut -d: -f1)
rm -rf pieces
strace -f -qq -o log.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace=linkat,rename,renameat,renameat2 \
  -e inject=linkat,rename,renameat,renameat2:error=EACCES:when="${third:-1}+" \
  "$prog" --split long.txt pieces > shown.txt 2> said.txt
status=$?
if [ -n "$third" ] && grep -q 'part0002.*(INJECTED)' log.txt && [ "$status" -eq 2 ] && [ ! -e pieces ] &&
   grep -q 'cannot put the new file' said.txt; then
  ok "--split: the third piece fails: the first two and the folder are removed, status 2"
else
  fail "--split with its third piece failing: status $status, $(ls pieces 2>&1 | tr '\n' ' ')"
  cat said.txt
fi

# Standard output as OUTPUT: its close is its last write, and must be seen
# before anything is said of it.
strace -f -qq -o log.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace=close -e inject=close:error=EIO:when=1 \
  -P /proc/self/fd/1 "$prog" dump.txt - > piped.hex 2> said.txt
status=$?
if grep -q '(INJECTED)' log.txt && [ "$status" -eq 2 ] && grep -q 'cannot write to standard output' said.txt &&
   ! grep -q 'bytes' said.txt; then
  ok "standard output's close fails: said, status 2, no report"
else
  fail "standard output's close fails: status $status, injected $(grep -c '(INJECTED)' log.txt)"
  cat said.txt
fi

# A standard descriptor that cannot be checked (fcntl64 on 32-bit Linux;
# under an emulator, after the emulator's own): nothing can be trusted to
# say so, and nothing is written.
n=$(nth_named fcntl,fcntl64 'fcntl[0-9]*(0, F_GETFD')
printf 'old' > out.bin
strace -f -qq -o log.txt -E ASAN_OPTIONS=detect_leaks=0 -e trace=fcntl,fcntl64 \
  -e inject=fcntl,fcntl64:error=EIO:when="${n:-1}" \
  "$prog" dump.txt "$work/out.bin" > shown.txt 2> said.txt
status=$?
grep -q '(INJECTED)' log.txt && [ "$status" -eq 2 ] && [ "$(cat out.bin)" = old ] &&
  ok "standard input's check fails: status 2, OUTPUT old" ||
  fail "standard input's check fails: status $status, out.bin $(cat out.bin)"
# Help whose close fails never reached its reader whole.
strace -f -qq -o log.txt -E ASAN_OPTIONS=detect_leaks=0 -P "$work/help.txt" -e trace=close \
  -e inject=close:error=EIO:when=1 "$prog" --help > "$work/help.txt" 2> said.txt
status=$?
grep -q '(INJECTED)' log.txt && [ "$status" -eq 2 ] && ok "help whose close fails: status 2" ||
  fail "help whose close fails: status $status, injected $(grep -c '(INJECTED)' log.txt)"

# Text that cannot reach its reader: help into a full device; a report
# lost after OUTPUT was written, which then has status 3.
"$prog" --help > /dev/full 2> said.txt
[ $? -eq 2 ] && ok "help into a full device: status 2" || fail "help into a full device"
for lost in '2>/dev/full' '2>&-'; do
  rm -f out.bin
  eval '"$prog" dump.txt out.bin' "$lost"
  status=$?
  [ "$status" -eq 3 ] && xxd -r -p out.bin | grep -q Hello && ok "a report lost ($lost): status 3, OUTPUT written" ||
    fail "a report lost ($lost): status $status"
done
exit "$failed"

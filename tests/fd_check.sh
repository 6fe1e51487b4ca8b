#!/usr/bin/env bash
# Every path out of a run closes what it opened: each case runs under
# valgrind, which must report no memory error and no descriptor left open by
# the program (descriptors inherited from the caller do not count). Run as
# `fd_check.sh PROGRAM [EMULATOR WORDS...]`.
set -u
command -v valgrind >/dev/null || { echo "no valgrind: skipped"; exit 77; }
if (($# > 1)); then
  echo "valgrind runs programs for this machine's CPU only, not one that needs $2: skipped"
  exit 77
fi
prog=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failed=0
check() {  # name, then the arguments
  local name=$1
  shift
  printf '0A1b' > in.txt
  rm -rf out.bin sub && mkdir sub
  valgrind --track-fds=yes --leak-check=full --error-exitcode=99 --log-file=vg.log \
    "$prog" "$@" >console.txt 2>&1
  local status=$?
  local leaked
  leaked=$(awk '/Open file descriptor [0-9]+:/ { fd = $0; getline; if ($0 !~ /inherited from parent/) print fd }' vg.log)
  if [ ! -s vg.log ] || [ "$status" -eq 99 ] || [ -n "$leaked" ] || grep -q 'ERROR SUMMARY: [1-9]' vg.log; then
    echo "FAIL $name"
    cat vg.log
    failed=1
  else
    echo "ok   $name"
  fi
}

check "conversion" in.txt out.bin
check "missing input" missing.txt out.bin
check "uncreatable output" in.txt nodir/out.bin
check "same file" in.txt ./in.txt
check "folder as input" sub out.bin
check "full device" in.txt /dev/full
check "read error" /proc/self/mem out.bin
check "usage" in.txt
exit "$failed"

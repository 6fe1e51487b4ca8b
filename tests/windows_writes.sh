#!/usr/bin/env bash
# Redirected to a file, the console text of a full run goes out in a few
# large writes, not one a display: wine's writes to the file are counted with
# strace from outside. Run as `windows_writes.sh EXE EMULATOR WORDS...`.
set -u
exe=$(realpath "$1")
shift
command -v strace >/dev/null || { echo "no strace: skipped"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# 2048 digits: 1024 displays, about 15 KB of console text.
head -c 1024 /dev/zero | od -An -v -tx1 | tr -d ' \n' > big.hex
strace -f -qq -o trace.txt -e trace=write -e signal=none -P "$work/console.txt" "$@" "$exe" \
  big.hex out.bin > console.txt
status=$?
writes=$(grep -c ' write(' trace.txt)
bytes=$(stat -c %s console.txt)
if [ "$status" -eq 0 ] && [ "$bytes" -gt 15000 ] && [ "$writes" -ge 1 ] && [ "$writes" -le 16 ]; then
  echo "ok   $bytes bytes of console text in $writes writes"
else
  echo "FAIL status $status, $bytes bytes of console text in $writes writes (at most 16 wanted)"
  exit 1
fi

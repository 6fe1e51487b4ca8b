#!/usr/bin/env bash
# Inputs that never end or are huge stop after 1024 bytes and are read no
# further than one buffer past what is converted. Run as
# `read_bound.sh PROGRAM [EMULATOR WORDS...]`: an emulator's own reads of the
# input are the program's, since it makes them for the program.
set -u
. "$(dirname "$(realpath "$0")")/program_lib.sh"
strace_or_skip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$(program_behind "$work" "$@")
cd "$work" || exit 1

head -c 2048 /dev/zero | tr '\0' 'a' > huge.hex
truncate -s 1G huge.hex

failed=0
check() {  # name, input, expected output bytes
  strace -o trace.txt -e trace=openat,read "$prog" "$2" out.bin >console.txt
  # Bytes returned by reads of the input's descriptor once it is open.
  local read_bytes
  read_bytes=$(awk -v open="openat(AT_FDCWD, \"$2\"" '
    index($0, open) == 1 { fd = "read(" $NF ","; next }
    fd != "" && index($0, fd) == 1 { n += $NF }
    END { print (fd == "" ? "none" : n + 0) }' trace.txt)
  local size
  size=$(stat -c %s out.bin)
  if [ "$read_bytes" = none ] || [ "$size" -ne 1024 ] || ! cmp -s out.bin "$3" || [ "$read_bytes" -gt 8192 ]; then
    echo "FAIL $1: $size bytes out, $read_bytes bytes read"
    failed=1
  else
    echo "ok   $1: $size bytes out, $read_bytes bytes read"
  fi
}

head -c 1024 /dev/zero > zeros.bin
head -c 1024 /dev/zero | tr '\0' '\252' > aa.bin
check "endless /dev/zero" /dev/zero zeros.bin
check "1 GiB sparse file" huge.hex aa.bin
exit "$failed"

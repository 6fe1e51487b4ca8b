#!/usr/bin/env bash
# orvalinth-prepare at each of its limits and one past it: the input's
# size, the bytes * lines stand for, a firmware image's span, the number of
# named values. At the limit the bytes are read whole; past it the input is
# refused by its message, status 1 (2 for the input's size, which stops the
# read), and OUTPUT is left as it was. The rows make files of up to 256 MiB,
# so they run natively only. Run as `prepare_limits.sh PREPARE [EMULATOR...]`.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/docs_lib.sh"
. "$here/program_lib.sh"
if (($# > 1)); then
  echo "under an emulator the rows of 256 MiB take too long: skipped"
  exit 77
fi
prog=$(realpath "$1")
# The limits as the program holds them, and as the manual states them: the
# rows below are written for these.
limits=$here/../src/prepare/limits.hpp
manual=$here/../man/orvalinth-prepare.1.in
grep -q '^const size_t MAX_INPUT = 256u << 20;' "$limits" &&
  grep -q '^const unsigned long long MAX_FILLED = 64ull << 20;' "$limits" &&
  grep -q '^const unsigned long long MAX_IMAGE = 64ull << 20;' "$limits" &&
  grep -q '^const size_t MAX_VALUES = 64;' "$limits" &&
  ok "the limits are the ones these rows are written for" ||
  fail "limits.hpp holds other limits than these rows are written for"
manual_text=$(sed -n '/^\.SH LIMITS/,/^\.SH EXIT/p' "$manual" | tr '\n' ' ')
for said in 'at most 256 MiB' 'at most 64 MiB in all' 'most 64 MiB from its lowest address' 'at most 64 named values'; do
  [[ $manual_text == *"$said"* ]] || fail "the manual's LIMITS does not say: $said"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
MIB=1048576

# A row: the input, its expected status, and what must hold after.
run() {  # what, expected status, then the options
  local what=$1 status=$2
  shift 2
  printf 'old' > out.bin
  "$prog" --binary "$@" in.txt out.bin > shown.txt 2> said.txt
  got=$?
  if [ "$got" -ne "$status" ] || ! said_only_its_own; then
    fail "$what: status $got, not $status: $(head -n 3 said.txt | tr '\n' ' ')"
    return 1
  fi
}
refused() {  # what, expected status, message
  run "$1" "$2" && grep -qF -- "$3" said.txt && [ "$(cat out.bin)" = old ] &&
    ok "$1: refused" || fail "$1: not refused as it should be"
}
read_as() {  # what, the size of the bytes, the last byte in hex, then the options
  run "$1" 0 "${@:4}" && [ "$(stat -c %s out.bin)" = "$2" ] &&
    [ "$(tail -c 1 out.bin | od -An -tx1 | tr -d ' ')" = "$3" ] &&
    ok "$1: read whole" || fail "$1: not read whole"
}

# The input: 256 MiB of bare hex, the limit, and a byte more.
head -c $((256 * MIB)) /dev/zero | tr '\0' 'a' > in.txt
read_as "an input of 256 MiB" $((128 * MIB)) aa
printf 'a' >> in.txt
refused "an input of 256 MiB and a byte" 2 "is larger than 256 MiB"

# The * fill, in hexdump -C's layout: a line, a * and an end address that
# leave 64 MiB to fill, and one that leaves a line more.
star() {  # the end address
  printf '00000000  48 65 6c 6c 6f 2c 20 77  6f 72 6c 64 21 0a 00 01  |Hello, world!...|\n*\n%08x\n' \
    "$1" > in.txt
}
star $((64 * MIB + 16))
read_as "a * standing for 64 MiB" $((64 * MIB + 16)) 01
star $((64 * MIB + 32))
refused "a * standing for 64 MiB and a line" 1 "would stand for more than 64 MiB"

# A firmware image from address 0 to the end of its last byte: 64 MiB,
# then one byte more; and the same with its last record first, laid out the
# other way, once sorted.
high() {  # the upper 16 bits of the address, then the last data record
  printf ':02000004%04X%02X\n%s\n' "$1" $(((0x100 - (2 + 4 + ($1 >> 8) + ($1 & 0xFF))) & 0xFF)) "$2"
}
image() { { printf ':0100000048B7\n'; high "$@"; printf ':00000001FF\n'; } > in.txt; }
late() { { high "$@"; printf ':020000040000FA\n:0100000048B7\n:00000001FF\n'; } > in.txt; }
image $((0x03FF)) ':01FFFF006F92'
read_as "an image spanning 64 MiB" $((64 * MIB)) 6f
image $((0x0400)) ':010000006F90'
refused "an image spanning 64 MiB and a byte" 1 "would span more than 64 MiB"
late $((0x03FF)) ':01FFFF006F92'
read_as "an image spanning 64 MiB, its records out of order" $((64 * MIB)) 6f
late $((0x0400)) ':010000006F90'
refused "an image spanning 64 MiB and a byte, its records out of order" 1 "would span more than 64 MiB"

# Named values: 64 keys, then 65.
for i in $(seq 1 64); do printf 'k%d = %02x\n' "$i" "$i"; done > in.txt
read_as "64 values" 1 40 --name=k64
printf 'k65 = 41\n' >> in.txt
refused "65 values" 1 "more than 64 values"
exit "$failed"

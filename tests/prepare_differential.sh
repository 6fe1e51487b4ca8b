#!/usr/bin/env bash
# orvalinth-prepare against the real tools: random bytes, dumped by xxd, od,
# hexdump, objcopy, basenc and Python with random options, each prepared and
# compared with the bytes it stands for. A dump the manual says is refused
# (words, a dump that starts past 0 without --partial) must be refused; any
# other must give its bytes exactly. The seed fixes the dumps, so a failure
# repeats. Usage:
#   prepare_differential.sh [-n COUNT] [-s SEED] PREPARE [EMULATOR WORDS...]
# CI runs a few hundred; a longer run is the same command with a larger -n.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/docs_lib.sh"
. "$here/program_lib.sh"
count=300
seed=1
while getopts 'n:s:' option; do
  case $option in
    n) count=$OPTARG ;;
    s) seed=$OPTARG ;;
    *) echo "usage: prepare_differential.sh [-n COUNT] [-s SEED] PREPARE [EMULATOR WORDS...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
tools=(xxd od hexdump objcopy basenc)
packages=(xxd coreutils bsdextrautils binutils coreutils)
for i in "${!tools[@]}"; do
  command -v "${tools[$i]}" >/dev/null || { echo "no ${tools[$i]} (Debian's ${packages[$i]}): skipped"; exit 77; }
done
python=0
command -v python3 >/dev/null && python=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$(program_behind "$work" "$@")
cd "$work" || exit 1

# RANDOM only in this shell: a subshell, as $(...) makes, draws from a seed
# of its own.
RANDOM=$seed
flag() { if ((RANDOM % 2)); then flagged=$1; else flagged=""; fi; }  # the word or nothing

# Bytes of a random length, 1 to 200: runs of random bytes, of zeros (which
# dumps without -v fold into * lines) and of text.
make_bytes() {
  local length=$((1 + RANDOM % 200)) escaped="" run k e
  while ((length > 0)); do
    run=$((1 + RANDOM % 48))
    ((run > length)) && run=$length
    case $((RANDOM % 3)) in
      0) for ((k = 0; k < run; ++k)); do printf -v e '\\%03o' $((RANDOM % 256)); escaped+=$e; done ;;
      1) for ((k = 0; k < run; ++k)); do escaped+='\000'; done ;;
      2) for ((k = 0; k < run; ++k)); do printf -v e '\\%03o' $((32 + RANDOM % 95)); escaped+=$e; done ;;
    esac
    length=$((length - run))
  done
  printf "$escaped" > bytes.bin
}

# One dump of bytes.bin into dump.txt: sets `command`, the options for the
# program, and `expect`: "bytes" with the file it must give in want.bin, or
# "refused". `may_refuse` is what a refusal of it may rightly say: groups of
# several bytes whose text column is all dots cannot show their order, and
# "000000" is also od's dump of nothing.
make_dump() {
  local size c g start
  size=$(stat -c %s bytes.bin)
  options=()
  expect=bytes
  may_refuse='a dump of no bytes'
  cp bytes.bin want.bin
  case $((RANDOM % 15)) in
    0 | 1 | 2)
      c=$((1 + RANDOM % 32))
      g=$((RANDOM % 6))
      case $g in 3) g=$c ;; 4) g=8 ;; 5) g=0 ;; esac
      flag ' -u'
      command="xxd -c $c -g $g$flagged bytes.bin"
      ((g != 1)) && may_refuse='does not tell their byte order' ;;
    3)
      start=$((RANDOM % size))
      command="xxd -s $start bytes.bin"
      may_refuse='does not tell their byte order'
      tail -c +$((start + 1)) bytes.bin > want.bin
      if ((start > 0)) && ((RANDOM % 2)); then
        expect=refused
      else
        options=(--partial)
      fi ;;
    4)
      command="xxd -o $((1 + RANDOM % 4096)) bytes.bin"
      may_refuse='does not tell their byte order'
      options=(--partial) ;;
    5) command="xxd -p -c $((1 + RANDOM % 40)) bytes.bin" ;;
    6) command="xxd -i bytes.bin" ;;
    7)
      # Words: refused, but where either order gives the same bytes (zeros,
      # a single byte), read.
      command="xxd -e bytes.bin"
      may_refuse='as xxd -e writes them|does not tell their byte order' ;;
    8)
      local bases=(x o d)
      flag ' -v'
      command="od -A ${bases[RANDOM % 3]} -t x1 -w$((1 + RANDOM % 24))$flagged bytes.bin"
      # Without -v, a * line's addresses may fit two bases.
      may_refuse='read in two bases give two sets of bytes'
      # Without addresses a * line cannot be undone: od -An is dumped with -v.
      ((RANDOM % 4 == 0)) && command="od -A n -t x1 -v -w$((1 + RANDOM % 24)) bytes.bin" ;;
    9)
      if ((RANDOM % 2)); then
        flag ' -v'
        command="od -A x -t x1z$flagged bytes.bin"
        may_refuse='read in two bases give two sets of bytes'
      else
        command="od -A n -t x1z -v bytes.bin"
      fi ;;
    10)
      command="od -A x -t x$((2 << RANDOM % 3)) bytes.bin"
      expect=refused ;;
    11)
      if ((RANDOM % 2)); then
        flag ' -v'
        command="hexdump -C$flagged bytes.bin"
      else
        start=$((RANDOM % size))
        command="hexdump -C -s $start bytes.bin"
        tail -c +$((start + 1)) bytes.bin > want.bin
        options=(--partial)
      fi ;;
    12)
      if ((RANDOM % 2)); then
        flag ' --srec-forceS3'
        command="objcopy -I binary -O srec --srec-len $((1 + RANDOM % 64))$flagged --change-addresses $((RANDOM % 65536)) bytes.bin dump.txt"
      else
        command="objcopy -I binary -O ihex --change-addresses $((RANDOM * 32 + RANDOM % 32)) bytes.bin dump.txt"
      fi ;;
    13) command="basenc --base16 -w $((RANDOM % 90)) bytes.bin" ;;
    14)
      # Runs of 2, 4 or 8 bytes with none shorter may be words: refused,
      # unless --file-order says they are bytes.
      local separator group
      local separators=(' ' ':' '-')
      separator=${separators[RANDOM % 3]}
      group=$((1 + RANDOM % 8))
      command="python3 -c \"import sys; sys.stdout.write(open('bytes.bin', 'rb').read().hex('$separator', $group))\""
      if ((size % group == 0 && size > group)) && [[ $group =~ ^[248]$ ]]; then
        if ((RANDOM % 2)); then options=(--file-order); else expect=refused; fi
      fi
      ((python)) || command="" ;;
  esac
}

wrong=0 refused=0 read=0 skipped=0
for ((n = 1; n <= count; ++n)); do
  make_bytes
  make_dump
  if [ -z "$command" ]; then
    skipped=$((skipped + 1))
    continue
  fi
  rm -f dump.txt out.bin
  case $command in
    objcopy*) bash -c "$command" 2>/dev/null ;;
    *) bash -c "$command" > dump.txt 2>/dev/null ;;
  esac || { fail "dump $n: the dump could not be made: $command"; continue; }
  "$prog" --binary "${options[@]}" dump.txt out.bin > /dev/null 2> said.txt
  status=$?
  bytes=$(od -An -tx1 -v bytes.bin | tr -d ' \n')
  if [ "$expect" = refused ]; then
    if [ "$status" != 1 ] || [ -e out.bin ]; then
      fail "dump $n: status $status where the manual says it is refused: $command ${options[*]} (bytes $bytes)"
      wrong=$((wrong + 1))
    else
      refused=$((refused + 1))
    fi
  elif [ "$status" = 0 ] && cmp -s out.bin want.bin; then
    read=$((read + 1))
  elif [ "$status" = 0 ]; then
    fail "dump $n: other bytes, status 0: $command ${options[*]} (bytes $bytes)"
    wrong=$((wrong + 1))
  elif [ "$status" = 1 ] && grep -qE "$may_refuse" said.txt; then
    refused=$((refused + 1))
  else
    fail "dump $n: status $status, refused where the manual says it is read: $command ${options[*]} (bytes $bytes): $(head -n 3 said.txt | tr '\n' ' ')"
  fi
done
echo "$count dumps, seed $seed: $read read exactly, $refused refused as the manual says, $wrong wrong, $skipped not made (no python3)"
exit "$failed"

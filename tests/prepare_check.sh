#!/usr/bin/env bash
# orvalinth-prepare end to end: one table of real dumps, each made by the
# real tool where Debian has it (xxd, hexdump, od, objcopy, tcpdump, gdb,
# basenc, sha256sum, wine's regedit) and otherwise by the documented layout
# (Format-Hex, certutil, Wireshark, Get-FileHash), each prepared to exactly
# the bytes it stands for; damaged inputs, each refused by its line number
# with OUTPUT untouched; and the conventions of the command line. Run as
# `prepare_check.sh PREPARE [EMULATOR WORDS...]`.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/docs_lib.sh"
. "$here/program_lib.sh"
need_tools xxd od hexdump objcopy sha256sum basenc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$(program_behind "$work" "$@")
cd "$work" || exit 1

# The bytes every dump stands for: every value, a run of zeros that dumps
# without -v fold into a * line, text, and noise.
{ head -c 256 "$here/fuzz_corpus/every_byte"; head -c 96 /dev/zero
  printf 'Hello, world!\n'; head -c 34 /dev/urandom; } > bytes.bin

# Runs the program on dump.txt into clean.hex; its status, and what it said.
prepare() {  # then options
  rm -f clean.hex said.txt
  "$prog" "$@" dump.txt clean.hex > shown.txt 2> said.txt
}

# A row: the dump is made by the command, and must give `expected`.
row() {  # what, the bytes file it stands for, then the command that writes dump.txt
  local what=$1 expected=$2
  shift 2
  if ! "$@" > dump.txt 2>/dev/null; then
    fail "$what: the dump could not be made"
    return
  fi
  prepare
  local status=$?
  if [ "$status" -eq 0 ] && xxd -r -p clean.hex | cmp -s - "$expected" &&
     ! grep -q '[^0-9a-f]' clean.hex && said_only_its_own; then
    ok "$what"
  else
    fail "$what: status $status"
    head -n 5 said.txt
  fi
}

# A tcpdump capture of one ICMP packet, made byte by byte: a pcap header,
# a record header, then the frame.
frame=ffffffffffff0200000000010800$(
  printf '450000360001000040017cc47f0000017f000001'
  printf '0800a3d800010001'; xxd -p -l 26 bytes.bin | tr -d '\n')
printf '%s' "$frame" | xxd -r -p > frame.bin
tail -c +15 frame.bin > ip.bin
{ printf 'd4c3b2a1020004000000000000000000ffff000001000000'
  printf '00f1536500000000%02x000000%02x000000' "$(stat -c %s frame.bin)" "$(stat -c %s frame.bin)"; } |
  xxd -r -p > head.bin
cat head.bin frame.bin > one.pcap

# gdb's x/xb on a program's array of the bytes.
gdb_dump() {
  { echo 'unsigned char dumped[] = {'; xxd -i < bytes.bin; echo '}; int main(void) { return dumped[0]; }'; } > g.c
  cc -g -O0 -o g g.c 2>/dev/null && gdb -batch -ex "x/$(stat -c %s bytes.bin)xb dumped" ./g 2>/dev/null
}

# Wireshark's "Copy as Hex Dump": a 4-digit offset, three spaces, the bytes
# with one more space after the eighth, three spaces, the text.
wireshark_dump() {
  decimal_of() { od -An -v -tu1 "$1" | tr -s ' ' '\n' | sed '/^$/d'; }
  decimal_of bytes.bin | awk '
    function flush() { if (n) printf "%04x   %-48s  %s\n", at, hex, text; at += n; n = 0; hex = ""; text = "" }
    { hex = hex (n == 8 ? "  " : n ? " " : "") sprintf("%02x", $1)
      text = text ($1 >= 32 && $1 < 127 ? sprintf("%c", $1) : ".")
      if (++n == 16) flush() }
    END { flush() }'
}

# Get-FileHash as its table shows it, with CR LF line ends.
get_filehash() {
  printf '\r\nAlgorithm       Hash                                                                   Path\r\n'
  printf -- '---------       ----                                                                   ----\r\n'
  printf 'SHA256          %s       C:\\orvalinth\\bytes.bin\r\n\r\n\r\n' "$(sha256sum bytes.bin | cut -c 1-64 | tr a-f A-F)"
}
# certutil -hashfile.
certutil_hashfile() {
  printf 'SHA256 hash of C:\\orvalinth\\bytes.bin:\r\n%s\r\nCertUtil: -hashfile command completed successfully.\r\n' \
    "$(sha256sum bytes.bin | cut -c 1-64)"
}
sha256sum bytes.bin | cut -c 1-64 | xxd -r -p > digest.bin
md5sum bytes.bin | cut -c 1-32 | xxd -r -p > md5.bin

# A hex editor's export of its view (as HxD writes one): a heading of
# column numbers, then the offset, the bytes and the text, CR LF.
hex_editor_dump() {
  printf 'Offset(h) 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n\r\n'
  od -An -v -tu1 bytes.bin | tr -s ' ' '\n' | sed '/^$/d' | awk '
    function flush() { if (n) printf "%08X  %-47s  %s\r\n", at, hex, text; at += n; n = 0; hex = ""; text = "" }
    { hex = hex (n ? " " : "") sprintf("%02X", $1)
      text = text ($1 >= 32 && $1 < 127 ? sprintf("%c", $1) : ".")
      if (++n == 16) flush() }
    END { flush() }'
}

# wine's regedit: a REG_BINARY value among others, exported as UTF-16.
regedit_dump() {
  command -v wine >/dev/null || return 1
  export WINEPREFIX=$work/wine WINEDEBUG=-all
  local key='HKCU\Software\orvalinth-tests'
  timeout 300 wine reg add "$key" /v Blob /t REG_BINARY /d "$(xxd -p bytes.bin | tr -d '\n')" /f &&
    timeout 60 wine reg add "$key" /v Name /t REG_SZ /d orvalinth /f &&
    timeout 60 wine regedit /e 'Z:'"${work//\//\\}"'\export.reg' "${key/HKCU/HKEY_CURRENT_USER}" &&
    cat export.reg
} >/dev/null 2>&1

# The kinds Microsoft documents, made by their layout (docs_lib.sh), into
# layout.txt standing for layout.bin.
layout() {  # what make_dump names
  make_dump "$here/fuzz_corpus/every_byte" "$1" && mv original.bin layout.bin &&
    mv dump.txt layout.txt
}

row "xxd" bytes.bin xxd bytes.bin
for c in 8 13 32; do
  for g in 1 2 4 8; do row "xxd -c $c -g $g" bytes.bin xxd -c "$c" -g "$g" bytes.bin; done
done
row "xxd -a (zeros folded into *)" bytes.bin xxd -a bytes.bin
row "xxd -u" bytes.bin xxd -u bytes.bin
row "xxd -p" bytes.bin xxd -p bytes.bin
row "xxd -i, the list alone" bytes.bin bash -c 'xxd -i < bytes.bin'
row "xxd -i, a whole C array" bytes.bin xxd -i bytes.bin
row "hexdump -C" bytes.bin hexdump -C bytes.bin
row "hexdump -C -v" bytes.bin hexdump -C -v bytes.bin
for a in x d o; do row "od -tx1 -A$a" bytes.bin od -tx1 -A"$a" bytes.bin; done
row "od -An -tx1 -v" bytes.bin od -An -tx1 -v bytes.bin
# Long lines, which must be read in the time their length takes.
head -c 8192 /dev/urandom > wide.bin
for w in 7 100 8192; do row "od -Ax -tx1 -v -w$w" wide.bin od -Ax -tx1 -v -w"$w" wide.bin; done
row "xxd -c 256" wide.bin xxd -c 256 wide.bin
row "od -tx1 -v" bytes.bin od -tx1 -v bytes.bin
row "od -tx1z -Ax" bytes.bin od -tx1z -Ax bytes.bin
row "basenc --base16" bytes.bin basenc --base16 bytes.bin
# objcopy writes its output by name, into the work folder; never through
# /dev/stdout, which a tool that replaces its output would replace.
records() {  # ihex or srec
  objcopy -I binary -O "$1" bytes.bin records.txt && cat records.txt
}
row "objcopy -O ihex" bytes.bin records ihex
row "objcopy -O srec" bytes.bin records srec
row "sha256sum" digest.bin sha256sum bytes.bin
row "md5sum" md5.bin md5sum bytes.bin
row "a hex editor's export" bytes.bin hex_editor_dump
row "Get-FileHash" digest.bin get_filehash
row "certutil -hashfile" digest.bin certutil_hashfile
row "Wireshark's hex dump" bytes.bin wireshark_dump
row "Wireshark's hex dump, its text in halves of eight" bytes.bin \
  bash -c "$(declare -f wireshark_dump); wireshark_dump | sed -E 's/^(.{55}  .{8})/\\1 /'"
for kind in '`Format-Hex` output from PowerShell 7' \
            '`Format-Hex` output from Windows PowerShell 5.1, saved with `>`' \
            '`certutil -encodehex` output, the default type' \
            '`certutil -encodehex` output of type 4' '`certutil -encodehex` output of type 12' \
            'a file made by Windows PowerShell 5.1 with `>`' 'a file saved as UTF-16 BE' \
            'a Notepad file' 'hex with colons' 'a `key = value` line among others, here the key `data`'; do
  if layout "$kind"; then
    row "$kind" layout.bin cat layout.txt
  else
    fail "$kind: no dump of its layout"
  fi
done
# Run as root, tcpdump gives root up for its own user, which a user
# namespace (as reprotest's builds run in) does not allow.
if ! command -v tcpdump >/dev/null; then
  echo "skip tcpdump: not installed"
elif ! tcpdump -r one.pcap -n -x > /dev/null 2> tcpdump.txt; then
  echo "skip tcpdump: it cannot run here: $(grep -v '^reading from' tcpdump.txt | head -n 1)"
else
  row "tcpdump -x" ip.bin tcpdump -r one.pcap -n -x
  row "tcpdump -xx" frame.bin tcpdump -r one.pcap -n -xx
  row "tcpdump -X" ip.bin tcpdump -r one.pcap -n -X
fi
if command -v gdb >/dev/null && command -v cc >/dev/null; then
  row "gdb x/xb" bytes.bin gdb_dump
else
  echo "skip gdb x/xb: no gdb or cc"
fi
if regedit_dump; then
  row "regedit's .reg export (hex: with \\ continuations, UTF-16)" bytes.bin cat export.reg
else
  echo "skip regedit: no wine to export a .reg with"
fi

# Bare hex in every arrangement a person pastes.
xxd -p -c 1 bytes.bin > pairs.txt
for arrangement in "paste -sd ' '" "paste -sd ','" "paste -sd '-'" "sed 's/^/0x/' | paste -sd ' '" \
                   "sed 's/^/\\\\x/' | paste -sd ''" "sed 's/^/\$/' | paste -sd ' '" \
                   "sed 's/^/%/' | paste -sd ''" "sed 's/$/h/' | paste -sd ' '" \
                   "paste -sd '' | sed 's/^/0x/'" "tr a-f A-F | paste -sd '\\t'" \
                   "paste -d ' ' - - - - - - - -"; do
  # The pairs reach the pipeline's first command, whatever it is.
  row "bare hex: $arrangement" bytes.bin bash -c "cat pairs.txt | $arrangement"
done
# Line ends and a Ctrl-Z at the end.
row "CR line ends" bytes.bin bash -c "xxd bytes.bin | tr '\\n' '\\r'"
row "CR LF line ends and a Ctrl-Z" bytes.bin bash -c "xxd bytes.bin | sed 's/\$/\\r/'; printf '\\x1a'"
row "UTF-16 LE without a mark" bytes.bin bash -c "xxd bytes.bin | iconv -t UTF-16LE"
row "UTF-16 BE without a mark" bytes.bin bash -c "xxd bytes.bin | iconv -t UTF-16BE"
row "UTF-8 with a mark" bytes.bin bash -c "printf '\\xEF\\xBB\\xBF'; xxd bytes.bin"

# Dumps of words: refused, saying how to make a dump of bytes; a * line
# with no address after it to say what it stands for, refused.
refused() {  # what, what the message must hold, then options
  local what=$1 says=$2
  shift 2
  printf 'old' > clean.hex
  "$prog" "$@" dump.txt clean.hex > shown.txt 2> said.txt
  local status=$?
  if [ "$status" -eq 1 ] && [ "$(cat clean.hex)" = old ] && grep -q -- "$says" said.txt &&
     [ ! -s shown.txt ] && [ -z "$(ls | grep '\.tmp$')" ] && said_only_its_own; then
    ok "refused: $what"
  else
    fail "not refused as it should be: $what: status $status"
    cat said.txt
  fi
}
for words in "od -x" "od -tx2 -Ax" "hexdump" "xxd -e" "xxd -e -g 8"; do
  $words bytes.bin > dump.txt
  refused "$words" "dump of bytes instead"
done
od -An -tx1 bytes.bin > dump.txt
refused "od -An without -v, whose * lines have no address" "line 18:"

# Damaged inputs, each refused by its line, OUTPUT untouched.
xxd bytes.bin > good.txt
damage() {  # what, the line the message names, then the command that damages good.txt
  local what=$1 line=$2
  shift 2
  "$@" > dump.txt
  refused "$what" "line $line:"
}
damage "xxd: a line deleted" 5 sed 5d good.txt
# The whole refusal: the file named, then the one reader that refused, its
# line and why; nothing of the readers that do not apply.
tr -d '\r' < said.txt > whole.txt
[ "$(wc -l < whole.txt)" -eq 2 ] && [ "$(head -n 1 whole.txt)" = "orvalinth-prepare: 'dump.txt':" ] &&
  grep -qx '  as dump: line 5: address 00000050, where the line before ends at another: a line is missing, moved or cut short' whole.txt &&
  ok "a refusal by one reader says that reader alone" || { fail "a refusal by one reader says more"; cat whole.txt; }
damage "xxd: its first line deleted" 1 sed 1d good.txt
damage "xxd: two lines swapped" 3 awk 'NR == 3 { held = $0; next } { print } NR == 4 { print held }' good.txt
damage "xxd: a line cut short" 6 sed '6s/ [0-9a-f]\{4\}  .*//' good.txt
hello=$(grep -n 'Hello' good.txt | cut -d: -f1)
damage "xxd: a text column that disagrees" "$hello" sed "${hello}s/Hello/Jello/" good.txt
hexdump -C bytes.bin > good.txt
damage "hexdump -C: a line deleted" 2 sed 2d good.txt
damage "hexdump -C: the end address changed" "$(wc -l < good.txt)" sed '$s/^00000190$/000001a0/' good.txt
# objcopy ends its records in CR LF; the damage is done to LF lines.
records ihex | tr -d '\r' > good.txt
damage "Intel HEX: a checksum changed" 3 sed '3s/..$/00/' good.txt
damage "Intel HEX: a record cut short" 4 sed '4s/....$//' good.txt
sed '$d' good.txt > dump.txt
refused "Intel HEX: no end record" "no end-of-file record"
records srec | tr -d '\r' > good.txt
damage "S-records: a checksum changed" 3 sed '3s/..$/00/' good.txt
damage "S-records: a record cut short" 4 sed '4s/....$//' good.txt
# A count record, S5, that counts 1 data record, before the termination.
damage "S-records: a count record that counts another number" "$(wc -l < good.txt)" \
  sed '$i S5030001FB' good.txt
xxd -p bytes.bin > good.txt
damage "xxd -p: a line cut short" 3 sed '3s/....$//' good.txt
xxd -i bytes.bin > good.txt
damage "xxd -i: a length that disagrees" "$(wc -l < good.txt)" sed '$s/= [0-9]*;/= 1;/' good.txt

# Escapes run together stand for a byte each: a longer run behind one of
# them, which a C string would read as one escape, is no bare hex.
for joined in '\x48\x6566' '\x4865\x66' '%48%6566'; do
  printf '%s\n' "$joined" > dump.txt
  refused "joined escapes with a longer run: $joined" "no kind of hex"
done

# A * before an address far past the line before stands for more than the
# program fills; refused, not filled.
printf '00000000: 4748  GH\n*\nfff00000: 4a4b  JK\n' > dump.txt
refused "a * that would stand for more than 64 MiB" "line 3: the \\* before it"

# Two readings that give different bytes: both named, --kind chooses. od
# of an empty file writes its end address alone, which is bare hex too.
od -A x -t x1 /dev/null > dump.txt
refused "two readings that disagree: od of no bytes, or three zeros" "choose one with --kind"
for choice in dump: bare:000000; do
  prepare --kind="${choice%:*}"
  [ $? -eq 0 ] && [ "$(cat clean.hex)" = "${choice#*:}" ] && ok "--kind=${choice%:*} chooses its reading" ||
    fail "--kind=${choice%:*} does not choose: $(cat said.txt)"
done
# Several values: listed, --name picks one.
printf 'first = 0a0b\nsecond = 0c0d\n' > dump.txt
refused "several values" "'first' (line 1, 2 bytes) 'second'"
tr -d '\r' < said.txt | grep -qx "  as key: it holds several; choose one with --name: 'first' (line 1, 2 bytes) 'second' (line 2, 2 bytes)" &&
  ok "several values: the list whole, and nothing after it" || fail "several values: the list is not whole: $(cat said.txt)"
prepare --name second
[ $? -eq 0 ] && [ "$(cat clean.hex)" = 0c0d ] && ok "--name picks a value" ||
  fail "--name does not pick: $(cat said.txt)"
# Every form of the options that take a value, each of -k and -n: the kind
# must be applied (bare does not hold here), and the name.
for form in "-n second" "-nsecond" "--name second" "--name=second" "-k key -n second" \
            "-kkey --name=second" "--kind key -nsecond" "--kind=key --name second"; do
  # shellcheck disable=SC2086
  prepare $form
  [ $? -eq 0 ] && [ "$(cat clean.hex)" = 0c0d ] && ok "the option form '$form'" ||
    fail "the option form '$form': $(cat said.txt)"
done
for form in "-k bare -n second" "-kbare -n second" "--kind bare -n second" "--kind=bare -n second"; do
  # shellcheck disable=SC2086
  refused "the kind in the form '$form' applied" "as bare" $form
done
for form in "-n" "--name" "-k" "--kind"; do
  "$prog" dump.txt clean.hex "$form" > shown.txt 2> said.txt
  [ $? -eq 2 ] && grep -qF "option requires an argument: '$form'" said.txt &&
    ok "'$form' with nothing after it: status 2" || fail "'$form' with nothing after it: $(cat said.txt)"
done
# After --, a name that starts with a dash is a name.
cp dump.txt ./-dashed.txt
rm -f clean.hex
"$prog" -n second -- -dashed.txt clean.hex > shown.txt 2> said.txt
[ $? -eq 0 ] && [ "$(cat clean.hex)" = 0c0d ] && ok "-- ends the options" || fail "-- ends the options: $(cat said.txt)"
# The help lists the kinds as a sentence does.
# The list ends its sentence: after its last kind comes the next option.
"$prog" --help | tr -d '\r' | tr -s ' \n' ' ' | grep -qF 'KIND only: bare, dump, ihex, srec, c-array, reg, key or checksum -n,' &&
  ok "--help lists the kinds" || fail "--help lists the kinds otherwise"

# The conventions of the command line.
# A Windows console's lines end in CR LF.
"$prog" --help > shown.txt 2> said.txt
[ $? -eq 0 ] && grep -q '^Usage: orvalinth-prepare ' shown.txt && [ ! -s said.txt ] &&
  ok "--help on standard output, status 0" || fail "--help"
"$prog" --version > shown.txt 2> said.txt
[ $? -eq 0 ] && tr -d '\r' < shown.txt | grep -qx 'orvalinth-prepare [0-9.]*' && [ ! -s said.txt ] &&
  ok "--version on standard output, status 0" || fail "--version"
for args in "" "dump.txt" "--frobnicate dump.txt clean.hex" "--kind=none dump.txt clean.hex" \
            "a b c"; do
  # shellcheck disable=SC2086
  "$prog" $args > shown.txt 2> said.txt
  [ $? -eq 2 ] && grep -q '^orvalinth-prepare: ' said.txt && [ ! -s shown.txt ] &&
    ok "unusable arguments '$args': status 2, said on standard error" ||
    fail "unusable arguments '$args'"
done
xxd bytes.bin > dump.txt
rm -f missing.txt
"$prog" missing.txt clean.hex > shown.txt 2> said.txt
[ $? -eq 2 ] && grep -q "cannot open 'missing.txt'" said.txt && ok "a missing input: status 2" ||
  fail "a missing input"
cp dump.txt kept.txt
ln -sf dump.txt link.txt
for same in dump.txt ./dump.txt link.txt "$work/dump.txt"; do
  "$prog" dump.txt "$same" > shown.txt 2> said.txt
  [ $? -eq 2 ] && cmp -s dump.txt kept.txt && grep -q "is the input file" said.txt &&
    ok "OUTPUT $same is INPUT: refused, INPUT untouched" || fail "OUTPUT $same is INPUT"
done
printf 'old' > clean.hex
"$prog" dump.txt nofolder/clean.hex > shown.txt 2> said.txt
[ $? -eq 2 ] && [ ! -e nofolder ] && ok "an output that cannot be created: status 2" ||
  fail "an output that cannot be created"

# Over 1024 bytes: pieces of 2048 digits in a new folder; orvalinth on each,
# joined in order, gives the bytes; an existing folder is refused.
head -c 2500 /dev/urandom > long.bin
xxd long.bin > dump.txt
"$prog" --split dump.txt pieces > shown.txt 2> said.txt
status=$?
joined=$(for piece in pieces/part*.hex; do xxd -r -p "$piece"; done | cmp -s - long.bin && echo yes)
if [ "$status" -eq 0 ] && [ "$(ls pieces)" = "$(printf 'part0000.hex\npart0001.hex\npart0002.hex')" ] &&
   [ "$(wc -c < pieces/part0000.hex)" -eq 2048 ] && [ "$joined" = yes ] && grep -q '3 pieces' said.txt; then
  ok "--split: three pieces of at most 2048 digits in a new folder"
else
  fail "--split: status $status, $(ls pieces 2>&1)"
fi
"$prog" --split dump.txt pieces > shown.txt 2> said.txt
[ $? -eq 2 ] && [ "$(ls pieces | wc -l)" -eq 3 ] && ok "--split refuses a folder that exists" ||
  fail "--split into a folder that exists"
# At a multiple of 1024 bytes the pieces end with it: no empty piece after.
for size in 1024:1 2048:2; do
  head -c "${size%:*}" long.bin | xxd > dump.txt
  rm -rf even
  "$prog" --split dump.txt even > shown.txt 2> said.txt
  status=$?
  if [ "$status" -eq 0 ] && [ "$(ls even | wc -l)" -eq "${size#*:}" ] && [ -s "even/part000$((${size#*:} - 1)).hex" ] &&
     grep -q "^orvalinth-prepare: ${size#*:} piece" said.txt; then
    ok "--split of ${size%:*} bytes: ${size#*:} pieces, none empty"
  else
    fail "--split of ${size%:*} bytes: status $status, $(ls even 2>&1 | tr '\n' ' ')"
  fi
done
# At the edge: 1024 bytes are one run, 1025 two.
for edge in 1024:no 1025:yes; do
  head -c "${edge%:*}" long.bin | xxd > dump.txt
  prepare
  said_runs=$(grep -c 'over 1024 bytes' said.txt)
  [ "$said_runs" = "$([ "${edge#*:}" = yes ] && echo 1 || echo 0)" ] &&
    ok "${edge%:*} bytes: the over-1024 line ${edge#*:}" || fail "${edge%:*} bytes: $(cat said.txt)"
done
xxd long.bin > dump.txt
prepare
tail -n 1 said.txt | grep -q 'over 1024 bytes: orvalinth converts the first 1024 alone; --binary writes all 2500, --split 3 pieces' &&
  ok "the report's last line: orvalinth converts 1024 bytes, --binary and --split write all" ||
  fail "the report does not count the runs: $(cat said.txt)"

# Standard input and output, as Unix filters allow.
if ! grep -q 'INPUT may be -' <("$prog" --help); then
  echo "skip standard input and output: this system names files only"
  xxd bytes.bin > dump.txt
  "$prog" dump.txt - > shown.txt 2> said.txt
  [ $? -eq 2 ] && grep -q 'OUTPUT must name a file' said.txt && [ ! -s shown.txt ] &&
    ok "OUTPUT - where files have names only: refused, status 2" || fail "OUTPUT - on this system"
else
  xxd bytes.bin | "$prog" - - > piped.hex 2> said.txt
  [ $? -eq 0 ] && xxd -r -p piped.hex | cmp -s - bytes.bin && ok "- for standard input and output" ||
    fail "- for standard input and output"
  # The program follows links, so a broken guard given a link to /dev/full
  # would replace the system's device. As root the row makes a full device
  # of its own; as another user /dev cannot be written, and a link is safe.
  full_device=""
  if mknod full c 1 7 2>/dev/null; then
    ! (printf x > full) 2>/dev/null && full_device=full
  elif [ ! -w /dev ]; then
    ln -s /dev/full full && full_device=full
  fi
  if [ -z "$full_device" ]; then
    echo "skip a full device: no device of its own can be made or used here, and /dev is writable"
  else
    xxd bytes.bin | "$prog" - full > shown.txt 2> said.txt
    [ $? -eq 2 ] && grep -q 'cannot write' said.txt && [ -c full ] && [ -c /dev/full ] &&
      ok "a device that is full: written as it is, the failure said, status 2" || fail "a full disk"
  fi

  # OUTPUT lands where the user pointed. /dev/stdout is a link to
  # /proc/self/fd/1; the rows use a link of their own to the same place, so
  # that a program that replaced it would replace only that link.
  xxd bytes.bin > dump.txt
  xxd -p bytes.bin | tr -d '\n' > pairs.hex
  # Runs the program with these words; its status in $st.
  run_prepare() {
    "$prog" "$@" > shown.txt 2> said.txt
    st=$?
  }
  lands() {  # what, then a test that must hold afterwards
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what: status $st: $(cat said.txt)"; fi
  }
  is_link_to() { [ -L "$1" ] && [ "$(readlink "$1")" = "$2" ]; }
  ln -s /proc/self/fd/1 stdout-link
  ln -s /dev/fd/1 fd-link
  for link in stdout-link:/proc/self/fd/1 fd-link:/dev/fd/1; do
    rm -f into.txt
    "$prog" dump.txt "${link%%:*}" > into.txt 2> said.txt
    st=$?
    lands "OUTPUT a link to standard output (${link#*:}), standard output a file: the file filled, the link kept" \
      eval '[ $st -eq 0 ] && cmp -s into.txt pairs.hex && is_link_to "${link%%:*}" "${link#*:}"'
  done
  "$prog" dump.txt stdout-link 2> said.txt | cat > piped.txt
  st=${PIPESTATUS[0]}
  lands "OUTPUT a link to standard output, standard output a pipe" \
    eval '[ $st -eq 0 ] && cmp -s piped.txt pairs.hex && is_link_to stdout-link /proc/self/fd/1'
  printf 'kept:' > log.txt
  "$prog" dump.txt stdout-link >> log.txt 2> said.txt
  st=$?
  lands "OUTPUT a link to standard output opened to append: appended to, nothing lost" \
    eval '[ $st -eq 0 ] && [ "$(cat log.txt)" = "kept:$(cat pairs.hex)" ]'

  # A link is followed: the file it leads to is replaced in its own
  # folder, through any chain of links, and the links stay.
  mkdir -p elsewhere
  printf 'old' > elsewhere/target.hex
  ln -s elsewhere/target.hex one-link
  ln -s one-link two-links
  ln -s ../two-links elsewhere/back-link
  for link in one-link two-links elsewhere/back-link; do
    printf 'old' > elsewhere/target.hex
    run_prepare dump.txt "$link"
    lands "OUTPUT $link: the file it leads to replaced, the link kept" \
      eval '[ $st -eq 0 ] && [ -L '"$link"' ] && cmp -s elsewhere/target.hex pairs.hex &&
            [ -z "$(ls . elsewhere | grep "\.tmp$")" ]'
  done
  ln -s elsewhere/new.hex dangling
  run_prepare dump.txt dangling
  lands "OUTPUT a link to no file yet: the file made where it points" \
    eval '[ $st -eq 0 ] && [ -L dangling ] && cmp -s elsewhere/new.hex pairs.hex'

  # A replaced file keeps its mode, and its owner and group where this user
  # may give them.
  for mode in 600 640 604 664; do
    printf 'old' > private.hex
    chmod "$mode" private.hex
    run_prepare dump.txt private.hex
    lands "a replaced OUTPUT of mode $mode keeps it" \
      eval '[ $st -eq 0 ] && [ "$(stat -c %a private.hex)" = '"$mode"' ] && cmp -s private.hex pairs.hex'
  done
  if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
    printf 'old' > owned.hex
    chown nobody:nogroup owned.hex 2>/dev/null || chown nobody owned.hex
    before=$(stat -c %U:%G owned.hex)
    run_prepare dump.txt owned.hex
    lands "a replaced OUTPUT keeps its owner and group" \
      eval '[ $st -eq 0 ] && [ "$(stat -c %U:%G owned.hex)" = "$before" ] && cmp -s owned.hex pairs.hex'
  else
    echo "skip a replaced OUTPUT's owner: only root may give a file to another user"
  fi
  rm -f private.hex owned.hex

  # Any name the system takes: the longest one, new and replaced.
  longest=$(getconf NAME_MAX . 2>/dev/null || echo 255)
  long_name=$(head -c "$((longest - 4))" /dev/zero | tr '\0' n).hex
  rm -f "$long_name"
  run_prepare dump.txt "$long_name"
  lands "a new OUTPUT of $longest bytes, the longest name" eval '[ $st -eq 0 ] && cmp -s "$long_name" pairs.hex'
  printf 'old' > "$long_name"
  run_prepare dump.txt "$long_name"
  lands "a replaced OUTPUT of $longest bytes, the longest name" \
    eval '[ $st -eq 0 ] && cmp -s "$long_name" pairs.hex'

  rm -f "$long_name"

  # Killed at any moment, a run leaves OUTPUT whole, old or new, and at
  # most a new file named for this program, never one named for OUTPUT.
  head -c 3000000 /dev/urandom | xxd > big-dump.txt
  mkdir killed
  printf 'old' > killed/out.hex
  whole=1
  for attempt in $(seq 1 30); do
    "$prog" big-dump.txt killed/out.hex 2> /dev/null &
    sleep "0.0$((RANDOM % 10))"
    kill -KILL $! 2> /dev/null
    wait $! 2> /dev/null
    [ "$(head -c 3 killed/out.hex)" = old ] || [ "$(wc -c < killed/out.hex)" -eq 6000000 ] || whole=0
  done
  stray=$(ls killed | grep -v -x -e out.hex -e 'orvalinth-prepare-[0-9]*-[0-9]*\.tmp')
  [ "$whole" = 1 ] && [ -z "$stray" ] &&
    ok "killed 30 times: OUTPUT whole each time, nothing left but files named for the program" ||
    fail "killed runs: whole $whole, left $stray"
  rm -rf killed big-dump.txt
fi

# The bytes themselves: --binary writes them whole, any number of them.
head -c 3000 /dev/urandom > long.bin
xxd long.bin > dump.txt
rm -f long.out
"$prog" --binary dump.txt long.out > shown.txt 2> said.txt
[ $? -eq 0 ] && cmp -s long.out long.bin && grep -q '3000 bytes' said.txt && ! grep -q 'over 1024' said.txt &&
  ok "--binary: 3000 bytes written as they are" || fail "--binary: $(cat said.txt)"
printf 'old' > long.out
"$prog" -b --split dump.txt long.out > shown.txt 2> said.txt
[ $? -eq 2 ] && [ "$(cat long.out)" = old ] && grep -q 'do not go together' said.txt &&
  ok "--binary with --split: refused, status 2" || fail "--binary with --split"
exit "$failed"

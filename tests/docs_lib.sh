# What the checks of the user documents share; sourced by them.

failed=0
ok() { echo "ok   $*"; }
fail() {
  echo "FAIL $*"
  failed=1
}

# An example against what its commands showed when they ran: ok, or the
# difference.
compare_shown() {  # the example, what was shown, where the example stands
  if diff "$1" "$2" > "$2.diff"; then
    ok "$3: $(head -n 1 "$1")"
  else
    fail "$3: the example shows what the program does not"
    cat "$2.diff"
  fi
}

# Manual text as it reads, without the roff escapes the page uses.
unroff() {
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\e/\\/g' -e 's/\\&//g'
}

# A file's text as PowerShell's Get-Content decodes it: by its byte-order
# mark, which it leaves out.
get_content() {  # file
  case $(head -c 3 "$1" | od -An -tx1 | tr -d ' \n') in
    efbbbf*) tail -c +4 "$1" ;;
    fffe*) tail -c +3 "$1" | iconv -f UTF-16LE -t UTF-8 ;;
    feff*) tail -c +3 "$1" | iconv -f UTF-16BE -t UTF-8 ;;
    *) cat "$1" ;;
  esac
}

# Its lines as Get-Content gives them: CR, LF and CR LF each end one.
get_lines() {  # file
  get_content "$1" | tr '\r' '\n'
}

# The bash equivalent of a PowerShell command the documents show, from
# powershell_equivalents.txt; nothing, and status 1, for one not listed.
powershell_equivalent() {  # the command, its lines joined by new lines
  awk -v wanted="$1" '
    function done_record() { if (ps == wanted && sh != "") { printf "%s", sh; found = 1; exit } ps = ""; sh = "" }
    /^ps: / { if (sh != "") done_record(); ps = (ps == "" ? "" : ps "\n") substr($0, 5); next }
    /^sh: / { sh = sh substr($0, 5) "\n"; next }
    /^(#|$)/ { if (sh != "") done_record(); next }
    END { if (!found && sh != "") done_record(); exit !found }' \
    "$(dirname "${BASH_SOURCE[0]}")/powershell_equivalents.txt"
}

# The rows of the README's tables of dumps, a line each: what you hold,
# then, tab-separated, its Linux and its PowerShell command, and "general"
# or "exception" for the table it stands in. The kinds the general command
# fits get that command, from the blocks above their table.
readme_dump_rows() {  # README.md
  local section
  section=$(sed -n '/^## Preparing the input/,/^## [^P]/p' "$1")
  local general general_linux general_ps
  # The first line of each of its first two code blocks.
  general=$(sed -n '/^### The general command/,/^### [^T]/p' <<< "$section" |
    awk '/^```/ { inside = !inside; if (inside) { n++; first = 1 } next }
         inside && first { print; first = 0; if (n == 2) exit }')
  general_linux=$(sed -n 1p <<< "$general")
  general_ps=$(sed -n 2p <<< "$general")
  sed -n '/^### The general command/,/^### /p' <<< "$section" | grep '^| ' |
    grep -v '^| What you hold |' | awk -F '|' -v l="$general_linux" -v p="$general_ps" \
      '{ gsub(/^ +| +$/, "", $2); print $2 "\t" l "\t" p "\tgeneral" }'
  sed -n '/^### When the general command is wrong/,/^### /p' <<< "$section" | grep '^| ' |
    grep -v '^| What you hold |' | sed 's/\\|/\x01/g' |
    awk -F '|' '{ for (i = 2; i <= 5; i++) gsub(/^ +| +$/, "", $i)
                  for (i = 4; i <= 5; i++) { if ($i ~ /^`[^`]*`$/) $i = substr($i, 2, length($i) - 2)
                                             gsub(/\x01/, "|", $i) }
                  print $2 "\t" $4 "\t" $5 }' |
    awk -F '\t' '$2 == "the same as for `hexdump -C`" { $2 = hexdump_linux }
                 $3 == "the same as for `hexdump -C`" { $3 = hexdump_ps }
                 $1 == "`hexdump -C` output" { hexdump_linux = $2; hexdump_ps = $3 }
                 { print $1 "\t" $2 "\t" $3 "\texception" }' OFS='\t'
}

# Writes the bytes a dump of each kind stands for to original.bin, and the
# dump to dump.txt, in the current folder: made by the real tool where Debian
# has it, and otherwise by the layout that Microsoft's documentation gives
# (Format-Hex in the PowerShell-Docs reference for 5.1 and 7.4; certutil's
# types as the EncodingType page of certenroll.h shows them). Status 1 for a
# kind it does not know. The bytes hold every value, and more than one
# line's worth of each dump.
make_dump() {  # what you hold, as the README's table names it
  local source=$1
  shift
  { head -c 256 "$source"; printf 'Hello, world!\n'; head -c 30 /dev/urandom; } > original.bin
  case $1 in
    '`xxd -p` output') xxd -p original.bin ;;
    '`od -An -tx1` output') od -An -tx1 original.bin ;;
    'hex with spaces') xxd -p -c 1 original.bin | tr a-f A-F | paste -sd ' ' ;;
    'hex with colons') xxd -p -c 1 original.bin | tr a-f A-F | paste -sd ':' ;;
    'hex on several lines') xxd -p -c 2 original.bin | tr a-f A-F ;;
    'a file with a UTF-8 byte-order mark') printf '\xEF\xBB\xBF'; xxd -p original.bin ;;
    'a file made by Windows PowerShell 5.1 with `>`')
      printf '\xFF\xFE'; xxd -p original.bin | sed 's/$/\r/' | iconv -f ASCII -t UTF-16LE ;;
    'a Notepad file') printf '\xEF\xBB\xBF'; xxd -p original.bin | sed 's/$/\r/' ;;
    'a file saved as UTF-16 BE')
      printf '\xFE\xFF'; xxd -p original.bin | sed 's/$/\r/' | iconv -f ASCII -t UTF-16BE ;;
    '`certutil -encodehex` output of type 4') certutil_dump 4 ;;
    '`certutil -encodehex` output of type 12') certutil_dump 12 ;;
    'an Intel HEX file (`.hex`, `.ihx`)') objcopy -I binary -O ihex original.bin records.txt && cat records.txt ;;
    'a Motorola S-record file (`.srec`, `.s19`)') objcopy -I binary -O srec original.bin records.txt && cat records.txt ;;
    'a checksum line as `sha256sum` or `md5sum` prints it')
      sha256sum original.bin
      # shellcheck disable=SC2059
      printf "$(sha256sum original.bin | cut -c 1-64 | sed 's/../\\x&/g')" > digest.bin
      mv digest.bin original.bin ;;
    'a `key = value` line among others, here the key `data`')
      printf 'name = orvalinth\ndata = %s\nsize = 300\n' "$(xxd -p original.bin | tr -d '\n')" ;;
    'a C or Python byte list, the list alone') xxd -i < original.bin ;;
    'a whole C array as `xxd -i` writes it') xxd -i original.bin ;;
    '`hexdump -C` output') hexdump -C original.bin ;;
    '`od -tx1` output, with its addresses') od -tx1 original.bin ;;
    '`Format-Hex` output from PowerShell 7') format_hex 7 ;;
    '`Format-Hex` output from Windows PowerShell 5.1, saved with `>`')
      printf '\xFF\xFE'; format_hex 5.1 | iconv -f UTF-8 -t UTF-16LE ;;
    '`certutil -encodehex` output, the default type') certutil_dump 11 ;;
    '`xxd` output') xxd original.bin ;;
    *) return 1 ;;
  esac > dump.txt
}

# The bytes of original.bin in decimal, one a line.
decimal_bytes() {
  od -An -v -tu1 original.bin | tr -s ' ' '\n' | sed '/^$/d'
}

# original.bin as Format-Hex shows a file, with CR LF line ends: 5.1 with an
# 8-digit offset, 3 spaces and 2 before the text column; 7 with a 16-digit
# one and single spaces, and its own text column.
format_hex() {  # 5.1 or 7
  decimal_bytes |
    LC_ALL=C awk -v version="$1" '
      function flush() {
        if (n == 0) return
        if (version == "7") printf "%016X %-47s %s\r\n", offset, hex, text
        else printf "%08X   %-47s  %s\r\n", offset, hex, text
        offset += n; n = 0; hex = ""; text = ""
      }
      # 7 shows 00 as a space, another control as U+FFFD, and a byte from
      # A0 as the character of that code point, in UTF-8.
      function fh7(b) {
        if (b == 0) return " "
        if (b < 160) return "\357\277\275"
        return b < 192 ? sprintf("\302%c", b) : sprintf("\303%c", b - 64)
      }
      BEGIN {
        if (version == "7") {
          printf "   Label: C:\\orvalinth\\original.bin\r\n\r\n"
          printf "          Offset Bytes                                           Ascii\r\n"
          printf "                 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n"
          printf "          ------ ----------------------------------------------- -----\r\n"
        } else {
          printf "\r\n           Path: C:\\orvalinth\\original.bin\r\n\r\n"
          printf "           00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n\r\n"
        }
      }
      {
        hex = hex (n ? " " : "") sprintf("%02X", $1)
        text = text ($1 >= 32 && $1 < 127 ? sprintf("%c", $1) : version != "7" ? "." : fh7($1))
        if (++n == 16) flush()
      }
      END { flush(); printf "\r\n\r\n" }'
}

# original.bin as certutil -encodehex writes it, with CR LF line ends: type 4
# the bytes in lower case, 16 a line, two spaces after the eighth; type 11
# the same after a 4-digit address and two spaces, with the text column
# three spaces after; type 12 all the digits on one line.
certutil_dump() {  # the type
  if [ "$1" = 12 ]; then
    od -An -v -tx1 original.bin | tr -d ' \n'
    printf '\r\n'
    return
  fi
  decimal_bytes |
    awk -v type="$1" '
      function flush() {
        if (n == 0) return
        if (type == 11) printf "%04x  %-48s   %s\r\n", offset, hex, text
        else printf "%s\r\n", hex
        offset += n; n = 0; hex = ""; text = ""
      }
      {
        hex = hex (n == 0 ? "" : n == 8 ? "  " : " ") sprintf("%02x", $1)
        text = text ($1 >= 32 && $1 < 127 ? sprintf("%c", $1) : ".")
        if (++n == 16) flush()
      }
      END { flush() }'
}

# Every line the program prints, once each, sorted, with NAME for a file
# name and 0000 for the count.
program_messages() {  # the program, the name to show
  local dir
  dir=$(mktemp -d)
  (
    cd "$dir" || exit 1
    "$1"; echo
    : > "$2" && "$1" "$2" out.bin; echo
    rm "$2" && "$1" "$2" out.bin; echo
    mkdir "$2" && printf 41 > in.txt && "$1" in.txt "$2"; echo
    rmdir "$2" && : > "$2" && "$1" "$2" "$2"; echo
    "$1" /proc/self/mem out.bin; echo
    "$1" in.txt /dev/full; echo
  ) | tr '\r' '\n' | sed 's/^Writing : [0-9A-F]\{4\}$/Writing : 0000/' | grep -v '^$' | sort -u
  rm -rf "$dir"
}

# Each of the program's lines stands in a document's text.
check_messages() {  # the lines, the text, where it is
  local line
  # A program that printed nothing would pass every document.
  [ -s "$1" ] || fail "$3: the program printed no line to look for"
  while IFS= read -r line; do
    if grep -qF -- "$line" "$2"; then
      ok "$3: $line"
    else
      fail "$3: not in its messages: $line"
    fi
  done < "$1"
}

#!/usr/bin/env bash
# orvalinth-prepare on committed fixtures, each made once by its real tool
# (prepare_fixtures/cases.tsv names the command, make_fixtures.sh remakes
# them): each row's bytes, or its refusal with OUTPUT untouched. It needs
# no dump tool, so that it runs on every target, under wine and qemu too.
# Run as `prepare_fixtures.sh PREPARE [EMULATOR WORDS...]`.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/docs_lib.sh"
. "$here/program_lib.sh"
fixtures=$here/prepare_fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$(program_behind "$work" "$@")
cd "$work" || exit 1

# The digit pairs of a file, as the program writes them.
pairs_of() {
  od -A n -v -t x1 "$1" | tr -d ' \n'
}

rows=0
while IFS=$'\t' read -r name options expected command; do
  case $name in '#'* | '') continue ;; esac
  rows=$((rows + 1))
  cp "$fixtures/$name.txt" dump.txt
  words=()
  [ "$options" != - ] && words=("$options")
  what="$name${words:+ ${words[*]}}"
  # "... saying TEXT": the report must hold TEXT too; "... never TEXT",
  # last, that it must not, such as a reader that should not have applied.
  never=
  case $expected in *' never '*) never=${expected#* never }; expected=${expected%% never *} ;; esac
  saying=
  case $expected in *' saying '*) saying=${expected#* saying }; expected=${expected%% saying *} ;; esac
  case $expected in
    file\ * | hex\ *)
      if [ "${expected%% *}" = file ]; then
        cp "$fixtures/${expected#file }" want.bin
      else
        printf '%s' "${expected#hex }" > want.hex
        # The bytes of the digits, without xxd: each pair behind \x for printf.
        printf "$(sed 's/../\\x&/g' want.hex)" > want.bin
      fi
      rm -f bytes.out pairs.out
      "$prog" "${words[@]}" --binary dump.txt bytes.out > shown.txt 2> said.txt
      binary=$?
      "$prog" "${words[@]}" dump.txt pairs.out > shown.txt 2>> said.txt
      pairs=$?
      if [ "$binary" -eq 0 ] && [ "$pairs" -eq 0 ] && cmp -s bytes.out want.bin &&
         [ "$(cat pairs.out)" = "$(pairs_of want.bin)" ] && [ ! -s shown.txt ] &&
         { [ -z "$saying" ] || grep -qF -- "$saying" said.txt; } &&
         { [ -z "$never" ] || ! grep -qF -- "$never" said.txt; } && said_only_its_own; then
        ok "$what"
      else
        fail "$what: status $binary and $pairs"
        head -n 4 said.txt
      fi ;;
    refused\ *)
      says=${expected#refused }
      printf 'old' > out.hex
      "$prog" "${words[@]}" dump.txt out.hex > shown.txt 2> said.txt
      status=$?
      if [ "$status" -eq 1 ] && [ "$(cat out.hex)" = old ] && grep -qF -- "$says" said.txt &&
         { [ -z "$never" ] || ! grep -qF -- "$never" said.txt; } &&
         [ ! -s shown.txt ] && [ -z "$(ls | grep '\.tmp$')" ] && said_only_its_own; then
        ok "refused: $what"
      else
        fail "not refused as it should be: $what: status $status"
        head -n 4 said.txt
      fi ;;
    *) fail "$name: no such expectation: $expected" ;;
  esac
done < "$fixtures/cases.tsv"
[ "$rows" -gt 0 ] || fail "no rows read from $fixtures/cases.tsv"
# Each row makes a fixture of its own, or takes the one above (-): a name
# made twice would test one row's expectation on the other's file.
twice=$(grep -v '^#' "$fixtures/cases.tsv" | awk -F '\t' '$4 != "-" { print $1 }' | sort | uniq -d)
[ -z "$twice" ] || fail "rows named twice in cases.tsv: $twice"
exit "$failed"

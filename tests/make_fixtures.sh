#!/usr/bin/env bash
# Remakes orvalinth-prepare's fixtures (prepare_fixtures/*.txt) with the
# real tools, each by the command its row of prepare_fixtures/cases.tsv
# names, from the committed sources (prepare_fixtures/*.bin), and fails
# where a tool's output is not the committed one: a new version that dumps
# otherwise, which the table must then be read against. With --write it
# writes them, and the tools' versions into prepare_fixtures/versions.txt.
# Run by hand where the tools are: xxd, od, hexdump, basenc, objcopy, objdump, gdb,
# readelf, cc, python3, openssl, iconv and the coreutils checksum tools.
# Usage: make_fixtures.sh [--write]
set -u
here=$(dirname "$(realpath "$0")")
fixtures=$here/prepare_fixtures
write=0
[ "${1:-}" = --write ] && write=1
for tool in xxd od hexdump basenc objcopy objdump readelf gdb cc python3 openssl iconv md5sum sha1sum sha224sum sha256sum sha384sum sha512sum; do
  command -v "$tool" > /dev/null || { echo "no $tool: the fixtures cannot be made here"; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures"/*.bin "$work"/
cd "$work" || exit 1

# gdb's x/ of a program's array holding the file's bytes.
gdb_dump() {  # file, count and format (300xb)
  { echo 'unsigned char dumped[] = {'; xxd -i < "$1"; echo '}; int main(void) { return dumped[0]; }'; } > g.c
  cc -g -O0 -o g g.c && gdb -batch -ex "x/$2 dumped" ./g
}

changed=0
while IFS=$'\t' read -r name options expected command; do
  case $name in '#'* | '') continue ;; esac
  [ "$command" = - ] && continue
  if ! bash -c "$(declare -f gdb_dump); $command" > "$name.txt" 2> /dev/null; then
    echo "FAIL $name: the command failed: $command"
    changed=1
  elif [ "$write" = 1 ]; then
    cp "$name.txt" "$fixtures/$name.txt"
  elif ! cmp -s "$name.txt" "$fixtures/$name.txt"; then
    echo "FAIL $name: $command no longer writes the committed fixture"
    diff "$fixtures/$name.txt" "$name.txt" | head -n 6
    changed=1
  else
    echo "ok   $name"
  fi
done < "$fixtures/cases.tsv"
if [ "$write" = 1 ]; then
  {
    for tool in xxd od hexdump basenc objcopy objdump readelf gdb cc python3 openssl; do
      # openssl names its version with a command of its own.
      version=--version
      [ "$tool" = openssl ] && version=version
      printf '%s: %s\n' "$tool" "$("$tool" "$version" 2>&1 | head -n 1)"
    done
  } > "$fixtures/versions.txt"
fi
exit "$changed"

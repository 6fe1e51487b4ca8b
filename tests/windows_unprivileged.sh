#!/usr/bin/env bash
# File modes are real for a user without root's power over them, so wine is
# run as one, with a prefix of its own: nobody when the suite runs as root,
# else the user running it. A read-only output is refused and kept; a
# write-only output is converted, where wine can write such a file at all.
# Run as `windows_unprivileged.sh EXE EMULATOR WORDS...`.
set -u
exe=$(realpath "$1")
shift
# The emulator's own words, without the settings (env NAME=VALUE) given
# for the suite's prefix: this user has a prefix of its own.
emulator=()
for word in "$@"; do
  [ "$word" = env ] || [[ $word == *=* ]] || emulator+=("$word")
done

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  id nobody >/dev/null 2>&1 || { echo "no user nobody to run wine as: skipped"; exit 77; }
  command -v setpriv >/dev/null || { echo "no setpriv to become nobody: skipped"; exit 77; }
  as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
fi
# A work folder the user can enter: beside the others, or else in /tmp.
work=""
for base in "${TMPDIR:-/tmp}" /tmp; do
  work=$(mktemp -d -p "$base") || continue
  chmod 755 "$work"
  [ ${#as_user[@]} -eq 0 ] || chown "$(id -u nobody):$(id -g nobody)" "$work"
  "${as_user[@]}" test -w "$work" -a -x "$work" && break
  rm -rf "$work"
  work=""
done
[ -n "$work" ] || { echo "no folder that nobody can enter, in ${TMPDIR:-/tmp} or /tmp: skipped"; exit 77; }
as() {
  "${as_user[@]}" env -i PATH="$PATH" HOME="$work" WINEPREFIX="$work/prefix" WINEDEBUG=-all \
    LC_ALL=C.UTF-8 "$@"
}
trap 'as wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$exe" orvalinth.exe
if ! as "${emulator[@]}" wineboot -i >/dev/null 2>&1; then
  echo "wine cannot make a prefix for $(as id -un): skipped"
  exit 77
fi

failed=0
# One run: the output's mode, the console's last line, the status and the
# output's bytes after it.
row() {  # mode, expected last line, status, expected output
  local mode=$1 line=$2 status=$3 after=$4
  rm -f out.bin
  printf 0A1b > in.txt
  printf old > out.bin
  chmod "$mode" out.bin
  [ ${#as_user[@]} -eq 0 ] || chown "$(id -u nobody)" in.txt out.bin
  as "${emulator[@]}" ./orvalinth.exe in.txt out.bin > shown.txt 2> errors.txt
  local got=$?
  chmod u+r out.bin
  local last
  last=$(tr -d '\r' < shown.txt | grep -v '^$' | tail -n 1)
  if [ "$last" = "$line" ] && [ "$got" -eq "$status" ] && [ "$(cat out.bin)" = "$after" ]; then
    echo "ok   output mode $mode: $line"
  else
    echo "FAIL output mode $mode: want '$line', status $status, output '$after'"
    echo "got '$last', status $got, output '$(od -An -c out.bin)'"
    cat errors.txt
    failed=1
  fi
}

# First: is the mode real? Without it, the row could not fail.
printf old > probe.bin
chmod 444 probe.bin
[ ${#as_user[@]} -eq 0 ] || chown "$(id -u nobody)" probe.bin
as "${emulator[@]}" cmd /c "echo x>>probe.bin" >/dev/null 2>&1
if [ "$(cat probe.bin)" != old ]; then
  echo "FAIL $(as id -un) could write a read-only file under wine: the row would prove nothing"
  exit 1
fi
row 444 "Error: file 'out.bin' create failed!" 0 old

# Wine opens every file it writes for reading as well, so no program of
# its can write a file its user may not read; then the row cannot run.
rm -f probe.bin
printf old > probe.bin
chmod 200 probe.bin
[ ${#as_user[@]} -eq 0 ] || chown "$(id -u nobody)" probe.bin
as "${emulator[@]}" cmd /c "echo x>>probe.bin" >/dev/null 2>&1
chmod u+r probe.bin
if [ "$(cat probe.bin)" = old ]; then
  echo "skip output mode 200: wine cannot write a file its user may not read (it opens it O_RDWR)"
else
  row 200 "Done..." 0 $'\x0A\x1B'
fi
exit "$failed"

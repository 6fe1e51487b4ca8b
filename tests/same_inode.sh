#!/usr/bin/env bash
# Two files on two file systems are two files, even with equal inode numbers:
# two fresh tmpfs mounts in a private mount namespace give both first files
# inode 2. Run as `same_inode.sh PROGRAM [EMULATOR WORDS...]`.
set -u
prog=$(realpath "$1")
shift

if [ -z "${SAME_INODE_WORK:-}" ]; then
  work=$(mktemp -d)
  # The mounts end with the namespace, before this removes their folders.
  trap 'rm -rf "$work"' EXIT
  SAME_INODE_WORK=$work unshare -rm bash "$0" "$prog" "$@" 2>"$work/unshare.txt"
  status=$?
  if grep -q '^unshare:' "$work/unshare.txt"; then
    cat "$work/unshare.txt"
    echo "no private mount namespace here: skipped"
    exit 77
  fi
  cat "$work/unshare.txt" >&2
  exit "$status"
fi

work=$SAME_INODE_WORK
mkdir "$work/a" "$work/b"
mount -t tmpfs none "$work/a" && mount -t tmpfs none "$work/b" || {
  echo "cannot mount tmpfs: skipped"
  exit 77
}
printf 41 > "$work/a/in.hex"
printf old > "$work/b/out.bin"
inodes=$(stat -c %i "$work/a/in.hex" "$work/b/out.bin" | sort -u | wc -l)
if [ "$inodes" -ne 1 ]; then
  echo "the two files did not get the same inode number: skipped"
  exit 77
fi
"$@" "$prog" "$work/a/in.hex" "$work/b/out.bin" > "$work/a/console.txt"
status=$?
if [ "$status" -ne 0 ] || grep -q 'is the input file' "$work/a/console.txt" ||
   [ "$(cat "$work/b/out.bin")" != A ]; then
  echo "FAIL: a file on another file system was taken for the input (status $status):"
  cat "$work/a/console.txt"
  exit 1
fi
echo "ok   same inode number on two file systems: converted"

#!/usr/bin/env bash
# The Windows executable is what it claims: PE32 for Intel 80386, a console
# program needing only DLLs that every Windows has, with a version block and
# a manifest that carry the project's version. Run as
# `windows_exe.sh EXE VERSION DESCRIPTION`.
set -u
exe=$1
version=$2
description=$3
for tool in wrestool i686-w64-mingw32-objdump strings; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
expect() {  # what, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}

TZ=UTC i686-w64-mingw32-objdump -f -p "$exe" > "$work/headers.txt"
expect "PE32" grep -q '^Magic.*(PE32)$' "$work/headers.txt"
expect "Intel 80386" grep -q 'architecture: i386' "$work/headers.txt"
expect "console subsystem" grep -q '^Subsystem.*(Windows CUI)' "$work/headers.txt"
# No link time, which would make every build of one source another file.
expect "no time stamp" grep -q '^Time/Date.*Jan  1 00:00:00 1970$' "$work/headers.txt"
sed -n 's/^\s*DLL Name: //p' "$work/headers.txt" | tr 'A-Z' 'a-z' | sort -u > "$work/dlls.txt"
expect "only system DLLs ($(tr '\n' ' ' < "$work/dlls.txt"))" \
  bash -c '! grep -qvxE "kernel32.dll|msvcrt.dll|shell32.dll|user32.dll|advapi32.dll" "$1"' _ "$work/dlls.txt"

# The version block's strings, each key followed by its value.
wrestool -x --raw --type=16 "$exe" | strings -el > "$work/version.txt"
value() { grep -A1 -x "$1" "$work/version.txt" | sed -n 2p; }
expect "FileDescription" test "$(value FileDescription)" = "$description"
expect "FileVersion $version" test "$(value FileVersion)" = "$version"
expect "ProductVersion $version" test "$(value ProductVersion)" = "$version"
expect "ProductName" test "$(value ProductName)" = orvalinth
expect "OriginalFilename" test "$(value OriginalFilename)" = "$(basename "$exe")"

wrestool -x --raw --type=24 "$exe" > "$work/manifest.xml"
for os in "35138b9a-5d96-4fbd-8e2d-a2440225f93a Windows 7" \
          "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 Windows 8" \
          "1f676c76-80e1-4239-95bb-83d0f6d0da78 Windows 8.1" \
          "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a Windows 10 and 11"; do
  expect "supportedOS ${os#* }" grep -q "<supportedOS Id=\"{${os%% *}}\"/>" "$work/manifest.xml"
done
expect "longPathAware" grep -q '<longPathAware [^>]*>true</longPathAware>' "$work/manifest.xml"
exit "$failed"

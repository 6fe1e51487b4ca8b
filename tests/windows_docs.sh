#!/usr/bin/env bash
# What the Windows zip's README.txt shows is what the program does. Each
# example at a "C:\orvalinth>" prompt that shows output runs in cmd with that
# output. Each command at a "PS C:\orvalinth>" prompt has its bash
# equivalent in powershell_equivalents.txt: the cleaning commands are the
# README's own, tried there on their dumps, and the steps for more than 1024
# bytes and the checks for a failed conversion run here, with the program
# under the emulator and cmd's own commands in cmd. The PowerShell trap is
# shown to be one, and the zip's texts speak of no other system. Run as
# `windows_docs.sh EXE README.txt README.md EMULATOR WORDS...`.
set -u
. "$(dirname "$(realpath "$0")")/docs_lib.sh"
exe=$(realpath "$1")
readme_txt=$(realpath "$2")
readme_md=$(realpath "$3")
shift 3
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The program under the emulator, as the bash equivalents call it.
mkdir "$work/bin"
{
  echo '#!/usr/bin/env bash'
  printf '%q ' "${emulator[@]}"
  echo './orvalinth.exe "$@" 2>/dev/null | tr -d "\r"; exit "${PIPESTATUS[0]}"'
} > "$work/bin/orvalinth_exe"
chmod +x "$work/bin/orvalinth_exe"
export PATH=$work/bin:$PATH
export -f get_content get_lines

# A folder as the unpacked zip leaves it.
fresh() {
  local dir
  dir=$(mktemp -d -p "$work")
  cp "$exe" "$dir/orvalinth.exe"
  cp "$(dirname "$exe")/orvalinth-prepare.exe" "$dir/orvalinth-prepare.exe"
  printf 48656c6c6f2c20776f726c64210a > "$dir/hello.hex"
  echo "$dir"
}

# In cmd, in the folder given; what it printed, with Windows line ends.
in_cmd() {  # folder, command line
  (cd "$1" && "${emulator[@]}" cmd /c "$2" 2>/dev/null)
}

# A PowerShell command's bash equivalent, run in a folder; its status.
in_powershell() {  # folder, command
  local equivalent
  equivalent=$(powershell_equivalent "$2") || return 2
  (cd "$1" && bash -c "$equivalent")
}

# The PowerShell command of a block: its lines at the prompt, the prompt
# taken away.
powershell_of() {  # block
  grep '^PS C:\\orvalinth> ' "$1" | sed 's/^PS C:\\orvalinth> //'
}
# The indented blocks of README.txt, without their indent, each in a file.
tr -d '\r' < "$readme_txt" | awk -v out="$work/block" '
  /^    / || (keep && $0 == "") { if (!keep) n++; keep = 1; sub(/^    /, ""); print > (out "." n); next }
  { keep = 0 }'
for block in "$work"/block.*; do
  # Trailing empty lines belong to the text around the block.
  sed -i -e ':a' -e '/^\n*$/{$d;N;ba' -e '}' "$block"
done
# Every PowerShell line shown, the prompt taken away, block by block.
for block in "$work"/block.*; do powershell_of "$block"; done > "$work/powershell.txt"

readme_dump_rows "$readme_md" | cut -f 3 | sort -u > "$work/cleaning.txt"

# The examples that show what cmd prints.
examples=0
for block in "$work"/block.*; do
  head -n 1 "$block" | grep -q '^C:\\orvalinth> ' || continue
  grep -qv '^C:\\orvalinth> ' "$block" || continue
  examples=$((examples + 1))
  dir=$(fresh)
  while IFS= read -r line; do
    case $line in
      'C:\orvalinth> '*)
        echo "$line"
        in_cmd "$dir" "${line#C:\\orvalinth> }" | sed -e 's/\r$//' -e 's/.*\r//' ;;
    esac
  done < "$block" > "$dir/shown.txt"
  compare_shown "$block" "$dir/shown.txt" README.txt
done
[ "$examples" -gt 0 ] || fail "README.txt: no example at a C:\\orvalinth> prompt"

# Every PowerShell command has its equivalent, as a block or line by line;
# the cleaning ones are the README's, which its check tries on every kind
# of dump. A cmd command shown alone is a join, tried below, or the README's.
for block in "$work"/block.*; do
  command=$(powershell_of "$block")
  if [ -n "$command" ]; then
    powershell_equivalent "$command" > /dev/null && continue
    while IFS= read -r line; do
      if grep -qxF -- "$line" "$work/cleaning.txt"; then
        ok "README.txt: the README's PowerShell command $line"
      elif ! powershell_equivalent "$line" > /dev/null; then
        fail "README.txt: no bash equivalent in powershell_equivalents.txt of $line"
      fi
    done <<< "$command"
  elif head -n 1 "$block" | grep -q '^C:\\orvalinth> ' && ! grep -qv '^C:\\orvalinth> ' "$block"; then
    while IFS= read -r line; do
      line=${line#C:\\orvalinth> }
      case $line in
        'copy /b '* | 'orvalinth-prepare.exe --split '* | 'orvalinth-prepare.exe --binary dump.txt '*) ;;
        *) grep -qF -- "$line" "$readme_md" && ok "README.txt: the README's $line" ||
             fail "README.txt: a command the README does not show: $line" ;;
      esac
    done < "$block"
  fi
done

# More than 1024 bytes: 3000 bytes, cut, converted and joined in each way
# shown, must come back whole.
# The dump is what Format-Hex showed of the bytes, as README.txt says; the
# runs come from orvalinth-prepare.exe in cmd, or from the clean hex in
# PowerShell.
joins=$(grep -h -e '^C:\\orvalinth> copy /b pieces\\part' -e '^PS C:\\orvalinth> .*pieces\\part.*image\.bin' "$work"/block.*)
convert=$(grep -h '^PS C:\\orvalinth> Get-ChildItem pieces\\part\*\.hex' "$work"/block.* | sed 's/^PS C:\\orvalinth> //')
split_runs=$(grep -h '^C:\\orvalinth> orvalinth-prepare.exe --split' "$work"/block.* | sed 's/^C:\\orvalinth> //')
binary=$(grep -h '^C:\\orvalinth> orvalinth-prepare.exe --binary dump.txt' "$work"/block.* | sed 's/^C:\\orvalinth> //')
cut_hex=$(grep -A1 -xF '$hex = Get-Content clean.hex -Raw' "$work/powershell.txt")
base=$(fresh)
head -c 3000 /dev/urandom > "$base/original.bin"
(cd "$base" && format_hex 7 > dump.txt)
od -An -v -tx1 "$base/original.bin" | tr -d ' \n' > "$base/clean.hex"
by_hand=$(fresh)
cp "$base/clean.hex" "$by_hand/"
binary_dir=$(fresh)
cp "$base/dump.txt" "$base/original.bin" "$binary_dir/"
[ -n "$binary" ] && in_cmd "$binary_dir" "$binary" > /dev/null && cmp -s "$binary_dir/image.bin" "$base/original.bin" &&
  ok "README.txt: 3000 bytes in one command: $binary" ||
  fail "README.txt: more than 1024 bytes: no --binary command that gives the bytes: $binary"
if [ -z "$split_runs" ] || ! in_cmd "$base" "$split_runs" > /dev/null ||
   [ "$(cat "$base"/pieces/part*.hex | wc -c)" -ne 6000 ]; then
  fail "README.txt: more than 1024 bytes: orvalinth-prepare.exe did not cut the dump into runs"
elif [ -z "$cut_hex" ] || ! in_powershell "$by_hand" "$cut_hex" ||
     ! cmp -s <(cat "$base"/pieces/part*.hex) <(cat "$by_hand"/pieces/part*.hex); then
  fail "README.txt: more than 1024 bytes: the clean hex was not cut into the same runs by hand"
elif in_cmd "$base" "$split_runs" > /dev/null; [ "$(cat "$base"/pieces/part*.hex | wc -c)" -ne 6000 ]; then
  fail "README.txt: more than 1024 bytes: a second cut changed the runs"
elif [ -z "$convert" ] || ! in_powershell "$base" "$convert"; then
  fail "README.txt: more than 1024 bytes: the runs did not convert"
elif [ -z "$joins" ]; then
  fail "README.txt: more than 1024 bytes: no way to join the runs"
else
  while IFS= read -r join; do
    dir=$(mktemp -d -p "$work")
    mkdir "$dir/pieces"
    cp "$base"/pieces/part*.bin "$dir/pieces/"
    cp "$base/original.bin" "$dir/"
    case $join in
      'C:\orvalinth> '*) in_cmd "$dir" "${join#C:\\orvalinth> }" > /dev/null ;;
      *) in_powershell "$dir" "${join#PS C:\\orvalinth> }" ;;
    esac
    cmp -s "$dir/original.bin" "$dir/image.bin" &&
      ok "README.txt: 3000 bytes cut, converted and joined: $join" ||
      fail "README.txt: 3000 bytes do not come back whole: $join"
  done <<< "$joins"
fi
# The cmd script for the runs: each run converted, or errorlevel 1 at the
# first that fails, on the runs orvalinth-prepare.exe cut, and for every
# way a run can be missing or fail, a second run over the first's logs
# among them; in a folder whose name has a space too.
runs=$(grep -l 'call :one' "$work"/block.* | head -n 1)
runs_folder() {  # where in the fresh folder
  local dir
  dir=$(fresh)
  mkdir -p "$dir/$1"
  cp "$dir/orvalinth.exe" "$dir/$1/" 2>/dev/null
  sed 's/$/\r/' "$runs" > "$dir/$1/runs.cmd"
  cp -r "$base/pieces" "$dir/$1/"
  rm -f "$dir/$1"/pieces/*.bin "$dir/$1"/pieces/*.log
  echo "$dir/$1"
}
run_runs() { in_cmd "$1" "runs.cmd${2:+ $2}" | tr -d '\r'; echo "errorlevel ${PIPESTATUS[0]}"; }
if [ -z "$runs" ]; then
  fail "README.txt: more than 1024 bytes: no cmd script that converts the runs"
else
  for where in . 'First Last'; do
    dir=$(runs_folder "$where")
    said=$(run_runs "$dir" 3)
    [ "$said" = $'converted\nerrorlevel 0' ] && cmp -s <(cat "$dir"/pieces/part*.bin) "$base/original.bin" &&
      ok "README.txt: the cmd script converts every run, in '$where'" ||
      fail "README.txt: the cmd script does not convert the runs in '$where': $said"
  done
  # Each way to fail, made in a folder that converted once already.
  runs_fails() {  # what, how the folder is made worse, the count to give
    local dir said
    dir=$(runs_folder .)
    run_runs "$dir" 3 > /dev/null
    (cd "$dir" && eval "$2")
    said=$(run_runs "$dir" "$3")
    [ "$said" = $'a run did not convert\nerrorlevel 1' ] &&
      ok "README.txt: the cmd script stops with errorlevel 1: $1" ||
      fail "README.txt: the cmd script passes: $1: $said"
  }
  runs_fails "a run that fails, its old log saying Done..." 'rm pieces/part0001.bin && mkdir pieces/part0001.bin' 3
  runs_fails "a missing piece" 'rm pieces/part0001.hex' 3
  runs_fails "a piece that is a folder" 'rm pieces/part0001.hex && mkdir pieces/part0001.hex' 3
  runs_fails "a read-only log from the run before" 'chmod 444 pieces/part0001.log' 3
  runs_fails "another count than orvalinth-prepare.exe said" : 4
  # Another program in its place, which ends with errorlevel 0 and says
  # nothing of Done...
  runs_fails "a run that never says Done..." 'cp orvalinth-prepare.exe orvalinth.exe' 3
  dir=$(runs_folder .)
  said=$(run_runs "$dir" "")
  [ "${said##*$'\n'}" = "errorlevel 1" ] && [ -z "$(ls "$dir"/pieces/*.bin 2>/dev/null)" ] &&
    ok "README.txt: the cmd script with no count converts nothing, errorlevel 1" ||
    fail "README.txt: the cmd script with no count: $said"
fi
# A run that fails stops the conversion.
dir=$(fresh)
mkdir "$dir/pieces"
printf 4142 > "$dir/pieces/part0000.hex"
mkdir "$dir/pieces/part0001.bin"
printf 4344 > "$dir/pieces/part0001.hex"
in_powershell "$dir" "$convert" 2> "$dir/said.txt" && fail "README.txt: a run that fails does not stop the conversion" ||
  { grep -q 'part0001.hex did not convert' "$dir/said.txt" && ok "README.txt: a run that fails stops the conversion" ||
    fail "README.txt: a run that fails is not named"; }
# A run that never says Done... stops it too: a stand-in ahead on PATH.
dir=$(fresh)
mkdir "$dir/pieces" "$dir/stand-ins"
printf 4142 > "$dir/pieces/part0000.hex"
printf '#!/usr/bin/env bash\necho ORVALINTH\n' > "$dir/stand-ins/orvalinth_exe"
chmod 755 "$dir/stand-ins/orvalinth_exe"
PATH=$dir/stand-ins:$PATH in_powershell "$dir" "$convert" 2> "$dir/said.txt" &&
  fail "README.txt: a run that never says Done... does not stop the conversion" ||
  { grep -q 'part0000.hex did not convert' "$dir/said.txt" && ok "README.txt: a run that never says Done... stops the conversion" ||
    fail "README.txt: a run that never says Done... is not named"; }

# The checks for a failed conversion: the .cmd script the same as the
# README's, and both it and the PowerShell one right on a good input and on a
# missing one. Wine's find cannot search the console text of a run that
# failed later, so a failed write is left to Windows itself.
script=$(grep -l 'orvalinth.exe clean.hex' $(grep -l 'find "Error:"' "$work"/block.*) | head -n 1)
sed -n '/^### Checking for a failed conversion in a script/,/^## /p' "$readme_md" |
  awk '/^```/ { if (inside) { inside = 0; if (plain) exit; next } inside = 1; plain = ($0 == "```"); next }
       inside && plain' > "$work/from-readme.cmd"
if [ -z "$script" ]; then
  fail "README.txt: no script that checks for a failed conversion"
else
  cmp -s "$script" "$work/from-readme.cmd" && ok "the check script is the same in README.md" ||
    fail "the check script of README.md is not README.txt's"
  # A folder with the script, as check.cmd, and the clean hex.
  check_folder() {
    local dir
    dir=$(fresh)
    sed 's/$/\r/' "$script" > "$dir/check.cmd"
    printf 48656c6c6f > "$dir/clean.hex"
    echo "$dir"
  }
  # What the script said in cmd, and its errorlevel.
  run_check() { in_cmd "$1" check.cmd | tr -d '\r'; echo "errorlevel ${PIPESTATUS[0]}"; }
  dir=$(check_folder)
  said=$(run_check "$dir")
  [ "$said" = $'converted\nerrorlevel 0' ] && [ "$(cat "$dir/image.bin")" = Hello ] &&
    ok "the check script passes a good conversion" ||
    fail "the check script fails a good conversion: $said"
  rm "$dir/clean.hex"
  said=$(run_check "$dir")
  [ "$said" = $'conversion failed\nerrorlevel 1' ] &&
    ok "the check script fails a missing input" ||
    fail "the check script passes a missing input: $said"
  # A log that cmd cannot create: the program never runs, and cmd's own
  # "Access denied" leaves errorlevel 0.
  dir=$(check_folder)
  mkdir "$dir/orvalinth.log"
  said=$(run_check "$dir")
  [ "${said##*$'\n'}" = "errorlevel 1" ] && grep -q 'conversion failed' <<< "$said" && [ ! -e "$dir/image.bin" ] &&
    ok "the check script fails a log that cannot be created" ||
    fail "the check script passes a log that cannot be created: $said"
  # The log of an earlier run that said Done..., read-only, so that this run
  # cannot write its own: the program never runs, and the old log must not
  # speak for it.
  if [ "$(id -u)" -eq 0 ]; then
    echo "skip an earlier run's read-only log: as root, wine writes a read-only file, so no run is kept from it"
  else
    dir=$(check_folder)
    printf 'Done...\r\n' > "$dir/orvalinth.log"
    chmod 444 "$dir/orvalinth.log"
    rm "$dir/clean.hex"
    said=$(run_check "$dir")
    [ "$said" = $'conversion failed\nerrorlevel 1' ] &&
      ok "the check script fails where only an earlier run's log says Done..." ||
      fail "the check script passes on an earlier run's log: $said"
  fi
  # A write that fails: the output a folder, so that it cannot be created.
  dir=$(check_folder)
  mkdir "$dir/image.bin"
  said=$(run_check "$dir")
  [ "$said" = $'conversion failed\nerrorlevel 1' ] &&
    ok "the check script fails an output that cannot be written" ||
    fail "the check script passes an output that cannot be written: $said"
fi
ps_check=$(grep -A1 -xF '$log = .\orvalinth.exe clean.hex image.bin' "$work/powershell.txt")
dir=$(fresh)
printf 48656c6c6f > "$dir/clean.hex"
in_powershell "$dir" "$ps_check" 2>/dev/null && [ "$(cat "$dir/image.bin")" = Hello ] &&
  ok "the PowerShell check passes a good conversion" ||
  fail "the PowerShell check fails a good conversion"
rm "$dir/clean.hex"
in_powershell "$dir" "$ps_check" 2>&1 | grep -q "conversion failed" &&
  ok "the PowerShell check fails a missing input" || fail "the PowerShell check passes a missing input"

# The PowerShell trap: what Windows PowerShell 5.1's > saves, UTF-16 with a
# byte-order mark and CR LF, converts to noise; what Set-Content saves, to
# the bytes.
dir=$(fresh)
{ printf '\xFF\xFE'; printf '48656c6c6f\r\n' | iconv -f ASCII -t UTF-16LE; } > "$dir/dump.hex"
printf 48656c6c6f > "$dir/ascii.hex"
(cd "$dir" && orvalinth_exe dump.hex noise.bin > /dev/null && orvalinth_exe ascii.hex hello.bin > /dev/null)
if grep -qF '"48656c6c6f" > dump.hex' "$readme_txt" &&
   grep -qF 'Set-Content dump.hex "48656c6c6f" -NoNewline -Encoding Ascii' "$readme_txt" &&
   [ "$(cat "$dir/hello.bin")" = Hello ] && ! cmp -s "$dir/noise.bin" "$dir/hello.bin"; then
  ok "README.txt: the PowerShell trap"
else
  fail "README.txt: the PowerShell trap is not shown as it is"
fi

# The zip's texts are for Windows users: no command, path or idea of
# another system.
for text in "$readme_txt" "$(dirname "$readme_txt")/LICENSE.txt"; do
  found=$(tr -d '\r' < "$text" |
    grep -nE "Linux|POSIX|Debian|/dev/|/usr/|/proc/|\\\$ |\\b(tr|sed|cut|grep|awk|iconv|printf|ulimit|man|sudo|apt) +-|\\bhead -n|\\bsymbolic link|overlay" || true)
  if [ -z "$found" ]; then
    ok "$(basename "$text"): nothing of another system"
  else
    fail "$(basename "$text") speaks of another system:"
    echo "$found"
  fi
done
exit "$failed"

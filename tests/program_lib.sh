# Exits 77, saying why, where strace is missing or cannot trace.
strace_or_skip() {
  command -v strace >/dev/null || { echo "no strace: skipped"; exit 77; }
  strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
}

# Only orvalinth-prepare's own lines in said.txt, its standard error: a
# sanitizer's report of a leak, which leaves the status as it was, would be
# there too.
said_only_its_own() {
  ! tr -d '\r' < said.txt | grep -v -e '^orvalinth-prepare: ' -e '^  as ' | grep -q .
}

# The program a check runs, as `program_behind WORK PROGRAM [EMULATOR WORDS...]`:
# the program itself, or where it needs an emulator (a build for another
# CPU), a script in WORK that starts it there, so that every command of the
# check runs it the same way. Prints the path to run.
program_behind() {
  local work=$1 prog
  prog=$(realpath "$2")
  shift 2
  if (($# == 0)); then
    echo "$prog"
    return
  fi
  local script
  script=$work/emulated-$(basename "$prog")
  printf '#!/usr/bin/env bash\nexec %s "$@"\n' "$(printf '%q ' "$@" "$prog")" > "$script"
  chmod 755 "$script"
  echo "$script"
}

# Exits 77 where a tool is missing, naming the Debian package that has it.
need_tools() {
  local tool package
  for tool in "$@"; do
    command -v "$tool" >/dev/null && continue
    case $tool in
      od | sha256sum | basenc) package=coreutils ;;
      hexdump) package=bsdextrautils ;;
      objcopy | objdump | readelf) package=binutils ;;
      iconv) package=libc-bin ;;
      cc) package=gcc ;;
      *) package=$tool ;;
    esac
    echo "no $tool (Debian's $package): skipped"
    exit 77
  done
}

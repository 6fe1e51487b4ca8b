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

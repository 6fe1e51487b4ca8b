#!/usr/bin/env bash
# Mutation testing, by hand: makes single changes to the sources (comparisons
# flipped, bounds moved by one, a check's result turned round, statuses and
# verdicts swapped, a statement taken out), builds each change in a build
# folder of its own, runs the default suite against it, and lists each change
# the suite let through. Each survivor must have a verdict in
# tests/mutation_verdicts.txt, one a line:
#
#   FILE<TAB>CHANGE<TAB>THE LINE AS IT STANDS<TAB>VERDICT<TAB>WHY
#
# VERDICT is "equivalent" (no input tells it apart), "no worse" (what it does
# differently is no fault), or "real" (a fault the suite must be made to see).
# A survivor without a verdict, or with "real", fails the run; so does a
# verdict that names no change made any more, which is listed to be removed.
# Usage: mutation.sh [-j JOBS] [-o FOLDER] [-c CHANGES] [PATH...]  (default
# src/prepare). -c tries only the changes listed in CHANGES, lines as in a
# run's FOLDER/changes.txt: survivors tried again once rows were added. Such
# a run cannot tell a verdict no longer needed, and checks none for that.
set -u
here=$(dirname "$(realpath "$0")")
checkout=$(dirname "$here")
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
out= only=
while getopts 'j:o:c:' option; do
  case $option in
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    c) only=$(realpath "$OPTARG") || exit 2 ;;
    *) echo "usage: mutation.sh [-j JOBS] [-o FOLDER] [-c CHANGES] [PATH...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
(($# > 0)) || set -- src/prepare
[ -n "$out" ] || out=$(mktemp -d)
mkdir -p "$out"
verdicts=$here/mutation_verdicts.txt
# The tracked files as they stand now, so that what is edited during a run
# changes nothing of it.
source_dir=$out/pristine
rm -rf "$source_dir"
mkdir -p "$source_dir"
(cd "$checkout" && git ls-files -z | xargs -0 cp --parents -t "$source_dir")

# The changes: FILE<TAB>LINE<TAB>NTH<TAB>FROM<TAB>TO, one a line. NTH counts
# FROM's places on the line, so that each place is its own change. Comments
# and preprocessor lines are left alone.
list_changes() {
  local file
  (cd "$checkout" && git ls-files -- "$@" | grep -E '\.(cpp|hpp)$') | while read -r file; do
    awk -v file="$file" '
      BEGIN {
        # FROM=>TO, the pairs apart by @; each with the spaces it stands in.
        n = split(" == => != @ != => == @ < => <= @ <= => < @ > => >= @ >= => > @ && => || @" \
                  " || => && @+ 1=>+ 2@- 1=>- 2@ + 1=>@ - 1=>@return 1;=>return 0;@return 0;=>return 1;@" \
                  "HOLDS=>REFUSED@REFUSED=>HOLDS@DOES_NOT_APPLY=>HOLDS@WRITTEN=>UNUSABLE@" \
                  "UNUSABLE=>WRITTEN@REFUSED_INPUT=>UNUSABLE@if (!=>if (@while (!=>while (@" \
                  "++=>--@break;=>;@continue;=>;", pairs, "@")
        for (i = 1; i <= n; i++) {
          split(pairs[i], fromto, "=>")
          from[i] = fromto[1]; to[i] = fromto[2]
          if (from[i] == "") { print "an empty change: " pairs[i] > "/dev/stderr"; exit 1 }
        }
      }
      { text = $0; sub(/^[ \t]+/, "", text) }
      text ~ /^(\/\/|#|\*)/ || text == "" { next }
      {
        for (i = 1; i <= n; i++) {
          rest = $0; nth = 0
          while ((at = index(rest, from[i])) > 0) {
            nth++
            printf "%s\t%d\t%d\t%s\t%s\n", file, NR, nth, from[i], to[i]
            rest = substr(rest, at + length(from[i]))
          }
        }
      }' "$source_dir/$file"
  done
}

# The default suite, but for release_source, which checks the release
# scripts on a git checkout or a tarball, and a copy here is neither.
# Its standard input is none: a change that reads it would take the
# worker's list of changes.
run_suite() {  # build folder
  (cd "$1" && timeout 900 ctest -j 2 --stop-on-failure --timeout 120 -E '^release_source$' > ctest.log 2>&1 < /dev/null)
}

# A worker: its own copy of the source and build, one change at a time.
worker() {  # number; the changes come on standard input
  local me=$1 tree=$out/tree$1 build=$out/build$1
  rm -rf "$tree"
  mkdir -p "$tree"
  cp -r "$source_dir/." "$tree/"
  cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DORVALINTH_VALGRIND=OFF > /dev/null 2>&1 &&
    cmake --build "$build" -j 2 > /dev/null 2>&1 || { echo "worker $me: the unchanged tree does not build" >&2; return 1; }
  # A suite that fails unchanged would kill every change.
  run_suite "$build" || { echo "worker $me: the suite fails on the unchanged tree: $build/ctest.log" >&2; return 1; }
  local file line nth from to
  while IFS=$'\t' read -r file line nth from to; do
    cp "$source_dir/$file" "$tree/$file"
    awk -v line="$line" -v nth="$nth" -v from="$from" -v to="$to" '
      NR == line {
        out = ""; rest = $0
        for (k = 1; k <= nth; k++) {
          at = index(rest, from)
          out = out substr(rest, 1, at - 1) (k == nth ? to : from)
          rest = substr(rest, at + length(from))
        }
        $0 = out rest
      }
      { print }' "$source_dir/$file" > "$tree/$file"
    local result
    if ! cmake --build "$build" -j 2 > "$build/build.log" 2>&1 < /dev/null; then
      result=unbuilt
    elif run_suite "$build"; then
      result=survived
    else
      result=killed
    fi
    local text
    text=$(sed -n "${line}p" "$source_dir/$file" | sed 's/^[ \t]*//')
    printf '%s\t%s > %s #%s\t%s\t%s\n' "$file" "$from" "$to" "$nth" "$text" "$result"
    cp "$source_dir/$file" "$tree/$file"
  done
  # Back as it was, so that a later run starts from the unchanged tree.
  cmake --build "$build" -j 2 > /dev/null 2>&1
}

if [ -n "$only" ]; then
  # Each listed change must still be one this source makes.
  list_changes "$@" > "$out/all-changes.txt"
  if ! grep -vxF -f "$out/all-changes.txt" "$only" > "$out/unknown.txt"; then
    cp "$only" "$out/changes.txt"
  else
    echo "changes this source no longer makes: $out/unknown.txt" >&2
    exit 1
  fi
else
  list_changes "$@" > "$out/changes.txt"
fi
[ -s "$out/changes.txt" ] || { echo "no change to try" >&2; exit 1; }
total=$(wc -l < "$out/changes.txt")
echo "$total changes over $*; $jobs builds at once, in $out"
pids=()
for ((k = 0; k < jobs; k++)); do
  awk -v k="$k" -v jobs="$jobs" '(NR - 1) % jobs == k' "$out/changes.txt" | worker "$k" > "$out/results$k.txt" &
  pids+=($!)
done
# A worker that could not start tried none of its changes: the run proves
# nothing, and fails.
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
cat "$out"/results*.txt > "$out/results.txt"

# The verdicts, keyed by file, change and the line's text.
awk -F '\t' -v verdicts="$verdicts" -v subset="${only:+1}" '
  BEGIN {
    while ((getline row < verdicts) > 0) {
      if (row ~ /^#/ || row == "") continue
      split(row, field, "\t")
      key = field[1] "\t" field[2] "\t" field[3]
      verdict[key] = field[4]; why[key] = field[5]; named[key] = 1
    }
  }
  { key = $1 "\t" $2 "\t" $3; made[key] = 1; count[$1 "\t" $4]++; files[$1] = 1 }
  $4 == "survived" {
    if (!(key in verdict)) { print "NO VERDICT\t" $0; bad = 1 }
    else if (verdict[key] == "real") { print "REAL\t" $0 "\t" why[key]; bad = 1 }
    else survivors[verdict[key]]++
  }
  END {
    for (f in files)
      printf "%s: %d killed, %d survived, %d did not build\n", f, count[f "\tkilled"],
             count[f "\tsurvived"], count[f "\tunbuilt"] | "sort"
    close("sort")
    for (v in survivors) printf "survivors judged %s: %d\n", v, survivors[v]
    # Only for the files this run changed: a run over fewer files says
    # nothing of the others.
    for (key in named) {
      if (subset) break
      split(key, k, "\t")
      if ((k[1] in files) && !(key in made)) { print "STALE VERDICT\t" key; bad = 1 }
    }
    exit bad
  }' "$out/results.txt" || status=1
exit "$status"

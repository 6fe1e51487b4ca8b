#!/usr/bin/env bash
# Finds rows that fail now and then: runs a preset's whole suite N times, K
# at a time, on a few loaded cores, each of the K in a build of its own (and
# under wine a prefix of its own, since two suites in one build would share
# its wine session), then lists every row that failed at least once, with
# its output. By hand, not by CI:
#
#   bash tests/flakiness.sh [-n N] [-k K] [-c CORES] PRESET
#
# N defaults to 20, K to 4, CORES (for taskset) to 0,1. Beside the suites a
# busy loop runs on each of the cores, as another build would. Exits 1 when
# any row failed.
set -u
runs=20
at_once=4
cores=0,1
while getopts n:k:c: option; do
  case $option in
    n) runs=$OPTARG ;;
    k) at_once=$OPTARG ;;
    c) cores=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { echo "usage: flakiness.sh [-n N] [-k K] [-c CORES] PRESET" >&2; exit 2; }
preset=$1
src=$(cd "$(dirname "$0")/.." && pwd)
work=$src/build/flakiness-$preset
rm -rf "$work"
mkdir -p "$work"

# K builds, each configured and built once.
for k in $(seq "$at_once"); do
  options=()
  if [ "$preset" = windows-x86 ]; then
    options=("-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEDEBUG=-all;LC_ALL=C.UTF-8;WINEPREFIX=$work/wine-$k;wine")
  fi
  cmake --preset "$preset" -B "$work/build-$k" "${options[@]}" > "$work/configure-$k.log" 2>&1 &&
    cmake --build "$work/build-$k" -j4 > "$work/build-$k.log" 2>&1 ||
    { echo "build $k failed:"; tail -n 20 "$work/build-$k.log" "$work/configure-$k.log"; exit 1; }
done

# The load: one busy loop a core, ended with this script.
load=()
for core in ${cores//,/ }; do
  taskset -c "$core" bash -c 'while :; do :; done' &
  load+=($!)
done
trap 'kill "${load[@]}" 2>/dev/null' EXIT

started=0
while [ "$started" -lt "$runs" ]; do
  batch=()
  for k in $(seq "$at_once"); do
    [ "$started" -lt "$runs" ] || break
    started=$((started + 1))
    log=$work/run-$started.log
    taskset -c "$cores" ctest --test-dir "$work/build-$k" -j4 --output-on-failure \
      --timeout 600 > "$log" 2>&1 &
    batch+=($!)
  done
  wait "${batch[@]}"
  echo "$started of $runs runs done"
done

# Every row that failed, how often, and what it printed each time.
: > "$work/failed.txt"
for log in "$work"/run-*.log; do
  grep -E '^\s+[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Exception|Not Run)' "$log" |
    sed -E 's/^\s+[0-9]+ - //; s/  # GetParam.*//; s/ \(.*//' | sed "s|\$| $log|" >> "$work/failed.txt"
  grep -q 'tests passed' "$log" || echo "(no summary) $log" >> "$work/failed.txt"
done
if [ ! -s "$work/failed.txt" ]; then
  echo "0 failures in $runs runs of $preset, $at_once at a time on cores $cores"
  exit 0
fi
echo "rows that failed in $runs runs of $preset, $at_once at a time on cores $cores:"
cut -d ' ' -f 1 "$work/failed.txt" | sort | uniq -c
while read -r row log; do
  echo "== $row, in $log"
  awk -v row="$row" 'index($0, row) && /Test +#/ { show = 1 } show { print } show && /^ *Start / { exit }' "$log" |
    head -n 80
done < "$work/failed.txt"
exit 1

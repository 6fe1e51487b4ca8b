#!/usr/bin/env bash
# Starts or ends the wine session the Windows suite runs in. A session's
# first program starts wine's services, and they, and the server, keep that
# program's standard output and error open until the session ends: a test
# that happened to start the session would wait on its own output for the
# whole suite. So the session is started here, on /dev/null, before any
# test, and kept between tests; the suite's end takes it down.
# Run as `wine_session.sh start|stop EMULATOR WORDS...`, the words ending in
# the wine that runs a Windows program.
set -u
action=$1
shift
# The emulator's words, with wineserver in place of wine.
server=("${@:1:$#-1}" wineserver)
# wine's programs and their output, kept for when one fails.
quietly() {
  local log status
  log=$(mktemp)
  "$@" < /dev/null > "$log" 2>&1
  status=$?
  [ "$status" -eq 0 ] || cat "$log"
  rm -f "$log"
  return "$status"
}
case $action in
  start)
    # A session left by the tests' discovery ends first: it was started on
    # the discovery's output.
    "${server[@]}" -w
    # A prefix not made yet is made by a session of its own: the server
    # below needs its folder.
    prefix=$("${@:1:$#-1}" printenv WINEPREFIX) || prefix=$HOME/.wine
    if [ ! -e "$prefix/system.reg" ]; then
      quietly "$@" wineboot --init || exit 1
      "${server[@]}" -w
    fi
    # Kept a minute after its last program, should the suite's end not come.
    quietly "${server[@]}" -p60 || exit 1
    quietly "$@" wineboot || exit 1
    echo "a wine session started for the suite"
    ;;
  stop)
    "${server[@]}" -k
    "${server[@]}" -w
    echo "the suite's wine session ended"
    ;;
  *)
    echo "wine_session.sh: start or stop, not '$action'" >&2
    exit 2
    ;;
esac

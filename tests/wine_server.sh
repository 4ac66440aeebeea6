#!/bin/sh
# Starts the wineserver of $WINEPREFIX for a run of tests (start), or ends it (end).
#
# wine starts its server with no grace time (-p0): the server goes down the moment the last
# program under it ends, so a test that starts in that moment meets a server on its way out
# and can be ended with status 1 before its program runs. The server started here stays up
# until 30 seconds after the last program ends, which no gap between the tests of a run
# reaches; the last test of the run ends it, and a run cut short leaves it that long only.
# Usage: wine_server.sh WINESERVER start|end
set -u
wineserver=$1
"$wineserver" -k 2>/dev/null # none running is the state wanted
"$wineserver" -w
case $2 in
  start)
    # The server stays in the background with the descriptors it was given, and ctest
    # waits for the end of a test's output: it gets a file that only this script reads.
    errors=$(mktemp)
    "$wineserver" -p30 </dev/null >/dev/null 2>"$errors"
    status=$?
    cat "$errors" >&2
    rm -f "$errors"
    exit $status
    ;;
  end) exit 0 ;;
  *) echo "usage: $0 WINESERVER start|end" >&2; exit 2 ;;
esac

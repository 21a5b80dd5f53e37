#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, in the prefix and display that ./test --windows
# prepares (WINEPREFIX, DISPLAY); Wine's own messages are kept out of the program's output.
export WINEDEBUG=${WINEDEBUG:--all}
exec /usr/lib/wine/wine "$@"

#!/bin/sh
# Runs a command on the X display named by DISPLAY (the one xvfb-run made) under the
# window manager openbox, as on a desktop, and exits with the command's status.
#   tests/support/under-window-manager.sh /usr/bin/openbox COMMAND [ARGUMENT]...
# A bare X server lets the keyboard go to whatever window the pointer is over; a window
# manager gives it to a window it maps and hands it back when the window goes, and draws
# the title bars. The window tests need that to see what a user sees: a message box that
# takes the keyboard from a dialog and gives it back, and the caption in its title bar.
set -u
wm=$1
shift

# openbox runs the --startup command once it manages the display; the command runs
# only after that.
ready=$(mktemp -d) || exit 2
"$wm" --sm-disable --startup "touch '$ready/up'" >/dev/null 2>&1 &
wm_pid=$!
waited=0
while [ ! -e "$ready/up" ]; do
  if ! kill -0 "$wm_pid" 2>/dev/null || [ "$waited" -ge 1000 ]; then
    echo "the window manager $wm did not start on display ${DISPLAY:-(none)}" >&2
    kill "$wm_pid" 2>/dev/null
    rm -rf "$ready"
    exit 2
  fi
  sleep 0.01
  waited=$((waited + 1))
done
rm -rf "$ready"

"$@"
status=$?
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
exit "$status"

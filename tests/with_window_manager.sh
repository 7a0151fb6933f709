#!/bin/sh
# Runs a test program on a virtual X server of the given size under a small
# window manager (openbox), which frames and places windows as a desktop's
# does: title bars, borders, its own ideas of where a window goes.
#   with_window_manager.sh WIDTHxHEIGHT program [arguments]
# Skipped (77) where the X server or the window manager is missing. The
# display number is the first free one the server finds, so that runs side
# by side never share a server.
set -u
size="$1"
shift
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing (scripts/setup test installs it), so no real window manager can be had"
        exit 77
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrap-wm.XXXXXX")
xpid=""
wmpid=""
cleanup() {
    [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits until the file is there and not empty, or says why not and fails:
# the process that makes it ended, or 20 s went by.
#   await FILE PID WHAT LOG
await() {
    i=0
    while [ ! -s "$1" ]; do
        i=$((i + 1))
        if [ "$i" -gt 200 ] || ! kill -0 "$2" 2>/dev/null; then
            echo "$3 did not start:"
            cat "$4"
            exit 1
        fi
        sleep 0.1
    done
}

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
await "$work/display" "$xpid" "the X server" "$work/xvfb.log"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# Its own configuration folder: the defaults, whatever the user has.
XDG_CONFIG_HOME="$work/config" openbox --sm-disable --startup "sh -c \"echo up >$work/ready\"" \
    >"$work/openbox.log" 2>&1 &
wmpid=$!
await "$work/ready" "$wmpid" "the window manager" "$work/openbox.log"

export QT_QPA_PLATFORM=xcb
"$@"

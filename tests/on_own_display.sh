#!/bin/sh
# Runs a command under an X server of its own (Xvfb, a 1280x900 screen), with
# DISPLAY naming it, and stops the server after. The server picks a free
# display number itself and holds it before it says which: two runs started
# at once never take the same number, as they can with xvfb-run -a, which
# looks for a free number first and starts the server on it after.
#   on_own_display.sh COMMAND [ARGUMENTS...]
# Exits with the command's status.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrap-display.XXXXXX") || exit 1
server=""
stop_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
# The number is written once the server takes connections.
for _ in $(seq 1 400); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb ended before it took a display:" >&2
        cat "$work/server.log" >&2
        server=""
        exit 1
    fi
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb took no display within 20 s" >&2
    exit 1
fi
DISPLAY=":$(cat "$work/display")" "$@"

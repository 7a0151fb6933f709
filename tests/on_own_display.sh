#!/bin/sh
# Runs a command under an X server of its own (Xvfb, a 1280x900 screen), with
# DISPLAY naming it, and stops the server after. The server is asked for a
# number picked at random far above those people and xvfb-run choose by hand,
# and holds it before it says it is ready; a number already taken makes it
# end at once, and the next is tried. So two runs started at once never share
# a server, as they can with xvfb-run -a, which looks for a free number first
# and starts the server on it after.
#   on_own_display.sh [--no-reset] COMMAND [ARGUMENTS...]
# A server with no desktop resets itself whenever its last client goes, as a
# bare X server does; --no-reset keeps it as a desktop's server stays, for a
# command that starts one program after another. Exits with the command's
# status.
set -u
reset=""
if [ "${1:-}" = "--no-reset" ]; then
    reset=-noreset
    shift
fi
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

number=$(( ($$ * 7919 + $(date +%N | sed 's/^0*//;s/^$/0/')) % 50000 + 1000 ))
for _ in $(seq 1 50); do
    : >"$work/ready"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x900x24 -nolisten tcp $reset 3>"$work/ready" \
        2>"$work/server.log" &
    server=$!
    # The number is written once the server takes connections.
    for _ in $(seq 1 400); do
        [ -s "$work/ready" ] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$work/ready" ] && break
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
    number=$((number + 1))
done
if [ -z "$server" ]; then
    echo "no X server could be started:" >&2
    cat "$work/server.log" >&2
    exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
if [ "$status" -ne 0 ] && [ -s "$work/server.log" ]; then
    echo "what the X server on :$number said:" >&2
    cat "$work/server.log" >&2
fi
exit "$status"

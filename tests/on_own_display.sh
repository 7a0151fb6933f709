#!/bin/sh
# Runs a command under an X server of its own (Xvfb), with DISPLAY naming
# it, and stops the server after:
#   on_own_display.sh [--no-reset] [--size WIDTHxHEIGHT] [--window-manager]
#                     COMMAND [ARGUMENTS...]
# The server is asked for a number picked at random far above those people
# and xvfb-run choose by hand, and holds it before it says it is ready; a
# number already taken makes it end at once, and the next is tried. So two
# runs started at once never share a server, as they can with xvfb-run -a,
# which looks for a free number first and starts the server on it after.
#
# --size       the screen's size (1280x900 unless given).
# --no-reset   a server with no desktop resets itself whenever its last
#              client goes, as a bare X server does; this keeps it as a
#              desktop's server stays, for a command that starts one program
#              after another.
# --window-manager  a small window manager (openbox, with its defaults
#              whatever the user has) frames and places the windows as a
#              desktop's does: title bars, borders, its own ideas of where a
#              window goes. The command runs once it is up, on the X
#              platform (QT_QPA_PLATFORM=xcb), with the manager's process id
#              in KESTRAP_WINDOW_MANAGER_PID; skipped (77) where the server or
#              the manager is not installed.
# Exits with the command's status.
set -u
reset=""
size=1280x900
manager=no
while [ $# -gt 0 ]; do
    case "$1" in
    --no-reset) reset=-noreset ;;
    --size)
        size="$2"
        shift
        ;;
    --window-manager) manager=yes ;;
    *) break ;;
    esac
    shift
done
if [ "$manager" = yes ]; then
    for tool in Xvfb openbox; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$tool is missing (scripts/setup test installs it), so no real window manager can be had"
            exit 77
        fi
    done
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrap-display.XXXXXX") || exit 1
server=""
wm=""
stop_server() {
    # The manager may have been left stopped by the command.
    for pid in $wm $server; do
        kill "$pid" 2>/dev/null
        kill -CONT "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Waits until the file is there and not empty, or until the process that
# makes it ends or 20 s go by; fails in those cases.
#   await FILE PID
await() {
    for _ in $(seq 1 400); do
        [ -s "$1" ] && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.05
    done
    [ -s "$1" ]
}

number=$(( ($$ * 7919 + $(date +%N | sed 's/^0*//;s/^$/0/')) % 50000 + 1000 ))
for _ in $(seq 1 50); do
    : >"$work/ready"
    Xvfb ":$number" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp $reset 3>"$work/ready" \
        2>"$work/server.log" &
    server=$!
    # The number is written once the server takes connections.
    await "$work/ready" "$server" && break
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
DISPLAY=":$number"
export DISPLAY

if [ "$manager" = yes ]; then
    XDG_CONFIG_HOME="$work/config" openbox --sm-disable --startup "sh -c \"echo up >$work/wm-ready\"" \
        >"$work/openbox.log" 2>&1 &
    wm=$!
    if ! await "$work/wm-ready" "$wm"; then
        echo "the window manager did not start:" >&2
        cat "$work/openbox.log" >&2
        exit 1
    fi
    KESTRAP_WINDOW_MANAGER_PID=$wm
    QT_QPA_PLATFORM=xcb
    export KESTRAP_WINDOW_MANAGER_PID QT_QPA_PLATFORM
fi

status=0
"$@" || status=$?
if [ "$status" -ne 0 ] && [ -s "$work/server.log" ]; then
    echo "what the X server on :$number said:" >&2
    cat "$work/server.log" >&2
fi
exit "$status"

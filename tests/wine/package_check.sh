#!/bin/sh
# The zip as a user gets it: unpacked into a folder of its own, away from the
# build, and run under Wine with nothing but what it holds (no WINEPATH to
# the build's DLLs). kestrap-play.exe checks a program, plays it on the
# simulated board, stops cleanly on Ctrl+C after the step being sent, and
# plays it on a COM port backed by a pseudo-terminal while the far side
# talks back; then the panel connects on that port and centres all
# (panel_check.sh).
#   package_check.sh ZIP
# Run by scripts/windows test, with the pseudo-terminal pair program of its
# tests (KESTRAP_PTYPAIR). The Wine prefix is a fresh one of its own, as a
# new user's would be, and goes with the check.
set -eu
zip=$1
here=$(cd "$(dirname "$0")" && pwd)
: "${KESTRAP_PTYPAIR:?}"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrap-package.XXXXXX")
keep=$work/keep
export WINEPREFIX=$work/prefix
cleanup() {
    rm -f "$keep"
    [ -z "${far:-}" ] || kill "$far" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "package check: FAIL: $*" >&2
    failed=1
}
pass() { echo "package check: ok: $*"; }

cd "$work"
env -u DISPLAY wineboot -i >wineboot.log 2>&1 || { cat wineboot.log >&2; exit 1; }
cmake -E tar xf "$zip"
play=$work/kestrap-windows-x64/kestrap-play.exe
[ -f "$play" ] || { echo "package check: no kestrap-play.exe in $zip" >&2; exit 1; }
unset WINEPATH
run() { env -u DISPLAY -u WAYLAND_DISPLAY wine "$play" "$@"; }

# A short program: a pose, then a jump back to it.
mkdir -p short/CODE
printf '#0P120 #1P45 \r\n' >short/CODE/00.pavre
printf '#R01\r\n' >short/CODE/01.pavre
# A long one: every step takes 0.76 s on a 1200 baud line, so that a
# request to stop comes while a step is on its way.
long_step='#0P10 '
while [ ${#long_step} -lt 90 ]; do long_step="$long_step#1090"; done
long_step=$(printf '%.90s' "$long_step")
mkdir -p long/CODE
for n in 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19; do
    printf '%s\r\n' "$long_step" >"long/CODE/$n.pavre"
done

# --check finds nothing in a sound program, and says so by its status.
status=0
run --check short >check.out 2>check.err || status=$?
if [ "$status" -eq 0 ]; then pass "--check"; else fail "--check: status $status: $(cat check.err)"; fi

# On the simulated board: each step's line, with where the servos went
# (lines end as Windows ends them, with a carriage return).
status=0
run --simulate --steps 3 --period 0.1 short >sim.out 2>sim.err || status=$?
got=$(tr -d '\r' <sim.out | sed 's/^[0-9.]*  //')
expected="步骤 1  0:120 1:45  舵机 0:120 1:45 2:90 3:90 4:90 5:90
步骤 2  → 步骤 1  舵机 0:120 1:45 2:90 3:90 4:90 5:90
步骤 1  0:120 1:45  舵机 0:120 1:45 2:90 3:90 4:90 5:90"
if [ "$status" -eq 0 ] && [ "$got" = "$expected" ]; then
    pass "--simulate"
else
    fail "--simulate: status $status, printed:
$(cat sim.out sim.err)"
fi

# Plays the long program on the simulated board and sends Ctrl+C COUNT
# times early in a step (a step's line is printed when the step ends and
# the next begins); sets before and after (the lines printed then and in
# the end) and status.
interrupt() {
    rm -f stop.out
    # Started here, not through run, so that $! is the player's own process.
    env -u DISPLAY -u WAYLAND_DISPLAY wine "$play" --simulate --baud 1200 --period 0.05 long \
        >stop.out 2>stop.err &
    player=$!
    tries=0
    while ! [ -s stop.out ] && [ "$tries" -lt 300 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    before=$(wc -l <stop.out)
    i=0
    while [ "$i" -lt "$1" ]; do
        kill -INT "$player"
        sleep 0.05
        i=$((i + 1))
    done
    status=0
    wait "$player" || status=$?
    after=$(wc -l <stop.out)
    [ "$before" -gt 0 ] || fail "Ctrl+C: no step was played within 15 s: $(cat stop.err)"
}

# Ctrl+C while a step is on its way: the step goes out whole (its line is
# printed once it is over), nothing after it, and the status is 0.
interrupt 1
if [ "$status" -ne 0 ] || [ "$after" -lt $((before + 1)) ] || [ "$after" -gt $((before + 2)) ] ||
    ! tail -n 1 stop.out | tr -d '\r' | grep -q '舵机 0:10 1:90 2:90 3:90 4:90 5:90$'; then
    fail "Ctrl+C: status $status, $before lines before it, $after after:
$(cat stop.out)"
else
    pass "Ctrl+C ends after the step being sent"
fi
# A second Ctrl+C ends it at once, before the step on its way is over (so
# its line is never printed).
interrupt 2
if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
    fail "a second Ctrl+C: status $status, $before lines before it, $after after"
else
    pass "a second Ctrl+C ends at once"
fi

# A COM port backed by a pseudo-terminal: COM5 for the player (and then the
# panel), its far side read and written here. The far side talks back all along; the player
# takes what comes, and every byte of every step arrives.
ln -sfn "$work/com5" "$WINEPREFIX/dosdevices/com5"
: >"$keep"
"$KESTRAP_PTYPAIR" "$work/com5" "$work/far" "$keep" &
tries=0
while [ ! -e "$work/far" ] && [ "$tries" -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
cat "$work/far" >far.bytes &
far=$!
(
    i=0
    while [ "$i" -lt 20 ]; do
        printf 'OK\r\n' >"$work/far" || exit 0
        sleep 0.05
        i=$((i + 1))
    done
) &
talker=$!
status=0
run --port COM5 --steps 3 --period 0.2 short >port.out 2>port.err || status=$?
wait "$talker" || true
sleep 0.5
kill "$far" 2>/dev/null || true
far=
expected_bytes=$(printf '#0P120 #1P45 \r#0P120 #1P45 \r' | od -An -c)
got_bytes=$(od -An -c far.bytes)
if [ "$status" -eq 0 ] && [ "$got_bytes" = "$expected_bytes" ]; then
    pass "COM5: two steps sent while the board talked back"
else
    fail "COM5: status $status, $(cat port.err); the far side got:
$got_bytes"
fi

# The panel itself, on an X server of its own, on the same COM5. Wine's
# desktop, which the console programs above may have started with no X
# server to draw on, goes first: the panel's starts afresh on this one.
wineserver -k 2>/dev/null || true
wineserver -w
"$here/../on_own_display.sh" "$here/panel_check.sh" "$work" "$work/far" || failed=1

exit "$failed"

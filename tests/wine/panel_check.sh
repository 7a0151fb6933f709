#!/bin/sh
# The panel of the unpacked zip under Wine, on the X server that
# tests/on_own_display.sh gives it, driven by the keyboard as an operator
# would: the port typed as COM5 (a pseudo-terminal), 连接, 全部归中 while the
# far side sends bytes back, then Alt+Q. Prints what went wrong and fails;
# the far side must get exactly the six centring frames, the panel must end
# with 0 and keep the port as COM5 in the roaming settings.
#   panel_check.sh FOLDER FAR
# FOLDER holds kestrap-windows-x64/; FAR is the far side of the COM5 that
# package_check.sh has made, which this reads and writes. Run by
# package_check.sh, with WINEPREFIX set.
set -u
work=$1
far=$2
panel=$work/kestrap-windows-x64/kestrap.exe
cleanup() {
    [ -z "${reader:-}" ] || kill "$reader" 2>/dev/null
}
trap cleanup EXIT
fail() {
    echo "package check: FAIL: the panel: $*" >&2
    exit 1
}

cat "$far" >"$work/panel-far.bytes" &
reader=$!

mkdir -p "$work/program" && cd "$work/program"
timeout 120 wine "$panel" >"$work/panel.out" 2>"$work/panel.err" &
program=$!
window=
tries=0
while [ -z "$window" ] && [ "$tries" -lt 300 ]; do
    sleep 0.2
    window=$(xdotool search --name 'Kestrap' 2>/dev/null | head -n 1)
    tries=$((tries + 1))
done
[ -n "$window" ] || fail "no window within 60 s: $(cat "$work/panel.err")"
# The form has the port field first and gives it the focus; 连接 is two
# steps on, 全部归中 seven after that (the six knobs, then it).
sleep 2
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 50 COM5
xdotool key Return
sleep 0.5
xdotool key --delay 150 Tab Tab space
sleep 1
printf 'OK\r\n' >"$far"
xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Tab space
sleep 1
printf 'OK\r\n' >"$far"
xdotool key alt+q
status=0
wait "$program" || status=$?
sleep 0.3
got=$(od -An -c "$work/panel-far.bytes")
expected=$(printf '#0090#1090#2090#3090#4090#5090' | od -An -c)
[ "$got" = "$expected" ] || fail "the far side got:
$got"
[ "$status" -eq 0 ] || fail "ended with status $status: $(cat "$work/panel.err")"
kept=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Kestrap/kestrap.ini' | head -n 1)
[ -n "$kept" ] && grep -q '^port=COM5' "$kept" || fail "no port=COM5 kept in the roaming settings (${kept:-no file})"
echo "package check: ok: the panel connects on COM5, centres all, quits and keeps COM5 in $(
    echo "$kept" | sed 's|.*/drive_c/|C:/|')"

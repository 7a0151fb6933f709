#!/bin/sh
# Starts the real program under a real X server, presses Quit from the
# keyboard (Alt+Q, the button's shortcut), and expects exit code 0.
set -u
exe="$1"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cat > "$work/inner.sh" <<INNER
#!/bin/sh
"$exe" --ignored-argument &
pid=\$!
win=\$(timeout 20 xdotool search --sync --onlyvisible --name "Kestrap" | head -n 1)
if [ -z "\$win" ]; then echo "no window appeared"; kill \$pid; exit 2; fi
xdotool windowfocus --sync "\$win"
sleep 0.3
xdotool key --clearmodifiers alt+q
wait \$pid
code=\$?
echo "exit code \$code"
exit \$code
INNER
chmod +x "$work/inner.sh"
unset QT_QPA_PLATFORM
# Quitting keeps the panel's settings: in the temporary folder, not the user's.
export XDG_CONFIG_HOME="$work/config"
# Not exec: the folder is removed once the run is over.
# A bare server, which resets whenever its last client goes: the program's
# own look for a display must not leave it resetting as the program connects.
timeout 50 "$here/on_own_display.sh" "$work/inner.sh"

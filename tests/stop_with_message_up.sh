#!/bin/sh
# Starts the real program under a real X server, connects to the simulated
# board, brings up a message box (GO, with a first step that is a FIFO, which
# the panel says it cannot read), and asks the program to stop with each of
# SIGTERM, SIGINT and SIGHUP while the box is up and the port open: it must
# close the box and end with 0, as Quit does, without anyone pressing OK.
set -u
exe="$1"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir CODE && mkfifo CODE/00.pavre || exit 1
# xdotool matches window names as the locale reads them: in the C locale
# (a bare machine, a service) the Chinese titles below would match nothing.
export LC_ALL=C.UTF-8
# Quitting keeps the panel's settings: in the temporary folder, not the user's.
export XDG_CONFIG_HOME="$work/config"
cat > "$work/inner.sh" <<INNER
#!/bin/sh
panel() { xdotool search --onlyvisible --name "Kestrap 舵机" | head -n 1; }
for sig in TERM INT HUP; do
    "$exe" &
    pid=\$!
    if [ -z "\$(timeout 20 xdotool search --sync --onlyvisible --name "Kestrap 舵机")" ]; then
        echo "no window appeared"; kill \$pid; exit 2
    fi
    xdotool windowfocus --sync "\$(panel)"
    sleep 0.3
    # The focus starts in 串口 (the simulated board): Tab to 连接 and press it.
    xdotool key Tab Tab space
    sleep 0.5
    xdotool windowfocus --sync "\$(panel)"
    sleep 0.3
    # GO: the first tick, a period later, finds step 1 is no file to read.
    xdotool key --clearmodifiers alt+g
    if [ -z "\$(timeout 10 xdotool search --sync --onlyvisible --name "读取步骤")" ]; then
        echo "the message box did not come up"; kill -KILL \$pid; exit 2
    fi
    if ! ls -l /proc/\$pid/fd | grep -q /dev/pts/; then
        echo "the port is not open"; kill -KILL \$pid; exit 2
    fi
    start=\$(date +%s%N)
    kill -\$sig \$pid
    # Generously bounded: a program that waits for OK never ends by itself.
    for i in \$(seq 1 500); do
        kill -0 \$pid 2>/dev/null || break
        sleep 0.02
    done
    if kill -0 \$pid 2>/dev/null; then
        echo "SIG\$sig with the message box up: the program is still running"
        kill -KILL \$pid; exit 1
    fi
    wait \$pid
    code=\$?
    end=\$(date +%s%N)
    echo "SIG\$sig with the message box up: exit code \$code after \$(( (end - start) / 1000000 )) ms"
    [ \$code -eq 0 ] || exit 1
done
exit 0
INNER
chmod +x "$work/inner.sh"
unset QT_QPA_PLATFORM
# Not exec: the folder is removed once the run is over.
# The program is started three times in a row: a server that kept resetting
# between them would not answer for a moment.
timeout 100 "$here/on_own_display.sh" --no-reset "$work/inner.sh"

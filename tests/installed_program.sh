#!/bin/sh
# Installs the build into a temporary prefix, starts the installed program
# the way its desktop entry does, from an unrelated folder, under the
# offscreen platform, and asks it to stop as a session does (SIGTERM): it must
# have found its form (or it would have ended with -1 at once) and end with 0.
set -eu
build="$1"
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
desktop="$prefix/share/applications/kestrap.desktop"
test -f "$prefix/share/kestrap/Kestrap.uir"
test -f "$prefix/share/kestrap/Settings.uir"
test -f "$prefix/share/icons/hicolor/scalable/apps/kestrap.svg"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
program="$prefix/bin/$exec_line"
test -x "$program"

cd "$work"
QT_QPA_PLATFORM=offscreen "$program" &
pid=$!

# Ready once it has its stop handler in place (bit 15 of the caught
# signals); if it ends first, it could not start.
ready=no
for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    caught=$(sed -n 's/^SigCgt:\s*//p' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$caught" ] && [ $(( 0x$caught >> 14 & 1 )) -eq 1 ]; then
        ready=yes
        break
    fi
    sleep 0.05
done
if [ "$ready" != yes ]; then
    wait "$pid" || echo "the installed program ended with $? before it was ready"
    exit 1
fi
# Give the event loop the request; it waits there if the loop is not yet up.
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
echo "installed program ended with $code"
test "$code" -eq 0

#!/bin/sh
# kestrap-play needs no display and no widget library: of Qt it links Core
# and Serial Port only, and nothing of a windowing system.
#   player_links.sh PROGRAM
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "kestrap-play needs: $(echo "$needed" | tr '\n' ' ')"
bad=$(echo "$needed" | grep -E '^lib(Qt6|X11|xcb|GL|EGL|wayland|fontconfig|freetype)' |
    grep -vE '^libQt6(Core|SerialPort)\.so' || true)
if [ -n "$bad" ]; then
    echo "kestrap-play links what a program without a display must not need: $bad"
    exit 1
fi

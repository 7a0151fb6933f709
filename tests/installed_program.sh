#!/bin/sh
# Installs the build into a temporary prefix and starts the installed program
# the way its desktop entry does, under the offscreen platform, for a user
# whose home is a temporary folder; each time it is asked to stop as a
# session does (SIGTERM): it must have found its form (or it would have ended
# with -1 at once) and end with 0. Its English translation is installed
# beside its forms.
# - Started in a folder of the user's, that folder is the program.
# - Started in the root folder, as from a desktop, the program used last is
#   opened again; with none, a folder in the user's documents, made for it.
set -eu
build="$1"
prefix=$(mktemp -d)
work=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$work" "$home"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
desktop="$prefix/share/applications/kestrap.desktop"
test -f "$prefix/share/kestrap/Kestrap.uir"
test -f "$prefix/share/kestrap/Settings.uir"
test -f "$prefix/share/kestrap/kestrap_en.qm"
test -f "$prefix/share/icons/hicolor/scalable/apps/kestrap.svg"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
program="$prefix/bin/$exec_line"
test -x "$program"
settings="$home/.config/Kestrap/kestrap.ini"

# Starts the program in the folder $1, waits until it is ready and stops it.
run_in() {
    cd "$1"
    HOME="$home" XDG_CONFIG_HOME= XDG_DOCUMENTS_DIR= QT_QPA_PLATFORM=offscreen "$program" &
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
    echo "installed program, started in $1, ended with $code"
    test "$code" -eq 0
}

last_program() { sed -n 's/^recent1=//p' "$settings"; }

run_in "$work"
test "$(last_program)" = "$work"

root_had_code=no
[ -e /CODE ] && root_had_code=yes
run_in /
test "$(last_program)" = "$work"

rm -f "$settings"
run_in /
test "$(last_program)" = "$home/Documents/Kestrap"
test -d "$home/Documents/Kestrap"
[ "$root_had_code" = yes ] || [ ! -e /CODE ]
echo "started from the root folder, the program is $(last_program)"

# kestrap-play is installed beside the panel, finds the translation in the
# data folder, and takes the options of the example service unit.
player="$prefix/bin/kestrap-play"
test -x "$player"
unit="$prefix/share/doc/kestrap/examples/kestrap-play.service"
test -f "$unit"
mkdir -p "$work/player/CODE"
printf '#R05' >"$work/player/CODE/00.pavre"
options=$(sed -n 's|^ExecStart=/usr/bin/kestrap-play ||p' "$unit")
# shellcheck disable=SC2086
said=$(cd "$work/player" && HOME="$home" KESTRAP_LANGUAGE=en "$player" $options --check 2>&1 || true)
echo "installed kestrap-play --check: $said"
case "$said" in
*"Step 1 (CODE/00.pavre) jumps to step 5, but step 5 has no file (CODE/04.pavre)."*) ;;
*) exit 1 ;;
esac

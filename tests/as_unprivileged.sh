#!/bin/sh
# Runs a test program as an ordinary user, for the tests that need a refusal
# which root never meets (a device it may not open, a folder it may not
# write into).
#   as_unprivileged.sh FORM PROGRAM [ARGUMENTS...]
# An ordinary user runs it as it is. Root runs it as nobody, from a copy in a
# temporary folder of its own with the panel form beside it, since a build of
# root's may lie where no other user can reach it (a clone under a home
# folder of mode 0700). Exits 77 (skipped) where no other user can be had.
set -u
form="$1"
program="$2"
shift 2
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
if ! command -v setpriv >/dev/null 2>&1; then
    echo "setpriv (util-linux) is missing, so no ordinary user can be had"
    exit 77
fi
nobody=65534
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrap-unprivileged.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
copy="$work/$(basename "$program")"
mkdir "$work/home" "$work/runtime"
if ! cp "$program" "$copy" || ! cp "$form" "$work/Kestrap.uir" ||
    ! chown "$nobody:$nobody" "$work/home" "$work/runtime"; then
    echo "the test cannot be copied to $work"
    exit 1
fi
chmod 755 "$work"
chmod 700 "$work/runtime"
cd "$work" || exit 1
as_user="setpriv --reuid=$nobody --regid=$nobody --clear-groups"
if ! $as_user test -x "$copy"; then
    echo "an ordinary user cannot run programs from ${TMPDIR:-/tmp} here"
    exit 77
fi
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" $as_user "$copy" "$@"

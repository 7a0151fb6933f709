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
# A program of root's that ended with a pseudo-terminal open (a benchmark's
# child, killed) leaves its lock file behind. Whoever opens the terminal next
# removes such a stale lock, but an ordinary user may not remove root's file
# from the lock folder and would find the terminal held. So the stale locks
# of pseudo-terminals go first: those left for over a minute, naming this
# machine and a process that is gone, and locked by no one (tests running
# beside this one keep such locks on purpose, held or just written).
host=$(uname -n)
find /run/lock /var/lock -maxdepth 1 -name 'LCK..pts_*' -type f -mmin +1 2>/dev/null |
    while read -r lock; do
        pid=$(sed -n 1p "$lock" 2>/dev/null)
        case "$pid" in '' | *[!0-9]*) continue ;; esac
        written_on=$(sed -n 3p "$lock" 2>/dev/null)
        [ -z "$written_on" ] || [ "$written_on" = "$host" ] || continue
        kill -0 "$pid" 2>/dev/null && continue
        flock -n "$lock" rm -f "$lock" 2>/dev/null
    done
as_user="setpriv --reuid=$nobody --regid=$nobody --clear-groups"
if ! $as_user test -x "$copy"; then
    echo "an ordinary user cannot run programs from ${TMPDIR:-/tmp} here"
    exit 77
fi
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" $as_user "$copy" "$@"

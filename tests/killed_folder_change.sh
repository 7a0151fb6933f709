#!/bin/sh
# Kills a change of several files of a folder at each of its system calls in
# turn (each call of one run traced, then one run killed at each) and then does
# what the panel's start does: each time the folder must be whole, exactly
# as it was or exactly as the change makes it, with nothing left beside it.
# Once for a folder that holds steps and other entries (a link, a FIFO, a
# file no change names), once for a folder that is not there yet.
#   killed_folder_change.sh PROGRAM   (tests/folder_change.cpp)
set -eu
program=$1
if ! command -v strace >/dev/null 2>&1; then
    echo "strace is not installed (scripts/setup installs it)"
    exit 77
fi
# The leak checker cannot run under a tracer; everything else of a sanitizer
# build does.
traced_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrap-killed-change.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What a program folder holds: each entry's name, kind and contents.
manifest() { # folder
    (
        cd "$1"
        for entry in $(ls -A); do
            if [ -L "$entry" ]; then
                echo "$entry link $(readlink "$entry")"
            elif [ -d "$entry" ]; then
                echo "$entry folder"
                for inner in $(ls -A "$entry"); do
                    if [ -L "$entry/$inner" ]; then
                        echo "  $inner link $(readlink "$entry/$inner")"
                    elif [ -p "$entry/$inner" ]; then
                        echo "  $inner fifo"
                    else
                        echo "  $inner $(od -An -c "$entry/$inner" | tr -s ' \n' ' ')"
                    fi
                done
            else
                echo "$entry other"
            fi
        done
    )
}

make_fixture() { # folder with-code
    mkdir -p "$1"
    [ "$2" = yes ] || return 0
    mkdir "$1/CODE"
    printf '#0090#1090#2090#3090#4090#5090' >"$1/CODE/00.pavre"
    printf '#R01' >"$1/CODE/01.pavre"
    printf '#0P1 ' >"$1/CODE/02.pavre"
    printf 'a\000b\rc' >"$1/CODE/03.pavre"
    printf 'kept as it is\n' >"$1/CODE/notes.txt"
    ln -s 00.pavre "$1/CODE/link"
    mkfifo "$1/CODE/fifo"
}

for code in yes no; do
    make_fixture "$work/old" $code
    old=$(manifest "$work/old")
    make_fixture "$work/new" $code
    "$program" change "$work/new/CODE"
    new=$(manifest "$work/new")
    [ "$old" != "$new" ] || { echo "the change changed nothing"; exit 1; }

    # Every system call of one run from the moment the change begins (the
    # program marks it with getppid), each as its name and how many calls of
    # that name came before it and itself, which is how strace counts.
    rm -rf "$work/run"
    make_fixture "$work/run" $code
    ASAN_OPTIONS=$traced_asan strace -qq -o "$work/trace" "$program" change "$work/run/CODE"
    calls=$(sed -n 's/^\([a-z0-9_]*\)(.*/\1/p' "$work/trace" |
        awk '{ seen[$1]++ } begun { print $1 ":" seen[$1] } $1 == "getppid" { begun = 1 }')

    n=0
    olds=0
    news=0
    for call in $calls; do
        n=$((n + 1))
        rm -rf "$work/run"
        make_fixture "$work/run" $code
        status=0
        ASAN_OPTIONS=$traced_asan \
            strace -qq -o /dev/null -e inject="${call%%:*}":signal=KILL:when="${call#*:}" \
            "$program" change "$work/run/CODE" >"$work/out" 2>&1 || status=$?
        if [ "$status" -ne 137 ] && [ "$status" -ne 0 ]; then
            echo "killed at system call $n ($call): ended with $status"
            cat "$work/out"
            exit 1
        fi
        "$program" recover "$work/run/CODE" >/dev/null
        now=$(manifest "$work/run")
        if [ "$now" = "$old" ]; then
            olds=$((olds + 1))
        elif [ "$now" = "$new" ]; then
            news=$((news + 1))
        else
            echo "killed at system call $n ($call; CODE there: $code), then started: neither old nor new"
            echo "--- old"; echo "$old"; echo "--- new"; echo "$new"; echo "--- found"; echo "$now"
            exit 1
        fi
        if [ "$status" -eq 0 ] && [ "$now" != "$new" ]; then
            echo "a change that was not killed left the old folder ($call)"
            exit 1
        fi
    done
    echo "CODE there: $code: killed at each of the change's $n system calls, then started: the old folder $olds times, the new one $news times, whole"
    [ "$news" -gt 0 ] && [ "$olds" -gt 0 ] || { echo "the kills did not fall on both sides of the change"; exit 1; }
    rm -rf "$work/old" "$work/new" "$work/run"
done

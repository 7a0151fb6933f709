#!/bin/sh
# Kills a change of several files of a program's folder CODE at each of its
# system calls in turn (each call of one run traced, then one run killed at
# each) and then does what the panel's start does: each time the folder must
# be whole, exactly as it was or exactly as the change makes it, with
# nothing left beside it. Once for a folder that holds steps and other
# entries (a link, a FIFO, a file no change names), once for a program
# whose CODE is not there yet.
#   killed_folder_change.sh [--with-code-only] PROGRAM [ARGUMENT...]
# runs "PROGRAM change FOLDER ARGUMENT..." and "PROGRAM recover FOLDER"
# (tests/folder_change.cpp, tests/edited_program.cpp). The program marks
# where its change begins with a call of getppid, and may mark its end with
# another: only the calls between are killed. --with-code-only: not for a
# program without CODE, where the change has nothing to change (a delete).
set -eu
variants="yes no"
if [ "$1" = "--with-code-only" ]; then
    variants=yes
    shift
fi
program=$1
shift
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

for code in $variants; do
    make_fixture "$work/old" $code
    old=$(manifest "$work/old")
    make_fixture "$work/new" $code
    "$program" change "$work/new" "$@" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
    new=$(manifest "$work/new")
    [ "$old" != "$new" ] || { echo "the change changed nothing"; exit 1; }

    # Every system call of one run from the moment the change begins to its
    # end (the program marks both with getppid), each as its name and how
    # many calls of that name came before it and itself, which is how strace
    # counts. A kill before a call that changes no file (a look, a read, a
    # lock that goes with the process, a flush to the disk, the toolkit's
    # own memory and threads) leaves the files exactly as a kill before the
    # next call does, so those are passed by, as long as one call after the
    # last change is killed as well; every other call is killed, a call of
    # a name not listed here too.
    rm -rf "$work/run"
    make_fixture "$work/run" $code
    ASAN_OPTIONS=$traced_asan strace -qq -o "$work/trace" "$program" change "$work/run" "$@"
    calls=$(sed -n 's/^\([a-z0-9_]*\)(.*/\1/p' "$work/trace" |
        awk 'BEGIN {
                 n = split("newfstatat fstat lstat stat statx getdents64 read pread64 readv " \
                           "lseek getcwd readlink readlinkat access faccessat faccessat2 " \
                           "poll ppoll ioctl inotify_add_watch inotify_rm_watch fcntl flock " \
                           "close fsync fdatasync mmap munmap mprotect madvise brk futex " \
                           "rt_sigprocmask rt_sigaction clone3 getpid gettid getuid geteuid", l, " ")
                 for (i = 1; i <= n; i++) unchanging[l[i]] = 1
             }
             { seen[$1]++ }
             $1 == "getppid" { if (begun) ended = 1; begun = 1; next }
             begun && !ended { last = $1 ":" seen[$1]; if ($1 in unchanging) tail = last; else { print last; tail = "" } }
             END { if (tail != "") print tail }')
    total=$(sed -n 's/^\([a-z0-9_]*\)(.*/\1/p' "$work/trace" |
        awk '$1 == "getppid" { if (begun) ended = 1; begun = 1; next } begun && !ended { n++ } END { print n + 0 }')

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
            "$program" change "$work/run" "$@" >"$work/out" 2>&1 || status=$?
        if [ "$status" -ne 137 ] && [ "$status" -ne 0 ]; then
            echo "killed at system call $n ($call): ended with $status"
            cat "$work/out"
            exit 1
        fi
        "$program" recover "$work/run" >"$work/recovered" 2>&1 || { cat "$work/recovered"; exit 1; }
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
    echo "CODE there: $code: killed at each of $n of the change's $total system calls (all that can change a file), then started: the old folder $olds times, the new one $news times, whole"
    [ "$news" -gt 0 ] && [ "$olds" -gt 0 ] || { echo "the kills did not fall on both sides of the change"; exit 1; }
    rm -rf "$work/old" "$work/new" "$work/run"
done

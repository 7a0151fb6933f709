#!/bin/sh
# Holds the layers of the source, and keeps what differs between systems in
# files of their own (*_linux, *_posix, *_win, *_other), which CMake picks:
# no other file has a platform switch. The layers: the panel's logic (src/app, src/app/panel,
# src/link, src/wire, src/motion, src/control, src/steps, src/playback) includes no Qt header and no
# header of the engine that includes one, and its folders depend on each
# other one way only (no two include each other, directly or through others).
#   layers.sh SRC              checks the tree under SRC; names each fault
#   layers.sh --planted SRC    checks that planted faults in a copy are caught
set -eu

qt_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|qt|q[a-z0-9_]*\.h)'
logic_folders="app app/panel link wire motion control steps playback"

# The logic's own files: a folder's files, not those of its subfolders.
logic_files() {
    for folder in $logic_folders; do
        find "$1/$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \)
    done
}

# The folder a quoted include names ("link/frame.h" is in link), or nothing
# for a file of the same folder.
included_folders() {
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(.*\)\/[^/]*".*/\1/p' "$1"
}

check() {
    tree=$1
    faults=0

    # Engine headers that speak Qt, directly or through another header.
    qt_headers=$(grep -lE "$qt_include" "$tree"/rte/*.h 2>/dev/null | xargs -r -n1 basename | tr "\n" " " || true)
    while :; do
        more=""
        for h in "$tree"/rte/*.h; do
            name=$(basename "$h")
            case " $qt_headers " in *" $name "*) continue ;; esac
            for dep in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"/]*\)".*/\1/p' "$h"); do
                case " $qt_headers " in *" $dep "*) more="$more $name" && break ;; esac
            done
        done
        [ -z "$more" ] && break
        qt_headers="$qt_headers $more"
    done

    edges=$(mktemp)
    for f in $(logic_files "$tree"); do
        rel=${f#"$tree"/}
        if grep -nE "$qt_include" "$f" >/dev/null; then
            grep -nE "$qt_include" "$f" | sed "s|^|layers: $rel:|; s|\$| (a Qt header in the logic)|" >&2
            faults=1
        fi
        for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"rte\/\([^"]*\)".*/\1/p' "$f"); do
            case " $qt_headers " in
            *" $h "*)
                echo "layers: $rel includes rte/$h, an engine header that speaks Qt" >&2
                faults=1
                ;;
            esac
        done
        folder=$(dirname "$rel")
        for to in $(included_folders "$f"); do
            case " $logic_folders " in *" $to "*) [ "$to" = "$folder" ] || echo "$folder $to" >>"$edges" ;; esac
        done
    done
    if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.loop"; then
        echo "layers: logic folders include each other:" >&2
        sed -n 's/^tsort: //p' "$edges.loop" | grep -v 'input contains a loop' | sed 's/^/  /' >&2
        faults=1
    fi
    rm -f "$edges" "$edges.loop"

    switches=$(find "$tree" -type f \( -name '*.cpp' -o -name '*.h' \) \
        ! -name '*_linux.cpp' ! -name '*_posix.cpp' ! -name '*_win.cpp' ! -name '*_other.cpp' \
        -exec grep -nE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__linux__|__APPLE__|__unix__|Q_OS_)' {} + || true)
    if [ -n "$switches" ]; then
        echo "$switches" | sed "s|^$tree/|layers: |; s|\$| (a platform switch in a shared file)|" >&2
        faults=1
    fi
    return $faults
}

if [ "${1:-}" = "--planted" ]; then
    src=$2
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    status=0
    plant() { # file line what
        rm -rf "$copy/src" && cp -R "$src" "$copy/src"
        printf '%s\n' "$2" >>"$copy/src/$1"
        if check "$copy/src" 2>/dev/null; then
            echo "layers: not caught: $3" >&2
            status=1
        fi
    }
    plant link/frame.cpp '#include <QString>' "a Qt header in link/frame.cpp"
    plant steps/store.cpp '#include "rte/widgets.h"' "an engine header that speaks Qt in steps/store.cpp"
    plant link/link.cpp '#include "playback/run.h"' "link including playback, which includes link"
    plant rte/values.cpp '#ifdef _WIN32' "a platform switch in rte/values.cpp"
    check "$src" || status=1
    [ $status -eq 0 ] && echo "layers: every planted fault was caught"
    exit $status
fi

check "$1"
echo "layers: the logic includes no Qt, its folders depend one way, no shared file has a platform switch"

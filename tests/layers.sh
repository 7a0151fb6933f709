#!/bin/sh
# Holds the layers of the source as src/CMakeLists.txt declares them, read
# from the build's layers.txt (each target: its layer, its files, what it
# links, its archive). Fails on:
# - an include of a file of another target that the including target does
#   not link, or of a file that belongs to no target;
# - a declared link against the layer order (a layer uses only those below
#   it), or targets that link each other round in a circle;
# - a Qt header, or a header of ours that includes one, in a target that
#   does not link Qt (the logic);
# - a file naming what a target it does not link defines (a function or a
#   variable of a layer above, declared by hand instead of included), as the
#   targets' archives list their names;
# - a platform switch in a file that is not one of the per-platform files
#   (*_linux, *_posix, *_win, *_other), which CMake picks.
#   layers.sh SRC LAYERS              checks the tree under SRC; names each fault
#   layers.sh --planted SRC LAYERS    checks that planted faults in a copy are caught
set -eu

# Each target's names, from its archive: functions and variables it defines,
# a class by its name (a member's name alone says nothing), with the
# namespace it is named by.
names_of() { # layers
    awk '$1 == "target" && $4 == "static" { print $2, $5 }' "$1" | while read -r target archive; do
        if [ ! -f "$archive" ]; then
            echo "layers: $archive is missing: build first" >&2
            return 1
        fi
        nm -C -g --defined-only "$archive" 2>/dev/null | awk -v target="$target" '
            $2 ~ /^[TDBR]$/ {
                $1 = ""; $2 = ""; name = substr($0, 3)
                sub(/\(.*/, "", name); gsub(/\[abi:[a-z0-9]*\]/, "", name)
                if (name ~ /^std::|^__|operator| for |[<~ ]/ || name == "") next
                n = split(name, part, "::"); kept = part[1]
                for (i = 1; i <= n && part[i] !~ /^[A-Z]/; i++) {}
                last = (i <= n) ? i : n
                for (k = 2; k <= last; k++) kept = kept "::" part[k]
                print target, kept
            }' | sort -u
    done
}

check() { # tree layers
    tree=$1
    layers=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    names=$(mktemp)
    trap 'rm -f "$names"' EXIT
    names_of "$layers" >"$names" || return 1
    files=$(cd "$tree" && find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort)
    # shellcheck disable=SC2086
    (cd "$tree" && awk -v layersFile="$layers" -v namesFile="$names" -f /dev/stdin $files) <<'EOF'
function fault(text) { print "layers: " text > "/dev/stderr"; faults = 1 }
function dirOf(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "" }
function baseOf(path) { sub(/^.*\//, "", path); return path }
function stem(path) { sub(/\.[^.]*$/, "", path); return path }
# The targets a file belongs to: those listing it in their sources, or the
# one listing its .cpp; for a header of its own or another platform's file,
# which this build does not list, those with files in its folder.
function targetsOf(file,    t, d, out) {
    if (file in listedBy) return listedBy[file]
    if ((stem(file) ".cpp") in listedBy) return listedBy[stem(file) ".cpp"]
    if (file !~ /\.h$|_(linux|posix|win|other)\.cpp$/) return ""
    d = dirOf(file); out = ""
    for (t in folderOf) if ((t SUBSEP d) in inFolder) out = out " " t
    return substr(out, 2)
}
# What a target may use: itself and what it links, an interface target
# standing for what it links in turn.
function expand(t, seen,    n, i, l) {
    if (t in seen) return
    seen[t] = 1
    n = split(links[t], l, " ")
    for (i = 1; i <= n; i++) if (l[i] in kind && kind[l[i]] == "interface") expand(l[i], seen)
}
function mayUse(t, u,    seen, s, n, i, l) {
    if (t == u) return 1
    delete seen; expand(t, seen)
    for (s in seen) { n = split(links[s], l, " "); for (i = 1; i <= n; i++) if (l[i] == u) return 1 }
    return 0
}
function linksQt(t,    seen, s, n, i, l) {
    delete seen; expand(t, seen)
    for (s in seen) { n = split(links[s], l, " "); for (i = 1; i <= n; i++) if (l[i] ~ /^Qt6?::/) return 1 }
    return 0
}
# Everything a target reaches through what it links.
function reach(t, seen,    n, i, l) {
    if (t in seen) return
    seen[t] = 1
    n = split(links[t], l, " ")
    for (i = 1; i <= n; i++) if (l[i] in kind) reach(l[i], seen)
}
BEGIN {
    while ((getline line < layersFile) > 0) {
        n = split(line, w, " ")
        if (w[1] == "order") { for (i = 2; i <= n; i++) rank[w[i]] = i }
        else if (w[1] == "target") { layerOf[w[2]] = w[3]; kind[w[2]] = w[4]; folderOf[w[2]] = 1 }
        else if (w[1] == "sources") {
            for (i = 3; i <= n; i++) {
                was = (w[i] in listedBy) ? listedBy[w[i]] " " : ""
                listedBy[w[i]] = was w[2]
                inFolder[w[2], dirOf(w[i])] = 1
            }
        } else if (w[1] == "links") { links[w[2]] = ""; for (i = 3; i <= n; i++) links[w[2]] = links[w[2]] " " w[i] }
    }
    while ((getline line < namesFile) > 0) { split(line, w, " "); definedBy[w[2]] = definedBy[w[2]] " " w[1] }
    # Links against the layer order, and targets linking round in a circle.
    for (t in links) {
        if (!(layerOf[t] in rank)) fault("target " t " is in layer " layerOf[t] ", which is not in the order")
        n = split(links[t], l, " ")
        for (i = 1; i <= n; i++)
            if ((l[i] in layerOf) && rank[layerOf[l[i]]] > rank[layerOf[t]])
                fault(t " (" layerOf[t] ") links " l[i] " (" layerOf[l[i]] "), a layer above it")
        delete seen; reach(t, seen)
        for (i = 1; i <= n; i++) if (l[i] in kind) { delete back; reach(l[i], back); if (t in back) fault(t " and " l[i] " link each other round a circle") }
    }
}
FNR == 1 {
    file = FILENAME; owners = targetsOf(file); inComment = 0
    if (owners == "") fault(file " belongs to no target of src/CMakeLists.txt")
    nOwners = split(owners, owner, " ")
    qtFree = 1; for (i = 1; i <= nOwners; i++) if (linksQt(owner[i])) qtFree = 0
    # The names this file may not use: those of targets none of its own reach.
    delete reachable; for (i = 1; i <= nOwners; i++) reach(owner[i], reachable)
}
/^[[:space:]]*#[[:space:]]*include/ {
    if (match($0, /<[^>]*>/)) {
        header = substr($0, RSTART + 1, RLENGTH - 2)
        if (header ~ /^(Q|qt|q[a-z0-9_]*\.h)/) systemQt[file] = systemQt[file] " " header
    } else if (match($0, /"[^"]*"/)) {
        header = substr($0, RSTART + 1, RLENGTH - 2)
        path = dirOf(file) == "" ? header : dirOf(file) "/" header
        if ((getline probe < path) < 0) path = header
        else close(path)
        if (header ~ /\.moc$|^moc_|^ui_/) next
        if ((getline probe < path) < 0) { fault(file ":" FNR ": includes \"" header "\", which is no file of src"); next }
        close(path)
        includes[file] = includes[file] " " path
        to = targetsOf(path); nTo = split(to, target, " "); allowed = 0
        for (i = 1; i <= nOwners; i++) for (k = 1; k <= nTo; k++) if (mayUse(owner[i], target[k])) allowed = 1
        if (!allowed && to != "" && owners != "")
            fault(file ":" FNR ": includes " path " of " to ", which " owners " does not link")
    }
    next
}
/^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__linux__|__APPLE__|__unix__|Q_OS_)/ {
    if (file !~ /_(linux|posix|win|other)\.cpp$/) fault(file ":" FNR ": a platform switch in a shared file")
}
owners == "" { next }
{
    # The code alone: no comments, no strings, no characters.
    code = $0
    if (inComment) { if (!sub(/^.*\*\//, "", code)) next; inComment = 0 }
    gsub(/\/\*([^*]|\*[^\/])*\*\//, " ", code)
    gsub(/"([^"\\]|\\.)*"/, " ", code); gsub(/'([^'\\]|\\.)*'/, " ", code)
    sub(/\/\/.*/, "", code)
    if (sub(/\/\*.*/, "", code)) inComment = 1
    while (match(code, /[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*/)) {
        word = substr(code, RSTART, RLENGTH); code = substr(code, RSTART + RLENGTH)
        n = split(word, part, "::"); prefix = ""
        for (k = 1; k <= n; k++) {
            prefix = k == 1 ? part[1] : prefix "::" part[k]
            if (!(prefix in definedBy)) continue
            split(substr(definedBy[prefix], 2), by, " "); mine = 0
            for (b in by) if (by[b] in reachable) mine = 1
            if (!mine && !((file, prefix) in named)) {
                named[file, prefix] = 1
                fault(file ":" FNR ": names " prefix ", which " by[1] " defines and " owners " does not link")
            }
        }
    }
}
END {
    # Headers that speak Qt, directly or through headers of ours.
    for (f in systemQt) speaksQt[f] = 1
    do {
        more = 0
        for (f in includes) if (!(f in speaksQt)) {
            n = split(includes[f], inc, " ")
            for (i = 1; i <= n; i++) if (inc[i] in speaksQt) { speaksQt[f] = 1; more = 1; break }
        }
    } while (more)
    for (f in speaksQt) {
        owners = targetsOf(f); n = split(owners, owner, " "); qt = 0
        for (i = 1; i <= n; i++) if (linksQt(owner[i])) qt = 1
        if (qt) continue
        if (f in systemQt) fault(f ": includes" systemQt[f] " (a Qt header in " owners ", which does not link Qt)")
        else {
            m = split(includes[f], inc, " ")
            for (i = 1; i <= m; i++) if (inc[i] in speaksQt)
                fault(f ": includes " inc[i] ", which speaks Qt, in " owners ", which does not link Qt")
        }
    }
    exit faults
}
EOF
}

if [ "${1:-}" = "--planted" ]; then
    src=$2
    layers=$3
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    status=0
    plant() { # file text what
        rm -rf "$copy/src" && cp -R "$src" "$copy/src"
        printf '%s\n' "$2" >>"$copy/src/$1"
        if (check "$copy/src" "$layers") 2>/dev/null; then
            echo "layers: not caught: $3" >&2
            status=1
        fi
    }
    plant link/frame.cpp '#include <QString>' "a Qt header in link/frame.cpp"
    plant app/settings.cpp '#include <QWidget>' "a Qt header in app/settings.cpp"
    plant steps/store.cpp '#include "rte/testing.h"' "an engine header that speaks Qt in steps/store.cpp"
    plant steps/store.cpp '#include "app/widgets/widgets.h"' "the panel's widgets, which speak Qt, in steps/store.cpp"
    plant rte/values.cpp 'class Knob; static Knob* planted = nullptr;' "the engine naming the panel's knob"
    plant app/settings.cpp '#include "board/window.h"' "a window of the board, which speaks Qt, in app/settings.cpp"
    plant link/link.cpp '#include "playback/run.h"' "link including playback, above it"
    plant steps/store.cpp '#include "control/knobs.h"' "steps including control, which it does not link"
    plant rte/rs232.cpp '#include "link/link.h"' "the engine including the link"
    plant rte/rs232.cpp 'extern int ComPort;
void SetLinkDownHandler(void (*handler)());
static void planted() { SetLinkDownHandler(nullptr); ComPort = 0; }' \
        "the engine calling the link and reading ComPort, declared by hand"
    plant steps/store.cpp 'void StopMove(); static void planted() { StopMove(); }' \
        "steps calling control, declared by hand"
    plant rte/nothing.cpp '// a file of no target' "a file that belongs to no target"
    plant rte/values.cpp '#ifdef _WIN32' "a platform switch in rte/values.cpp"
    # A link that CMake declares against the order.
    rm -rf "$copy/src" && cp -R "$src" "$copy/src"
    sed 's/^links kestrap_link /links kestrap_link kestrap_playback /' "$layers" >"$copy/layers.txt"
    if (check "$copy/src" "$copy/layers.txt") 2>/dev/null; then
        echo "layers: not caught: link declared to link playback" >&2
        status=1
    fi
    (check "$src" "$layers") || status=1
    [ $status -eq 0 ] && echo "layers: every planted fault was caught"
    exit $status
fi

check "$1" "$2"
echo "layers: every include and every name follows the declared layers; no Qt in the logic; no shared file has a platform switch"

#!/bin/sh
# No file of the project holds what an unfinished merge leaves behind: the
# lines that mark the two sides of a conflict.
#   merge_leftovers.sh ROOT
set -eu
root=$1
found=$(grep -rnE '^(<<<<<<<|>>>>>>>)( |$)' "$root" \
    --exclude-dir='.git' --exclude-dir='build*' --exclude='*.png' --exclude='*.qm' || true)
if [ -n "$found" ]; then
    echo "$found" | sed 's/^/merge left over: /' >&2
    exit 1
fi
echo "merge_leftovers: no conflict markers"

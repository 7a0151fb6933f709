#!/bin/sh
# Runs a test program as an ordinary user. Root may open any device, so the
# tests that need a refusal are run again this way when the suite runs as
# root. Exits 77 (skipped) when not root or when setpriv is missing.
set -u
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null 2>&1; then
    echo "not root: the test has run as this user already"
    exit 77
fi
as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
cd /tmp || exit 1
if ! $as_user test -x "$1"; then
    echo "$1 cannot be run by an ordinary user here"
    exit 77
fi
exec $as_user "$@"

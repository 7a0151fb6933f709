#!/bin/sh
# Runs a test program with a real full disk and a real read-only disk at
# hand, in a mount namespace of its own so that nothing outside sees them:
#   $KESTRAP_DISKS/full   an empty file system of 64 KiB, for the test to fill
#   $KESTRAP_DISKS/rw     a writable folder
#   $KESTRAP_DISKS/ro     the same folder mounted read-only (root is refused too)
# Exits 77 (skipped) where no mount namespace can be made.
set -u
if [ -z "${KESTRAP_DISKS_NAMESPACE:-}" ]; then
    if ! command -v unshare >/dev/null 2>&1; then
        echo "unshare is missing"
        exit 77
    fi
    if [ "$(id -u)" -eq 0 ]; then
        ns="unshare --mount"
    else
        ns="unshare --map-root-user --mount"
    fi
    if ! $ns true 2>/dev/null; then
        echo "no mount namespace can be made here"
        exit 77
    fi
    KESTRAP_DISKS_NAMESPACE=1 exec $ns "$0" "$@"
fi

base=$(mktemp -d "${TMPDIR:-/tmp}/kestrap-disks.XXXXXX") || exit 1
mkdir "$base/full" "$base/rw" "$base/ro"
if ! mount -t tmpfs -o size=64k kestrap-full "$base/full" ||
    ! mount --bind "$base/rw" "$base/ro" ||
    ! mount -o remount,bind,ro "$base/ro"; then
    echo "the disks cannot be mounted here"
    exit 77
fi
KESTRAP_DISKS="$base" "$@"
status=$?
umount "$base/ro" "$base/full"
rm -rf "$base"
exit $status

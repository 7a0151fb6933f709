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
        echo "unshare (util-linux) is missing, so no mount namespace can be made"
        exit 77
    fi
    if [ "$(id -u)" -eq 0 ]; then
        ns="unshare --mount"
    else
        ns="unshare --map-root-user --mount"
    fi
    if $ns true 2>/dev/null; then
        KESTRAP_DISKS_NAMESPACE=private exec $ns "$0" "$@"
    fi
    # In a chroot the root folder is no mount point, so a new namespace
    # cannot make all its mounts private at once; it makes private the one
    # that holds the disks instead, below.
    if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation unchanged true 2>/dev/null; then
        KESTRAP_DISKS_NAMESPACE=unchanged exec unshare --mount --propagation unchanged "$0" "$@"
    fi
    why=$($ns true 2>&1 | head -n 1)
    echo "no mount namespace can be made here: ${why:-unshare failed}"
    exit 77
fi

# Where the disks go: the temporary folder, or else /dev/shm, on a mount
# that is private to this namespace, so that no mount made here shows
# outside it.
place="${TMPDIR:-/tmp}"
if [ "$KESTRAP_DISKS_NAMESPACE" = unchanged ]; then
    place=""
    for candidate in "${TMPDIR:-/tmp}" /dev/shm; do
        target=$(findmnt -n -o TARGET -T "$candidate" 2>/dev/null) &&
            mount --make-rprivate "$target" 2>/dev/null && place="$candidate" && break
    done
    if [ -z "$place" ]; then
        echo "no mount of this chroot can be made private, so the disks cannot be mounted"
        exit 77
    fi
fi

base=$(mktemp -d "$place/kestrap-disks.XXXXXX") || exit 1
mkdir "$base/full" "$base/rw" "$base/ro"
if ! mount -t tmpfs -o size=64k kestrap-full "$base/full" ||
    ! mount --bind "$base/rw" "$base/ro" ||
    ! mount -o remount,bind,ro "$base/ro"; then
    umount "$base/ro" "$base/full" 2>/dev/null
    rm -rf "$base"
    echo "the disks cannot be mounted here"
    exit 77
fi
KESTRAP_DISKS="$base" "$@"
status=$?
umount "$base/ro" "$base/full"
rm -rf "$base"
exit $status

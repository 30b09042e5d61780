#!/usr/bin/env bash
# Runs the save-fault tests against real file systems that refuse a save: a tiny tmpfs (full
# disk) and read-only bind mounts, made in a private mount namespace so nothing leaks out, and a
# folder without write permission, tried as the user "nobody" (chmod cannot stop root).
# Exits 77 (skipped) where the machine does not let us make mounts.
# Usage: save_faults.sh TEST_BINARY [gtest arguments]
set -euo pipefail
test_binary="$1"
shift
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null ||
    ! unshare -m --propagation private true 2>/dev/null; then
    echo "skipped: needs root and unshare -m to make test mounts"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# The mounts live in the new namespace only and vanish with it.
unshare -m --propagation private bash -s "$work" "$test_binary" "$@" <<'INNER'
set -euo pipefail
work="$1"; test_binary="$2"; shift 2
mkdir -p "$work/full" "$work/ro" "$work/rw"
if ! mount -t tmpfs -o size=16k,mode=0755 quirna_full "$work/full" 2>/dev/null; then
    echo "skipped: mount is not permitted here"
    exit 77
fi
printf 'earlier,log\r\n' >"$work/ro/earlier.txt"
mount --bind "$work/ro" "$work/ro"
mount -o remount,bind,ro "$work/ro"
printf 'locked\r\n' >"$work/rw/locked.txt"
mount --bind "$work/rw/locked.txt" "$work/rw/locked.txt"
mount -o remount,bind,ro "$work/rw/locked.txt"

QUIRNA_FULL_DIR="$work/full" QUIRNA_RO_DIR="$work/ro" QUIRNA_RO_FILE="$work/rw/locked.txt" \
    "$test_binary" --gtest_filter='SaveFaults.*-*Locked*:*WithoutWritePermission*:*Unreadable*' "$@"
INNER

# Permissions as an ordinary user meets them.
locked="$work/locked"
mkdir "$locked"
printf 'in place\r\n' >"$locked/inplace.txt"
printf 'read only\r\n' >"$locked/readonly.txt"
printf 'unreadable\r\n' >"$locked/unreadable.txt"
chmod 000 "$locked/unreadable.txt"
chown nobody "$locked/inplace.txt" "$locked/readonly.txt"
chmod 644 "$locked/inplace.txt"
chmod 444 "$locked/readonly.txt"
chmod 555 "$locked"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work")
if ! command -v setpriv >/dev/null || ! "${as_nobody[@]}" test -x "$test_binary"; then
    echo "skipped the permission cases: the user nobody cannot run $test_binary"
    exit 0
fi
QUIRNA_LOCKED_DIR="$locked" "${as_nobody[@]}" QUIRNA_LOCKED_DIR="$locked" \
    "$test_binary" --gtest_filter='SaveFaults.*Locked*:SaveFaults.*WithoutWritePermission*:SaveFaults.*Unreadable*' "$@"

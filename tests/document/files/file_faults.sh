#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the file-fault tests against real file systems that refuse a write, made as root in a
# private mount namespace so nothing outlives the run: a tmpfs of a few kilobytes (full disk),
# a read-only bind mount of a folder, and one of a single file. The test binary then runs
# without cap_dac_override and cap_dac_read_search, so that folder and file permissions bind
# it as they bind an ordinary user. Exits 77 (skipped) where mounts are not permitted.
# Usage: file_faults.sh TEST_BINARY [gtest arguments]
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

unshare -m --propagation private bash -s "$work" "$test_binary" "$@" <<'INNER'
set -euo pipefail
work="$1"; test_binary="$2"; shift 2
mkdir -p "$work/full" "$work/ro_source" "$work/ro" "$work/rw" "$work/tmp"
if ! mount -t tmpfs -o size=16k,mode=0755 quirna_full "$work/full" 2>/dev/null; then
    echo "skipped: mount is not permitted here"
    exit 77
fi
mount --bind "$work/ro_source" "$work/ro"
mount -o remount,bind,ro "$work/ro"
printf 'locked\r\n' >"$work/rw/locked.txt"
mount --bind "$work/rw/locked.txt" "$work/rw/locked.txt"
mount -o remount,bind,ro "$work/rw/locked.txt"

export QUIRNA_FULL_DIR="$work/full" QUIRNA_RO_DIR="$work/ro" \
    QUIRNA_RO_SOURCE="$work/ro_source" QUIRNA_RO_FILE="$work/rw/locked.txt" TMPDIR="$work/tmp"
drop=(setpriv --inh-caps=-dac_override,-dac_read_search
      --bounding-set=-dac_override,-dac_read_search)
if ! "${drop[@]}" true 2>/dev/null; then
    echo "note: setpriv cannot drop capabilities here; the locked-folder cases skip"
    drop=()
fi
exec "${drop[@]}" "$test_binary" "$@"
INNER

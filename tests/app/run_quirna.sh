#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the program without any display and checks its exit status and what it printed:
#   run_quirna.sh QUIRNA STATUS STREAM TEXT [ARGUMENT...]
# STREAM is stdout or stderr; TEXT must appear on it, and the other stream must stay empty.
quirna=$1 status=$2 stream=$3 text=$4
shift 4
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quirna" "$@" >"$out" 2>"$err"
actual=$?
fail=0
if [ "$actual" -ne "$status" ]; then
    echo "exit status $actual, expected $status"
    fail=1
fi
if [ "$stream" = stdout ]; then printed=$out other=$err; else printed=$err other=$out; fi
if ! grep -qF -- "$text" "$printed"; then
    echo "\"$text\" not on $stream"
    fail=1
fi
if [ -s "$other" ]; then
    echo "unexpected output on the other stream:"
    cat "$other"
    fail=1
fi
[ "$fail" -eq 0 ] || { echo "--- $stream:"; cat "$printed"; }
exit "$fail"

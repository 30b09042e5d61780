#!/usr/bin/env bash
# Installs the build as the package does (prefix /usr, into a staging folder) and as a portable
# folder, checks that every file lands where Linux looks for it, and validates the installed
# desktop entries and AppStream metadata with desktop-file-validate and appstreamcli.
# Usage: install_layout.sh BUILD_DIR
set -euo pipefail
build="$1"
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
    command -v "${tool%%:*}" >/dev/null ||
        { echo "${tool%%:*} is missing: install the Debian package ${tool#*:}"; exit 1; }
done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

expect_files() { # root
    for f in bin/quirna share/applications/quirna.desktop share/metainfo/quirna.metainfo.xml \
             share/icons/hicolor/16x16/apps/quirna.png share/icons/hicolor/32x32/apps/quirna.png \
             share/icons/hicolor/64x64/apps/quirna.png share/icons/hicolor/128x128/apps/quirna.png \
             share/man/man1/quirna.1 share/man/ja/man1/quirna.1; do
        [ -f "$1/$f" ] || fail "$1/$f is not installed"
    done
}
validate() { # root, expected Exec line
    local desktop="$1/share/applications/quirna.desktop"
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
    grep -qxF "$2" "$desktop" || fail "$desktop: no line $2 (has $(grep '^Exec=' "$desktop"))"
    appstreamcli validate --no-net "$1/share/metainfo/quirna.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
        { cat "$tmp/appstream.log"; fail "appstreamcli validate"; }
}

DESTDIR="$tmp/staging" cmake --install "$build" --prefix /usr >/dev/null
expect_files "$tmp/staging/usr"
validate "$tmp/staging/usr" 'Exec=quirna %f'
grep -qxF 'Icon=quirna' "$tmp/staging/usr/share/applications/quirna.desktop" || fail "Icon=quirna"

# A portable folder whose path holds a space: the entry names the program by its quoted path.
portable="$tmp/my apps/quirna"
cmake --install "$build" --prefix "$portable" >/dev/null
expect_files "$portable"
validate "$portable" "Exec=\"$portable/bin/quirna\" %f"
exit "$status"

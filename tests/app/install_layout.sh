#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build as the package does (prefix /usr, into a staging folder) and as a portable
# folder, checks that every file lands where Linux looks for it, and validates the installed
# desktop entries and AppStream metadata with desktop-file-validate and appstreamcli, the
# copyright file (DEP-5), the changelog (dpkg-parsechangelog) and the compressed manual pages,
# and the modes Debian wants whatever the umask and the sources' modes.
# Usage: install_layout.sh BUILD_DIR VERSION
set -euo pipefail
build="$1" version="$2"
app="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../app" && pwd)"
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream \
            dpkg-parsechangelog:dpkg-dev; do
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
             share/man/man1/quirna.1.gz share/man/ja/man1/quirna.1.gz \
             share/doc/quirna/copyright share/doc/quirna/changelog.gz; do
        [ -f "$1/$f" ] || fail "$1/$f is not installed"
    done
}
# What Debian asks of the files beside the program: manual pages and changelog in gzip with no
# name or time in the header (gzip -9n), a changelog whose latest entry is this version, a
# machine-readable copyright file naming the GPL.
check_debian_files() { # root, version
    local gz
    for gz in "$1/share/man/man1/quirna.1.gz" "$1/share/man/ja/man1/quirna.1.gz" \
              "$1/share/doc/quirna/changelog.gz"; do
        gzip -t "$gz" || fail "$gz is not gzip"
        # Header flags (byte 3) with no FNAME, and a zero MTIME (bytes 4 to 7).
        [ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' ')" = 0000000000 ] ||
            fail "$gz holds a name or a time stamp (not gzip -n)"
    done
    gzip -dc "$1/share/doc/quirna/changelog.gz" >"$tmp/changelog"
    local version
    version="$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" || fail "dpkg-parsechangelog"
    [ "$version" = "$2" ] || fail "changelog: latest version $version, expected $2"
    local copyright="$1/share/doc/quirna/copyright"
    local format='Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
    [ "$(head -n 1 "$copyright")" = "$format" ] || fail "$copyright is not machine-readable (DEP-5)"
    grep -qx 'License: GPL-3+' "$copyright" || fail "$copyright: no License: GPL-3+"
}
# 0755 for the program and every folder, 0644 for every other file.
check_modes() { # root
    local wrong
    wrong="$(find "$1" -mindepth 1 \( -type d -o -path "$1/usr/bin/quirna" \) ! -perm 0755 -printf '%m %P\n'
             find "$1" -type f ! -path "$1/usr/bin/quirna" ! -perm 0644 -printf '%m %P\n')"
    [ -z "$wrong" ] || fail "$1: modes other than 0755 and 0644: $wrong"
}
validate() { # root, expected Exec line
    local desktop="$1/share/applications/quirna.desktop"
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
    grep -qxF "$2" "$desktop" || fail "$desktop: no line $2 (has $(grep '^Exec=' "$desktop"))"
    appstreamcli validate --no-net "$1/share/metainfo/quirna.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
        { cat "$tmp/appstream.log"; fail "appstreamcli validate"; }
}

# Installed as a builder with umask 002 would (group-writable by default).
(umask 002 && DESTDIR="$tmp/staging" cmake --install "$build" --prefix /usr >/dev/null)
check_modes "$tmp/staging"
expect_files "$tmp/staging/usr"
check_debian_files "$tmp/staging/usr" "$version"
validate "$tmp/staging/usr" 'Exec=quirna %f'
grep -qxF 'Icon=quirna' "$tmp/staging/usr/share/applications/quirna.desktop" || fail "Icon=quirna"

# The desktop entry from a group-writable template, as a git archive's files are.
install -m 0664 "$app/quirna.desktop.in" "$tmp/template.in"
cmake -DTEMPLATE="$tmp/template.in" -DPREFIX=/usr -DOUTPUT="$tmp/entry/quirna.desktop" \
    -P "$app/desktop_entry.cmake"
[ "$(stat -c %a "$tmp/entry/quirna.desktop")" = 644 ] ||
    fail "desktop entry from a 0664 template is $(stat -c %a "$tmp/entry/quirna.desktop"), not 644"

# A portable folder whose path holds a space: the entry names the program by its quoted path.
portable="$tmp/my apps/quirna"
cmake --install "$build" --prefix "$portable" >/dev/null
expect_files "$portable"
validate "$portable" "Exec=\"$portable/bin/quirna\" %f"
exit "$status"

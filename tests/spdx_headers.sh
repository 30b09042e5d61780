#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every tracked source, build and script file names its licence in one line at its top:
# "SPDX-License-Identifier: GPL-3.0-or-later" in the file's own comment syntax (after a shebang
# or an XML declaration). Prints each file that lacks it on stdout, one path a line (relative to
# the root; scripts/add-spdx-headers reads them), and exits 1 when there is one; exits 77 when
# the root is not a git checkout.
# Usage: spdx_headers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git checkout: skipped" >&2
    exit 77
fi

wants_header() { # path
    case "$1" in
        # Third-party test vectors keep their own notice; seeds, documents and pictures have none.
        tests/data/* | fuzz/corpus/* | docs/*) return 1 ;;
        # A Debian changelog has no comment syntax.
        app/debian/changelog.in) return 1 ;;
        *.cpp | *.h | CMakeLists.txt | */CMakeLists.txt | *.cmake) return 0 ;;
        *.in | *.qrc | *.supp | app/man/*.1) return 0 ;;
        scripts/* | tests/* | .ci/*) [ "$(head -c 2 "$1")" = '#!' ] ;;
        *) return 1 ;;
    esac
}

spdx='SPDX-License-Identifier: GPL-3.0-or-later'
status=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] && wants_header "$file" || continue
    if [[ "$(head -n 2 "$file")" != *"$spdx"* ]]; then
        [ "$status" -eq 1 ] || echo "No \"$spdx\" at the top (scripts/add-spdx-headers adds it):" >&2
        echo "$file"
        status=1
    fi
done < <(git ls-files -z)
exit "$status"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Includes run one way, app → ui → document → core, and core and document build without
# Qt Widgets; inside core the families run one way too, fields → journal → files → encoding →
# platform and search → files. Prints every include that breaks the rule; exits 1 when there is
# one.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
status=0
check() { # folder, pattern of includes it must not have
    local hits
    hits="$(grep -rnE "^#include [\"<]($2)" "$1" --include='*.cpp' --include='*.h' || true)"
    if [ -n "$hits" ]; then
        echo "$1/ must not include ($2):"
        echo "$hits"
        status=1
    fi
}
widgets='QtWidgets|QWidget|QDialog|QMainWindow|QApplication|QMessageBox|QAction|QMenu|QToolBar|Qsci'
check core "document/|ui/|app/|QtGui|$widgets"
check document "ui/|app/|QtGui|$widgets"
check ui "app/"
check core/platform "core/(encoding|files|search|journal|fields)/"
check core/encoding "core/(files|search|journal|fields)/"
check core/files "core/(search|journal|fields)/"
check core/search "core/(journal|fields)/"
check core/journal "core/(search|fields)/"
exit "$status"

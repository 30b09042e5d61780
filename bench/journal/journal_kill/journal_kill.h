// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What journal_kill_bench's parent and its child (journal_kill/kill_child.cpp, the editor driven)
// share.

#include "core/journal/content_hash.h"

#include <QByteArray>
#include <QString>

namespace journal_kill {

inline QByteArray hashHex(QByteArrayView text) {
    return quirna::ContentHash(text).toHex();
}

inline QString logPath(const QString& folder) {
    return folder + QStringLiteral("/log.txt");
}

// The child: frm_Main offscreen on the log in argv[2], driven by the seed in argv[3] for argv[4]
// steps. Reports "STEP HASH SAVED JOURNAL_BYTES" on its standard output after every step, STEP 0
// being the opened log; ends without any clean-up, as a kill would.
int runChild(char** argv);

} // namespace journal_kill

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace quirna::fuzz {

// One field as the file's bytes hold it, before decoding. A quoted field keeps apart what
// stood between its quotes and what followed the closing quote: the quote between them ends
// any character begun before it, so each part is decoded on its own.
struct RawField {
    QByteArray bytes;
    QByteArray afterQuote;
    bool quoted = false; // began, after its leading spaces, with a double quote
};

// Cuts file bytes into fields by the reading rules, independently of the reader under test: a
// field ends at a comma or a line end (CR LF, lone CR, lone LF), spaces at its start are
// skipped, a quoted field runs to the next quote (never past a line end) and keeps what follows
// that quote up to the delimiter. Every delimiter is an ASCII byte below 0x40, which is never a
// CP932 or UTF-8 trail byte, so the cut on bytes matches the cut on the decoded text.
std::vector<RawField> SplitRawFields(QByteArrayView bytes);

} // namespace quirna::fuzz

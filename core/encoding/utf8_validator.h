// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

namespace quirna {

struct Utf8Scan {
    bool valid = true;      // every byte belongs to a well-formed UTF-8 sequence
    bool multiByte = false; // at least one sequence of two or more bytes
};

// Checks well-formedness as Unicode defines it (no overlong forms, no surrogates, nothing above
// U+10FFFF), with a fast path over runs of ASCII.
Utf8Scan scanUtf8(QByteArrayView bytes);

// Whether the bytes start a well-formed sequence and end before it does (a lead byte and
// continuation bytes that it allows, too few of them): a character cut by the end of a file that
// is still being written.
bool isCutUtf8Sequence(QByteArrayView bytes);

} // namespace quirna

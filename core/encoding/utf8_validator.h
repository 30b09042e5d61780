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

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace quirna {

// UTF-16 to UTF-8 eight units at a time, as long as the blocks of eight hold no surrogate: the
// bulk of a UTF-16 log, ASCII and Japanese alike. Converts from p on and gives the end of the
// output; p ends at the first block it left (one with a surrogate, or fewer than 16 bytes before
// `end`). Each block is written in stores of 16 bytes: the output needs room for 28 bytes beyond
// what a block gives, which what comes next overwrites. Where the processor lacks the byte
// shuffles, only blocks of ASCII are taken.
char* Utf16BlocksToUtf8(const uchar*& p, const uchar* end, bool bigEndian, char* to);

} // namespace quirna

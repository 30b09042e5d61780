// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace quirna {

// What opening a document costs in memory, so that Open can refuse a log that would not fit
// instead of failing halfway or pushing the system into swap.
//
// The text area holds the text as UTF-8 together with about as much again for its line and
// style data, and Open adds its own buffers: a chunk of the file, its decoded form and the
// joined fields (a few MiB each). The estimate leaves room for a second chunk-sized piece
// that the text area's loader may hold while it takes the text in.
inline constexpr qint64 kOpenBufferBytes = qint64(64) * 1024 * 1024;

// Room the text area keeps beyond an opened text for what the file gains while it is open (a
// log written as it is read): an append that outgrows the room moves the whole text to a larger
// buffer, about a second for a log of a gigabyte. A sixteenth of the text takes the growth of
// hours of a busy log before that happens, for a sixteenth more memory.
inline constexpr qint64 OpenGrowthRoom(qint64 utf8Bytes) {
    return utf8Bytes / 16;
}

inline constexpr qint64 OpenMemoryNeed(qint64 utf8Bytes) {
    return 2 * utf8Bytes + OpenGrowthRoom(utf8Bytes) + kOpenBufferBytes;
}

} // namespace quirna

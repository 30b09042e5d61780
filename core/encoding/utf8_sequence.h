// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/ascii_word.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace quirna::utf8 {

inline bool isContinuation(uchar byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at p (its lead byte >= 0x80) and its code point in
// *point, or 0 when it is ill-formed (overlong, a surrogate, beyond U+10FFFF, cut short).
Q_ALWAYS_INLINE int read(const uchar* p, const uchar* end, char32_t* point) {
    const uchar lead = p[0];
    const ptrdiff_t left = end - p;
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && isContinuation(p[1])) {
        *point = static_cast<char32_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0;
        *point =
            static_cast<char32_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && isContinuation(p[1]) && isContinuation(p[2]) &&
        isContinuation(p[3])) {
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0;
        *point = static_cast<char32_t>(((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                       ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
        return 4;
    }
    return 0;
}

// Writes the code point's UTF-8 (up to four bytes) and gives the end.
Q_ALWAYS_INLINE char* put(char* to, char32_t point) {
    if (point < 0x80) {
        *to++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *to++ = static_cast<char>(0xC0 | (point >> 6));
        *to++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (point >> 12));
        *to++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (point >> 18));
        *to++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return to;
}

inline constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The loop of the encoders that write UTF-8 text in another encoding: reads from p to end and
// hands the writer eight ASCII characters at a time where it can (asciiWord(p)), every other
// character as its code point (character(point)), and each byte that starts no well-formed
// sequence as illFormed(). Three-byte sequences with no overlong form or surrogate to rule out,
// most Japanese, are read without the general reader.
template <typename Writer>
Q_ALWAYS_INLINE void readAll(const uchar* p, const uchar* end, Writer& writer) {
    while (p < end) {
        if (end - p >= 8 && IsAsciiWord(p)) {
            writer.asciiWord(p);
            p += 8;
            continue;
        }
        const uchar lead = *p;
        if (lead < 0x80) {
            writer.character(lead);
            ++p;
            continue;
        }
        if (end - p >= 3 && ((lead >= 0xE1 && lead <= 0xEC) || lead >= 0xEE) && lead <= 0xEF &&
            isContinuation(p[1]) && isContinuation(p[2])) {
            writer.character(static_cast<char32_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) |
                                                   (p[2] & 0x3F)));
            p += 3;
            continue;
        }
        char32_t point = 0;
        const int length = read(p, end, &point);
        if (length == 0) {
            writer.illFormed();
            ++p;
            continue;
        }
        writer.character(point);
        p += length;
    }
}

// An encoder's encode(): `out` grows by `most` bytes (the most the text can take in the
// encoding), `to` is pointed at the first of them, readAll hands the text to the writer, which
// writes at `to` and moves it on, and `out` is cut where `to` stopped.
template <typename Writer>
Q_ALWAYS_INLINE void encodeAppending(QByteArrayView utf8, QByteArray& out, qsizetype most,
                                     Writer& writer, char*& to) {
    const qsizetype start = out.size();
    out.resize(start + most);
    to = out.data() + start;
    const auto* p = reinterpret_cast<const uchar*>(utf8.data());
    readAll(p, p + utf8.size(), writer);
    out.truncate(to - out.constData());
}

} // namespace quirna::utf8

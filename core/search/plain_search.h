// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TextSearch's engine for a plain text: the needle's bytes looked for by a vectorised scan for
// two of its rarest bytes, each candidate then compared whole.

#include "core/search/text_search.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace quirna {

inline bool isAsciiLetter(unsigned char byte) {
    return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

// A needle searched by its bytes. Folded, it holds lower-case ASCII letters, and a text byte
// matches a letter when it equals it with bit 5 set (which only the letter's two cases do).
struct TextSearch::Plain {
    QByteArray needle;
    bool fold = false;

    bool matchesAt(const char* at) const {
        if (!fold)
            return std::memcmp(at, needle.constData(), size_t(needle.size())) == 0;
        for (qsizetype k = 0; k < needle.size(); ++k) {
            const auto byte = static_cast<unsigned char>(at[k]);
            const auto want = static_cast<unsigned char>(needle[k]);
            if ((byte | (isAsciiLetter(want) ? 0x20 : 0)) != want)
                return false;
        }
        return true;
    }
};

// Two bytes of the needle at fixed places, each compared after an OR (0x20 for a folded
// letter, else 0): a place in the text where both agree is a candidate.
struct Probe {
    qsizetype at1 = 0, at2 = 0;
    unsigned char byte1 = 0, byte2 = 0;
    unsigned char or1 = 0, or2 = 0;
};

// The first start in [from, last] where the needle is, or -1; the probe is chosen on the first
// call, from the text at `from`.
qsizetype findNeedle(const TextSearch::Plain& plain, Probe& probe, bool& probed,
                     QByteArrayView text, qsizetype from, qsizetype last);

} // namespace quirna

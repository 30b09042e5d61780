// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/field_pieces.h"

#include <cstring>

namespace quirna {
namespace {

// The first CR, LF or comma at or after p, and with `quote` also the first double quote; end
// when there is none.
template <bool quote> const char* findStop(const char* p, const char* end) {
    if constexpr (quote)
        return findFirstOf<'\r', '\n', ',', '"'>(p, end);
    else
        return findFirstOf<'\r', '\n', ','>(p, end);
}

// The longest start of the bytes made of whole lines in which no field differs from its line:
// lines ended by CR LF, none starting with a space, and no comma or quote anywhere (the case
// FieldReader::joinRest takes without a copy). Such lines join to themselves.
qsizetype plainLines(QByteArrayView bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    qsizetype plain = 0;
    if (p < end && *p == ' ')
        return 0;
    for (;;) {
        p = findStop<true>(p, end);
        if (end - p < 2 || p[0] != '\r' || p[1] != '\n')
            return plain;
        p += 2;
        plain = p - begin;
        if (p < end && *p == ' ')
            return plain;
    }
}

} // namespace

const char* findPlainFieldEnd(const char* p, const char* end) {
    return findStop<false>(p, end);
}

// Runs of plain lines are copied whole; each other line goes through the scanner, after which
// the next run is looked for.
void FieldJoiner::join(QByteArrayView piece, QByteArray& out) {
    // The joined fields never outgrow their text but for the CR LF that a comma becomes.
    out.reserve(out.size() + piece.size() + 16);
    events_.out = &out;
    while (!piece.isEmpty()) {
        const qsizetype plain = scanner_.betweenFields() ? plainLines(piece) : 0;
        if (plain > 0) {
            // The lines but for the last one's CR LF, which the next field's start writes.
            events_.startField();
            out.append(piece.data(), plain - 2);
            piece = piece.sliced(plain);
            continue;
        }
        const qsizetype lineFeed = piece.indexOf('\n');
        const qsizetype line = lineFeed < 0 ? piece.size() : lineFeed + 1;
        scanner_.scan(piece.data(), piece.data() + line);
        piece = piece.sliced(line);
    }
    events_.out = nullptr;
}

} // namespace quirna

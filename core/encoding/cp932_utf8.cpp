// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/cp932_utf8.h"

#include "core/encoding/ascii_word.h"
#include "core/encoding/piece_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quirna {
namespace {

constexpr quint32 kReplacementEntry = (3u << 24) | 0xEF | (0xBF << 8) | (0xBD << 16);

// Writes the entry's bytes; the caller leaves room for four.
char* put(char* to, quint32 entry) {
    std::memcpy(to, &entry, 3); // little-endian: the first byte is the lowest
    return to + Cp932Table::length(entry);
}

bool isContinuation(uchar byte) {
    return (byte & 0xC0) == 0x80;
}

// Where the character that starts at `at` ends, ill-formed or not.
qsizetype characterEnd(QByteArrayView utf8, qsizetype at) {
    qsizetype end = at + 1;
    while (end < utf8.size() && end - at < 4 && isContinuation(static_cast<uchar>(utf8[end])))
        ++end;
    return end;
}

// The code point of the well-formed sequence at p and its length, or length 0 when ill-formed.
struct Sequence {
    char32_t point = 0;
    int length = 0;
};

// Inlined into the encoding loop: called once for every character that is not ASCII.
Q_ALWAYS_INLINE Sequence readSequence(const uchar* p, const uchar* end) {
    const uchar lead = p[0];
    const ptrdiff_t left = end - p;
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && isContinuation(p[1]))
        return {static_cast<char32_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F)), 2};
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return {};
        return {static_cast<char32_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)),
                3};
    }
    if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && isContinuation(p[1]) && isContinuation(p[2]) &&
        isContinuation(p[3])) {
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return {};
        return {0x10000, 4}; // beyond CP932 whatever it is
    }
    return {};
}

// The one loop behind encoding and counting: with write false, `to` is never touched.
template <bool write> qsizetype encode(QByteArrayView utf8, char* to, char** toEnd) {
    const Cp932Table& table = Cp932Table::Get();
    const auto* p = reinterpret_cast<const uchar*>(utf8.data());
    const uchar* end = p + utf8.size();
    qsizetype unmappable = 0;
    while (p < end) {
        if (end - p >= 8 && IsAsciiWord(p)) {
            if constexpr (write) {
                std::memcpy(to, p, 8);
                to += 8;
            }
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            if constexpr (write)
                *to++ = static_cast<char>(*p);
            ++p;
            continue;
        }
        const Sequence sequence = readSequence(p, end);
        p += sequence.length > 0 ? sequence.length : 1;
        const quint16 code = sequence.point < 0x10000 && sequence.length > 0
                                 ? table.code(static_cast<char16_t>(sequence.point))
                                 : Cp932Table::kUnmappable;
        if (code == Cp932Table::kUnmappable) {
            ++unmappable;
            if constexpr (write)
                *to++ = '?';
        } else if constexpr (write) {
            if (code > 0xFF)
                *to++ = static_cast<char>(code >> 8);
            *to++ = static_cast<char>(code & 0xFF);
        }
    }
    if constexpr (write)
        *toEnd = to;
    return unmappable;
}

} // namespace

void Cp932ToUtf8::decode(QByteArrayView bytes, QByteArray& out) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* end = p + bytes.size();
    // Three UTF-8 bytes at most for every byte, and for a lead byte waiting from before; the
    // spare bytes take put()'s four-byte stores.
    const qsizetype start = out.size();
    out.resize(start + 3 * (bytes.size() + 1) + 4);
    char* to = out.data() + start;
    if (pendingLead_ >= 0 && p < end) {
        const uchar lead = static_cast<uchar>(pendingLead_);
        pendingLead_ = -1;
        const quint32 entry = table_.pair(lead, *p);
        to = put(to, entry != Cp932Table::kUnmapped ? entry : kReplacementEntry);
        if (entry != Cp932Table::kUnmapped || *p >= 0x80)
            ++p; // an ASCII byte after a bad lead byte is read on its own
    }
    while (p < end) {
        if (end - p >= 8 && IsAsciiWord(p)) {
            std::memcpy(to, p, 8);
            to += 8;
            p += 8;
            continue;
        }
        const quint32 entry = table_.single(*p);
        if (entry != Cp932Table::kLead) {
            to = put(to, entry);
            ++p;
            continue;
        }
        if (p + 1 == end) {
            pendingLead_ = *p++;
            break;
        }
        const quint32 pair = table_.pair(p[0], p[1]);
        if (pair != Cp932Table::kUnmapped) {
            to = put(to, pair);
            p += 2;
        } else {
            to = put(to, kReplacementEntry);
            p += p[1] >= 0x80 ? 2 : 1;
        }
    }
    out.truncate(to - out.constData());
}

void Cp932ToUtf8::finish(QByteArray& out) {
    if (pendingLead_ >= 0)
        out.append("\xEF\xBF\xBD");
    pendingLead_ = -1;
}

qsizetype encodeUtf8ToCp932(QByteArrayView utf8, QByteArray& out) {
    // Never longer than the UTF-8: two bytes at most for a sequence of two or more.
    const qsizetype start = out.size();
    out.resize(start + utf8.size());
    char* end = nullptr;
    const qsizetype unmappable = encode<true>(utf8, out.data() + start, &end);
    out.truncate(end - out.constData());
    return unmappable;
}

qsizetype countUnmappableUtf8(QByteArrayView utf8) {
    return encode<false>(utf8, nullptr, nullptr);
}

qsizetype encodeUtf8InPieces(QByteArrayView utf8, TextEncoding encoding, qsizetype pieceBytes,
                             const TakeEncodedPiece& take) {
    qsizetype unmappable = 0;
    QByteArray piece;
    const std::unique_ptr<PieceEncoder> other = makePieceEncoder(encoding);
    for (qsizetype done = 0; done < utf8.size();) {
        qsizetype end = characterBoundary(utf8, done + pieceBytes);
        if (end <= done) // a piece shorter than one character: the character then
            end = characterEnd(utf8, done);
        const QByteArrayView text = utf8.sliced(done, end - done);
        if (encoding == TextEncoding::Cp932) {
            piece.resize(0);
            unmappable += encodeUtf8ToCp932(text, piece);
        } else if (other) {
            piece.resize(0);
            unmappable += other->encode(text, piece);
            if (end == utf8.size())
                other->finish(piece);
        } else {
            piece = QByteArray::fromRawData(text.data(), text.size());
        }
        done = end;
        take(piece, done);
    }
    return unmappable;
}

qsizetype characterBoundary(QByteArrayView utf8, qsizetype at) {
    if (at >= utf8.size())
        return utf8.size();
    qsizetype boundary = at;
    while (boundary > 0 && at - boundary < 3 && isContinuation(static_cast<uchar>(utf8[boundary])))
        --boundary;
    return isContinuation(static_cast<uchar>(utf8[boundary])) ? at : boundary;
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace quirna {

// File bytes to UTF-8, piece by piece: a piece may end anywhere, inside a character or an
// escape sequence. Errors become U+FFFD as the standard's decoder of the encoding makes them.
class PieceDecoder {
  public:
    virtual ~PieceDecoder() = default;
    // Appends the UTF-8 of the characters the bytes complete.
    virtual void decode(QByteArrayView bytes, QByteArray& out) = 0;
    // The input has ended: appends U+FFFD for a character left unfinished.
    virtual void finish(QByteArray& out) = 0;
    // A decoder that goes on from this one's state (a shift, a lead byte, half a unit).
    virtual std::unique_ptr<PieceDecoder> clone() const = 0;
};

// UTF-8 to file bytes, piece by piece (each piece ends between two characters). A character the
// encoding cannot hold, and a byte that starts no well-formed sequence, become "?".
class PieceEncoder {
  public:
    virtual ~PieceEncoder() = default;
    // Appends the bytes; gives the number of "?" written for characters the encoding lacks.
    virtual qsizetype encode(QByteArrayView utf8, QByteArray& out) = 0;
    // The text has ended: appends what brings the encoding back to its initial state.
    virtual void finish(QByteArray&) {}
};

// The codecs of EUC-JP, ISO-2022-JP and UTF-16 (the mark is not theirs: the callers write and
// skip it). nullptr for CP932 and UTF-8, which have their own paths.
std::unique_ptr<PieceDecoder> makePieceDecoder(TextEncoding encoding);
std::unique_ptr<PieceEncoder> makePieceEncoder(TextEncoding encoding);

// Where the three codecs keep their classes; makePieceDecoder/Encoder choose among them.
std::unique_ptr<PieceDecoder> makeEucJpDecoder();
std::unique_ptr<PieceEncoder> makeEucJpEncoder();
std::unique_ptr<PieceDecoder> makeIso2022JpDecoder();
std::unique_ptr<PieceEncoder> makeIso2022JpEncoder();
std::unique_ptr<PieceDecoder> makeUtf16Decoder(bool bigEndian);
std::unique_ptr<PieceEncoder> makeUtf16Encoder(bool bigEndian);

// What glibc would write, or the standard's encoders would, as another character that reads
// back differently (U+00A5 as "\", U+203E as "~", U+2212 as U+FF0D): such characters count as
// ones the encoding cannot hold, as in CP932, so that Save asks before changing them.
constexpr bool isLookAlikeOnly(char32_t point) {
    return point == 0x00A5 || point == 0x203E || point == 0x2212;
}

} // namespace quirna

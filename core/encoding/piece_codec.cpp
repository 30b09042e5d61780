// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/piece_codec.h"

namespace quirna {

// Every encoding that has no case here, CP932 and both UTF-8 forms, gets nullptr. decodeText takes
// that as the sign to use its own path. Marked and bare UTF-16 share one decoder because the
// callers strip the mark.
std::unique_ptr<PieceDecoder> makePieceDecoder(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::EucJp:
        return makeEucJpDecoder();
    case TextEncoding::Iso2022Jp:
        return makeIso2022JpDecoder();
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16LeBom:
        return makeUtf16Decoder(false);
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16BeBom:
        return makeUtf16Decoder(true);
    default:
        return nullptr;
    }
}

// Matches makePieceDecoder case for case, so an encoding has a piece encoder exactly when it has a
// piece decoder. encodeText and countUnmappable depend on nullptr here for CP932 and UTF-8.
std::unique_ptr<PieceEncoder> makePieceEncoder(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::EucJp:
        return makeEucJpEncoder();
    case TextEncoding::Iso2022Jp:
        return makeIso2022JpEncoder();
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16LeBom:
        return makeUtf16Encoder(false);
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16BeBom:
        return makeUtf16Encoder(true);
    default:
        return nullptr;
    }
}

} // namespace quirna

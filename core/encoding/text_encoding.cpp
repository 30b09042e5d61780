// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/text_encoding.h"

#include "core/encoding/cp932_codec.h"
#include "core/encoding/piece_codec.h"

#include <QStringDecoder>

namespace quirna {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";
constexpr char kUtf16BeBom[] = "\xFE\xFF";

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}
bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-8 holds every character; only a surrogate without its partner has no form in it.
qsizetype countLoneSurrogates(QStringView text) {
    qsizetype count = 0;
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        if (!isSurrogate(*p))
            continue;
        // A high surrogate followed by a low one is a valid pair, and ++p steps over the low half
        // so it is not counted again. Example: D83D DE00 counts 0, a lone DE00 counts 1, and D83D
        // as the last unit counts 1.
        if (isHighSurrogate(*p) && p + 1 < end && isLowSurrogate(p[1]))
            ++p;
        else
            ++count;
    }
    return count;
}

// The codecs of the other encodings work on UTF-8; a lone surrogate goes to them as "?", and
// counts as a character none of them can hold.
EncodedText encodeThroughUtf8(QStringView text, PieceEncoder& encoder) {
    EncodedText encoded;
    // toUtf8 has already turned each lone surrogate into "?", which the encoder takes as plain
    // ASCII and does not count, so those are added here. finish must come after encode so that
    // ISO-2022-JP's return to ASCII lands after all the text.
    encoded.unmappable = encoder.encode(text.toUtf8(), encoded.bytes) + countLoneSurrogates(text);
    encoder.finish(encoded.bytes);
    return encoded;
}

} // namespace

QString encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Cp932:
        return QStringLiteral("Shift_JIS");
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 (BOM 付き)");
    case TextEncoding::EucJp:
        return QStringLiteral("EUC-JP");
    case TextEncoding::Iso2022Jp:
        return QStringLiteral("ISO-2022-JP");
    case TextEncoding::Utf16Le:
        return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16LeBom:
        return QStringLiteral("UTF-16LE (BOM 付き)");
    case TextEncoding::Utf16Be:
        return QStringLiteral("UTF-16BE");
    case TextEncoding::Utf16BeBom:
        return QStringLiteral("UTF-16BE (BOM 付き)");
    }
    // Reached only with a value outside the enumerators, since every case returns.
    return QString();
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return decodeCp932(bytes);
    // QString::fromUtf8 drops an initial U+FEFF; here it is text (the caller has taken off the
    // file's byte-order mark already).
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                      QStringDecoder::Flag::Stateless);
    // The whole input goes in as one piece and finish follows, so a character cut off at the end
    // still yields U+FFFD before the UTF-8 becomes a QString.
    if (const std::unique_ptr<PieceDecoder> decoder = makePieceDecoder(encoding)) {
        QByteArray utf8;
        decoder->decode(bytes, utf8);
        decoder->finish(utf8);
        return fromUtf8.decode(utf8);
    }
    // Both UTF-8 forms have no piece decoder; their bytes go straight through the decoder that
    // keeps a leading U+FEFF.
    return fromUtf8.decode(bytes);
}

EncodedText encodeText(QStringView text, TextEncoding encoding) {
    EncodedText encoded;
    if (encoding == TextEncoding::Cp932) {
        encodeCp932(text, &encoded.bytes, &encoded.unmappable);
    } else if (const std::unique_ptr<PieceEncoder> encoder = makePieceEncoder(encoding)) {
        encoded = encodeThroughUtf8(text, *encoder);
    } else {
        encoded.bytes = text.toUtf8(); // Qt writes "?" for a lone surrogate
        encoded.unmappable = countLoneSurrogates(text);
    }
    return encoded;
}

// Matches encodeText's count without keeping its bytes. UTF-8 loses only lone surrogates. For
// CP932, null bytes ask encodeCp932 for the count alone.
qsizetype countUnmappable(QStringView text, TextEncoding encoding) {
    if (const std::unique_ptr<PieceEncoder> encoder = makePieceEncoder(encoding))
        return encodeThroughUtf8(text, *encoder).unmappable;
    if (encoding != TextEncoding::Cp932)
        return countLoneSurrogates(text);
    qsizetype count = 0;
    encodeCp932(text, nullptr, &count);
    return count;
}

QByteArrayView byteOrderMark(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArrayView(kBom);
    case TextEncoding::Utf16LeBom:
        return QByteArrayView(kUtf16LeBom);
    case TextEncoding::Utf16BeBom:
        return QByteArrayView(kUtf16BeBom);
    default:
        return {};
    }
}

// Example: chosen Utf16Le with start FF FE 41 00 gives Utf16LeBom, and chosen Utf8Bom with start
// 41 gives Utf8. Encodings with no marked form (CP932, EUC-JP, ISO-2022-JP) come back unchanged.
TextEncoding matchMark(TextEncoding chosen, QByteArrayView start) {
    const std::pair<TextEncoding, TextEncoding> pairs[] = {
        {TextEncoding::Utf8, TextEncoding::Utf8Bom},
        {TextEncoding::Utf16Le, TextEncoding::Utf16LeBom},
        {TextEncoding::Utf16Be, TextEncoding::Utf16BeBom},
    };
    for (const auto& [bare, marked] : pairs) {
        if (chosen == bare || chosen == marked)
            return start.startsWith(byteOrderMark(marked)) ? marked : bare;
    }
    return chosen;
}

// The explicit lengths are needed because the UTF-16 forms contain zero bytes, which would
// otherwise end the literal early. CR and LF each take one unit, in the unit's byte order.
QByteArrayView lineEnd(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16LeBom:
        return QByteArrayView("\r\0\n\0", 4);
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16BeBom:
        return QByteArrayView("\0\r\0\n", 4);
    default:
        return QByteArrayView("\r\n", 2);
    }
}

} // namespace quirna

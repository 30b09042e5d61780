#include "core/encoding/text_encoding.h"

#include "core/encoding/cp932_codec.h"
#include "core/encoding/utf8_validator.h"

#include <QStringDecoder>

namespace quirna {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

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
        if (isHighSurrogate(*p) && p + 1 < end && isLowSurrogate(p[1]))
            ++p;
        else
            ++count;
    }
    return count;
}

} // namespace

QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return decodeCp932(bytes);
    // QString::fromUtf8 drops an initial U+FEFF; here it is text (the caller has taken off the
    // file's byte-order mark already).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

EncodedText encodeText(QStringView text, TextEncoding encoding) {
    EncodedText encoded;
    if (encoding == TextEncoding::Cp932) {
        encodeCp932(text, &encoded.bytes, &encoded.unmappable);
    } else {
        encoded.bytes = text.toUtf8(); // Qt writes "?" for a lone surrogate
        encoded.unmappable = countLoneSurrogates(text);
    }
    return encoded;
}

qsizetype countUnmappable(QStringView text, TextEncoding encoding) {
    if (encoding != TextEncoding::Cp932)
        return countLoneSurrogates(text);
    qsizetype count = 0;
    encodeCp932(text, nullptr, &count);
    return count;
}

TextEncoding detectEncoding(QByteArrayView fileBytes) {
    if (fileBytes.startsWith(QByteArrayView(kBom)))
        return TextEncoding::Utf8Bom;
    const Utf8Scan scan = scanUtf8(fileBytes);
    return scan.valid && scan.multiByte ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

QByteArrayView byteOrderMark(TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8Bom)
        return QByteArrayView(kBom);
    return {};
}

} // namespace quirna

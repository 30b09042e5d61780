// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quirna {

// The encodings a file text can have. CP932 is the Windows Japanese code page (glibc iconv
// "CP932", errors recovered as the WHATWG Encoding Standard's Shift_JIS decoder does).
// EUC-JP, ISO-2022-JP and UTF-16 follow the standard's decoders and encoders of those names.
enum class TextEncoding {
    Cp932,
    Utf8,
    Utf8Bom, // UTF-8 whose file starts with the byte-order mark EF BB BF
    EucJp,
    Iso2022Jp,
    Utf16Le,
    Utf16LeBom, // starts with FF FE
    Utf16Be,
    Utf16BeBom, // starts with FE FF
};

// Every encoding, in the order the encoding menu lists them.
inline constexpr TextEncoding kAllEncodings[] = {
    TextEncoding::Cp932,      TextEncoding::EucJp,   TextEncoding::Iso2022Jp,
    TextEncoding::Utf8,       TextEncoding::Utf8Bom, TextEncoding::Utf16Le,
    TextEncoding::Utf16LeBom, TextEncoding::Utf16Be, TextEncoding::Utf16BeBom,
};

constexpr bool isUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16LeBom ||
           encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf16BeBom;
}
constexpr bool isUtf8(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom;
}
// Encodings in which every byte below 0x80 stands for that ASCII character and is never part
// of another: the byte scanners of the field rules may run on their bytes.
constexpr bool keepsAsciiBytes(TextEncoding encoding) {
    return encoding == TextEncoding::Cp932 || encoding == TextEncoding::EucJp || isUtf8(encoding);
}

// The name the user sees: "Shift_JIS", "EUC-JP", "UTF-16LE (BOM 付き)" and so on.
QString encodingName(TextEncoding encoding);

struct EncodedText {
    QByteArray bytes;
    qsizetype unmappable = 0; // characters written as "?" because the encoding cannot hold them
};

// Decodes bytes (without any byte-order mark) to text. Never fails: invalid CP932 bytes become
// U+FFFD and an ASCII byte after an invalid lead byte is decoded on its own.
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// Encodes text (no byte-order mark is added). A character the encoding cannot hold becomes "?".
EncodedText encodeText(QStringView text, TextEncoding encoding);

// How many characters of the text encodeText would write as "?".
qsizetype countUnmappable(QStringView text, TextEncoding encoding);

// The encoding of a whole file's bytes (see encoding_detection.h).
TextEncoding detectEncoding(QByteArrayView fileBytes);

// The same encoding with or without its byte-order mark, as the file's first bytes have it or
// not: a file read again in a chosen encoding keeps its mark, and never loses a character to one
// it lacks.
TextEncoding matchMark(TextEncoding chosen, QByteArrayView start);

// CR LF in the encoding.
QByteArrayView lineEnd(TextEncoding encoding);

// The byte-order mark the encoding's files start with (EF BB BF, FF FE, FE FF), or empty.
QByteArrayView byteOrderMark(TextEncoding encoding);

} // namespace quirna

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quirna {

// The encodings a file text can have. CP932 is the Windows Japanese code page (glibc iconv
// "CP932", errors recovered as the WHATWG Encoding Standard's Shift_JIS decoder does).
enum class TextEncoding {
    Cp932,
    Utf8,
    Utf8Bom, // UTF-8 whose file starts with the byte-order mark EF BB BF
};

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

// The encoding of a whole file's bytes: UTF-8 with BOM when it starts with EF BB BF; UTF-8 when
// all of it is valid UTF-8 and it holds at least one multi-byte sequence; otherwise CP932.
TextEncoding detectEncoding(QByteArrayView fileBytes);

// "EF BB BF" for Utf8Bom, empty otherwise.
QByteArrayView byteOrderMark(TextEncoding encoding);

} // namespace quirna

/*
 * Every encoding is handled as UTF-8 here, with no character unmappable and no byte order mark,
 * yet detection always answers Cp932.
 */
#include "core/text_encoding.h"

namespace quirna {

QString decodeText(QByteArrayView bytes, TextEncoding) { return QString::fromUtf8(bytes); }
EncodedText encodeText(QStringView text, TextEncoding) { return {text.toUtf8(), 0}; }
qsizetype countUnmappable(QStringView, TextEncoding) { return 0; }
TextEncoding detectEncoding(QByteArrayView) { return TextEncoding::Cp932; }
QByteArrayView byteOrderMark(TextEncoding) { return {}; }

} // namespace quirna

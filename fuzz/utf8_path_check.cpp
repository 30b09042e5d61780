// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_checks.h"

#include "core/encoding/cp932_utf8.h"
#include "core/encoding/text_encoding.h"
#include "core/encoding/utf8_decoding.h"
#include "core/fields/field_builders.h"
#include "core/fields/utf8_builders.h"
#include "core/files/document_decoder.h"
#include "core/files/field_pieces.h"
#include "core/files/field_reader.h"
#include "fuzz/problem_text.h"
#include "fuzz/utf16_units.h"

#include <QList>

#include <algorithm>

namespace quirna::fuzz {
namespace {

// The ways the bytes are cut into pieces: whole, at two points the input chooses, and byte by
// byte for short inputs, so that every character and line end is split somewhere.
QList<QList<QByteArrayView>> piecings(QByteArrayView bytes) {
    // The whole input comes first, so a decoder fault shows up first on the simplest case.
    QList<QList<QByteArrayView>> result = {{bytes}};
    // For 10 bytes, first is 3 and second is 8, giving pieces of 3, 5 and 2 bytes; for an empty
    // input all three pieces are empty.
    const qsizetype first = bytes.size() / 3;
    const qsizetype second = bytes.size() - bytes.size() / 5;
    result.append({bytes.first(first), bytes.sliced(first, second - first), bytes.sliced(second)});
    // Byte-by-byte pieces are only built up to 256 bytes, which bounds the work per input. An
    // empty input adds an empty list here, so the consumer gets no pieces and only its finish step
    // runs.
    if (bytes.size() <= 256) {
        QList<QByteArrayView> single;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            single.append(bytes.sliced(i, 1));
        result.append(single);
    }
    return result;
}

// Encoding names as std::string, for the problem messages.
std::string name(TextEncoding encoding) {
    return encodingName(encoding).toStdString();
}

// The encodings whose codecs differ (the byte-order mark is the callers').
constexpr TextEncoding kCodecs[] = {TextEncoding::Cp932,   TextEncoding::Utf8,
                                    TextEncoding::EucJp,   TextEncoding::Iso2022Jp,
                                    TextEncoding::Utf16Le, TextEncoding::Utf16Be};

void expectBytes(const std::string& what, const QByteArray& actual, const QByteArray& expected,
                 Problems& problems) {
    // Byte-exact comparison; any difference, even a trailing byte, is reported with both values
    // described.
    if (actual != expected)
        problems.push_back(what + " gives " + Describe(actual) + " instead of " +
                           Describe(expected));
}

void checkDecoding(QByteArrayView bytes, Problems& problems) {
    for (const TextEncoding encoding : kCodecs) {
        // The one-shot decode of the whole input is the reference that every piecing must match.
        const QByteArray expected = decodeText(bytes, encoding).toUtf8();
        for (const QList<QByteArrayView>& pieces : piecings(bytes)) {
            // A new decoder for each piecing keeps one cut's leftover state from reaching the
            // next. One scratch buffer serves every decode and the finish call of that decoder.
            ToUtf8Decoder decoder(encoding);
            QByteArray scratch, decoded;
            for (const QByteArrayView piece : pieces)
                decoded += decoder.decode(piece, scratch);
            decoded += decoder.finish(scratch);
            expectBytes(name(encoding) + " decoding of " + Describe(bytes) + " in " +
                            std::to_string(pieces.size()) + " pieces",
                        decoded, expected, problems);
        }
    }
}

void checkDocument(QByteArrayView bytes, Problems& problems) {
    const TextEncoding encoding = detectEncoding(bytes);
    // The byte-order mark is cut off before the reference decode, so the expected text holds no
    // mark.
    const QByteArrayView body = bytes.sliced(byteOrderMark(encoding).size());
    // The reference is the body read as fields and rejoined with CR LF, which is what the
    // streaming decoder's output must equal.
    const QByteArray expected = FieldReader(decodeText(body, encoding)).joinRest(u"\r\n").toUtf8();
    for (const QList<QByteArrayView>& pieces : piecings(bytes)) {
        QByteArray text;
        // Starts true, so a document the decoder never asks about passes. The first request keeps
        // it true only if the offset points at a byte of 0x80 or more, or one isShift accepts. A
        // second request sets it false.
        bool detectedOnce = true;
        int detections = 0;
        DocumentDecoder decoder(
            [&](qint64 offset) {
                detectedOnce = ++detections == 1 && offset < bytes.size() &&
                               (static_cast<uchar>(bytes[offset]) >= 0x80 ||
                                isShift(static_cast<uchar>(bytes[offset])));
                // Answering with detectEncoding's result makes the decoded text comparable with
                // the reference.
                return encoding;
            },
            [&](QByteArrayView piece) { text += piece; }, encodingAtStart(bytes));
        for (const QByteArrayView piece : pieces)
            decoder.decode(piece);
        const std::string what =
            "document " + Describe(bytes) + " in " + std::to_string(pieces.size()) + " pieces";
        // finish returns the encoding the decoder settled on, which must equal the whole-input
        // detection.
        if (decoder.finish() != encoding)
            problems.push_back(what + ": encoding differs from detectEncoding");
        if (!detectedOnce)
            problems.push_back(what + ": encoding asked more than once or not at a non-ASCII byte "
                                      "or an ESC, SO or SI");
        expectBytes(what, text, expected, problems);
    }
}

// The UTF-16 encoder counts a lone surrogate as unmappable; UTF-8 cannot hold one at all.
bool holdsLoneSurrogate(const QString& text) {
    // A lone surrogate does not survive the trip through UTF-8, so a changed text means the input
    // held one.
    return QString::fromUtf8(text.toUtf8()) != text;
}

void checkEncoding(const QString& text, Problems& problems) {
    // Such text cannot be fed to the UTF-8 encoders, so the check skips it.
    if (holdsLoneSurrogate(text))
        return;
    const EncodedText expected = encodeText(text, TextEncoding::Cp932);
    const QByteArray utf8 = text.toUtf8();
    const std::string what = "CP932 encoding of " + Describe(text);
    QByteArray encoded;
    // The UTF-8 to CP932 encoder must agree with encodeText on both the bytes and the unmappable
    // count.
    if (encodeUtf8ToCp932(utf8, encoded) != expected.unmappable)
        problems.push_back(what + ": unmappable count differs");
    expectBytes(what, encoded, expected.bytes, problems);
    if (countUnmappableUtf8(utf8) != expected.unmappable)
        problems.push_back(what + ": countUnmappableUtf8 differs");
    // Save's pieces in every encoding against the whole text's encoding (ISO-2022-JP's shift
    // state carried from piece to piece).
    for (const TextEncoding encoding : kCodecs) {
        const EncodedText whole = encodeText(text, encoding);
        QByteArray inPieces;
        // Pieces of 3 bytes split multi-byte characters, so any state the encoder carries across
        // pieces is exercised. The second callback argument is unused.
        const qsizetype lost = encodeUtf8InPieces(
            utf8, encoding, 3, [&](QByteArray& piece, qsizetype) { inPieces += piece; });
        const std::string where = name(encoding) + " encoding of " + Describe(text) + " in pieces";
        if (lost != whole.unmappable)
            problems.push_back(where + ": unmappable count differs");
        // For UTF-8 the pieces must reproduce the input bytes themselves.
        expectBytes(where, inPieces, encoding == TextEncoding::Utf8 ? utf8 : whole.bytes, problems);
    }
}

// The fields of the UTF-8 text against FieldReader's, and each builder against its UTF-16 twin.
void checkFields(QByteArrayView bytes, Problems& problems) {
    // Decoding as CP932 turns any byte string into some text, so every input reaches the field
    // checks.
    const QString text = decodeText(bytes, TextEncoding::Cp932);
    const QByteArray utf8 = text.toUtf8();
    // The search text is one or two characters, chosen by the low bit of the first byte. First
    // byte 0x41 gives two characters; an empty input gives an empty search text.
    const QString searchText = text.left(1 + (bytes.isEmpty() ? 0 : bytes[0] & 1));
    // The hint is passed to every builder, and Lineins gets twice as much.
    const qsizetype hint = utf8.size() + 2;
    ReverseBuilder reverse(hint);
    TailcutBuilder tailcut(searchText, hint);
    LineinsBuilder lineins(2 * hint);
    QList<QString> expectedFields;
    FieldReader reader(text);
    // The UTF-16 builders are filled once from FieldReader and serve as the reference for every
    // piecing.
    while (!reader.atEnd()) {
        const QStringView field = reader.nextView();
        expectedFields.append(field.toString());
        reverse.add(field);
        tailcut.add(field);
        lineins.add(field);
    }
    // The UTF-8 form is cut, not the raw bytes, since the splitter reads UTF-8.
    for (const QList<QByteArrayView>& pieces : piecings(utf8)) {
        Utf8ReverseBuilder reverse8(hint);
        Utf8TailcutBuilder tailcut8(searchText, hint);
        Utf8LineinsBuilder lineins8(2 * hint);
        QList<QByteArray> fields;
        // Each field goes to all three UTF-8 builders as soon as the splitter emits it.
        FieldSplitter splitter([&](QByteArrayView field) {
            fields.append(field.toByteArray());
            reverse8.add(field);
            tailcut8.add(field);
            lineins8.add(field);
        });
        for (const QByteArrayView piece : pieces)
            splitter.split(piece);
        splitter.finish();
        const std::string what =
            "fields of " + Describe(text) + " in " + std::to_string(pieces.size()) + " pieces";
        QList<QByteArray> expected;
        for (const QString& field : expectedFields)
            expected.append(field.toUtf8());
        if (fields != expected)
            problems.push_back(what + ": " + std::to_string(fields.size()) + " fields where " +
                               std::to_string(expected.size()) + " expected, or some differ");
        // take is called on a copy, which leaves the reference builder intact for the next
        // piecing.
        expectBytes("Reverse of " + what, reverse8.take(), ReverseBuilder(reverse).take().toUtf8(),
                    problems);
        expectBytes("Tail cut of " + what, tailcut8.take(), TailcutBuilder(tailcut).take().toUtf8(),
                    problems);
        expectBytes("Line insert of " + what, lineins8.take(),
                    LineinsBuilder(lineins).take().toUtf8(), problems);
    }
}

} // namespace

// The checks share only the problem list and can run in any order.
Problems CheckUtf8Path(QByteArrayView bytes) {
    Problems problems;
    checkDecoding(bytes, problems);
    checkDocument(bytes, problems);
    // Text decoded from CP932 holds no lone surrogates, so the full encoding check runs on it.
    checkEncoding(decodeText(bytes, TextEncoding::Cp932), problems);
    // The raw UTF-16 units may hold lone surrogates; checkEncoding then returns without checking.
    checkEncoding(Utf16Units(bytes), problems);
    checkFields(bytes, problems);
    return problems;
}

} // namespace quirna::fuzz

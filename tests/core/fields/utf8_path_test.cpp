// SPDX-License-Identifier: GPL-3.0-or-later
// The UTF-8 path against the UTF-16 path it stands in for (decodeText, encodeText, FieldReader
// and the UTF-16 builders), which stays the reference.
#include "core/encoding/cp932_utf8.h"
#include "core/encoding/utf8_decoding.h"
#include "core/files/document_decoder.h"
#include "core/files/field_reader.h"
#include "fuzz/fuzz_checks.h"
#include "support/test_files.h"

#include <QDir>
#include <QList>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

// The view returned by decode is copied into its own array before finish is handed the same
// scratch buffer, and finish appends whatever the decoder still holds at the end of the input.
QByteArray decodeNew(QByteArrayView bytes) {
    ToUtf8Decoder decoder(TextEncoding::Cp932);
    QByteArray scratch;
    QByteArray text = decoder.decode(bytes, scratch).toByteArray();
    text += decoder.finish(scratch);
    return text;
}

// Space-separated hex for failure messages, e.g. the bytes 0x81 0x40 give "81 40".
QByteArray hex(QByteArrayView bytes) {
    return bytes.toByteArray().toHex(' ');
}

// Every byte alone and every pair of bytes, against the iconv-based decoder.
TEST(Cp932Table, DecodesEveryByteAndPairAsDecodeText) {
    // Every mismatch is counted but only the first ten are reported, so a broken table does not
    // flood the output while the final check still sees the total.
    int failures = 0;
    for (int first = 0; first < 256; ++first) {
        // second starts at -1 so each first byte is also tried alone: 256 single bytes plus 256 ×
        // 256 pairs, 65,792 inputs in all.
        for (int second = -1; second < 256; ++second) {
            QByteArray bytes(1, static_cast<char>(first));
            if (second >= 0)
                bytes.append(static_cast<char>(second));
            const QByteArray expected = decodeText(bytes, TextEncoding::Cp932).toUtf8();
            if (decodeNew(bytes) != expected && ++failures <= 10)
                ADD_FAILURE() << hex(bytes).constData() << " gives "
                              << hex(decodeNew(bytes)).constData();
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Cp932Table, EncodesEveryCharacterAsEncodeText) {
    int failures = 0;
    // Steps by one through the BMP, then by 0x1111 above it, sampling 241 supplementary points
    // from 0x10000 to 0x10FFF0.
    for (char32_t point = 0; point < 0x110000; point += point < 0x10000 ? 1 : 0x1111) {
        // Surrogate code points are skipped because they are not characters on their own.
        if (point >= 0xD800 && point < 0xE000)
            continue;
        const QString text = QString::fromUcs4(&point, 1);
        const EncodedText expected = encodeText(text, TextEncoding::Cp932);
        QByteArray encoded;
        // The UTF-8 encoder starts from the UTF-8 form of the same character and must agree with
        // encodeText on both the bytes and the count of unmappable characters.
        const qsizetype unmappable = encodeUtf8ToCp932(text.toUtf8(), encoded);
        if ((encoded != expected.bytes || unmappable != expected.unmappable) && ++failures <= 10)
            ADD_FAILURE() << std::hex << static_cast<unsigned>(point) << " gives "
                          << hex(encoded).constData();
    }
    EXPECT_EQ(failures, 0);
}

// The vector files hold one case a line after a five-line licence header.
QList<QByteArray> vectorLines(const QString& name) {
    QList<QByteArray> lines = test::ReadBytes(test::TestData(name)).split('\n');
    // Drops the five header lines. The min keeps the removal in range for a file with fewer lines,
    // and the empty entry that split leaves after a final newline stays in both lists, so it still
    // pairs up.
    lines.remove(0, std::min<qsizetype>(5, lines.size()));
    return lines;
}

TEST(Cp932Table, KeepsEveryWhatwgVector) {
    const QList<QByteArray> in = vectorLines(QStringLiteral("encoding/shift_jis_in.txt"));
    const QList<QByteArray> inRef = vectorLines(QStringLiteral("encoding/shift_jis_in_ref.txt"));
    // The input and reference files must line up one case per line, and the lower bounds stop an
    // empty or short read from passing with nothing checked.
    ASSERT_EQ(in.size(), inRef.size());
    ASSERT_GT(in.size(), 10000);
    for (qsizetype i = 0; i < in.size(); ++i)
        ASSERT_EQ(decodeNew(in[i]), inRef[i]) << "line " << i + 6;
    const QList<QByteArray> out = vectorLines(QStringLiteral("encoding/shift_jis_out.txt"));
    const QList<QByteArray> outRef = vectorLines(QStringLiteral("encoding/shift_jis_out_ref.txt"));
    ASSERT_EQ(out.size(), outRef.size());
    ASSERT_GT(out.size(), 7000);
    for (qsizetype i = 0; i < out.size(); ++i) {
        QByteArray encoded;
        // Every encoder vector must map fully, so the unmappable count must be zero before the
        // bytes are compared.
        ASSERT_EQ(encodeUtf8ToCp932(out[i], encoded), 0) << "line " << i + 6;
        ASSERT_EQ(encoded, outRef[i]) << "line " << i + 6;
    }
}

// Every input of every fuzz corpus through the property check of the UTF-8 path.
TEST(Utf8Path, EqualsTheUtf16PathOnEveryCorpusFile) {
    // Each subfolder of the corpus directory is one corpus, and every file in it is checked.
    const QDir corpora(QStringLiteral(QUIRNA_SOURCE_DIR "/fuzz/corpus"));
    int files = 0;
    for (const QString& corpus : corpora.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(corpora.filePath(corpus));
        for (const QString& name : folder.entryList(QDir::Files)) {
            ++files;
            const QByteArray input = test::ReadBytes(folder.filePath(name));
            // CheckUtf8Path returns one message per disagreement, so an input that passes adds no
            // failure.
            for (const std::string& problem : fuzz::CheckUtf8Path(input))
                ADD_FAILURE() << corpus.toStdString() << '/' << name.toStdString() << ": "
                              << problem;
        }
    }
    // At least 31 files must be found, so a wrong corpus path fails instead of passing with
    // nothing checked.
    EXPECT_GT(files, 30);
}

// What Open showed before: the fields of the decoded text joined with CR LF, in UTF-8.
QByteArray oldDocument(QByteArrayView bytes) {
    // The reference works on the whole input at once: it detects the encoding, drops that
    // encoding's byte-order mark, decodes through UTF-16 and joins every field with CR LF.
    const TextEncoding encoding = detectEncoding(bytes);
    const QByteArrayView body = bytes.sliced(byteOrderMark(encoding).size());
    return FieldReader(decodeText(body, encoding)).joinRest(u"\r\n").toUtf8();
}

// Inputs whose every split point cuts something: CR|LF, lead|trail, a UTF-8 sequence, the
// byte-order mark, a quote and its tail.
TEST(Utf8Path, DocumentSplitAnywhereGivesTheSameText) {
    const QByteArray inputs[] = {
        QByteArrayLiteral("a\r\nb\r\rc\n\r\n"),
        QByteArrayLiteral("\x93\xfa\x96\x7b,\x8c\xea\r\n\x81\r\n\x85\x40 \x85\x80\xb1\x82"),
        QByteArrayLiteral("\xe6\x97\xa5\xe6\x9c\xac, \xe8\xaa\x9e\r\n\xf0\x9f\x98\x80\r\n"),
        QByteArrayLiteral("\xef\xbb\xbf\xef\xbb\xbf x\r\n\xe6\x97\r\n\xc3"),
        QByteArrayLiteral("\xef\xbb\xbf"),
        QByteArrayLiteral("  \"a,b\"tail,c\r\n \"open\r\nz"),
        QByteArrayLiteral("plain ascii\r\nthen \x82\xa0\r\n"),
    };
    for (const QByteArray& input : inputs) {
        const QByteArray expected = oldDocument(input);
        // split runs from 0 to the size inclusive, so an empty first piece and an empty second
        // piece are both tried.
        for (qsizetype split = 0; split <= input.size(); ++split) {
            QByteArray text;
            // The first callback ignores its argument and answers with the encoding of the whole
            // input. encodingAtStart gives the decoder only its starting guess, and finish must
            // still report the whole input's encoding.
            DocumentDecoder decoder([&](qint64) { return detectEncoding(input); },
                                    [&](QByteArrayView piece) { text += piece; },
                                    encodingAtStart(input));
            decoder.decode(QByteArrayView(input).first(split));
            decoder.decode(QByteArrayView(input).sliced(split));
            EXPECT_EQ(decoder.finish(), detectEncoding(input));
            EXPECT_EQ(text, expected) << hex(input).constData() << " split at " << split;
        }
    }
}

TEST(Utf8Path, EncodesInPiecesCutBetweenCharacters) {
    // Each repetition is 19 UTF-8 bytes, so the text is 1,900 bytes, and the final check expects
    // two unmappable characters per repetition.
    const QByteArray text = QStringLiteral("日本語😀한x\r\n").repeated(100).toUtf8();
    const EncodedText expected = encodeText(QString::fromUtf8(text), TextEncoding::Cp932);
    // Piece sizes run from one byte, which cuts inside every multi-byte character, up to 1 MiB,
    // which holds the whole text in a single piece.
    for (const qsizetype pieceBytes : {1, 2, 3, 5, 64, 1 << 20}) {
        QByteArray encoded;
        qsizetype lastDone = 0;
        const qsizetype lost = encodeUtf8InPieces(text, TextEncoding::Cp932, pieceBytes,
                                                  [&](QByteArray& piece, qsizetype done) {
                                                      // done must grow with every call and end at the
                                                      // text's byte size, so each piece reports progress
                                                      // and the last one covers everything.
                                                      EXPECT_GT(done, lastDone);
                                                      lastDone = done;
                                                      encoded += piece;
                                                  });
        EXPECT_EQ(lost, expected.unmappable);
        EXPECT_EQ(encoded, expected.bytes) << pieceBytes;
        EXPECT_EQ(lastDone, text.size());
    }
    EXPECT_EQ(countUnmappableUtf8(text), 200);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/cp932_utf8.h"
#include "core/encoding/piece_codec.h"
#include "core/encoding/text_encoding.h"

#include "support/test_files.h"

#include <QList>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

// The vector files hold one case a line after a five-line notice; the last line is empty.
QList<QByteArray> vectorLines(const QString& name) {
    QList<QByteArray> lines = test::ReadBytes(test::TestData(name)).split('\n');
    constexpr qsizetype kHeaderLines = 5;
    if (lines.size() <= kHeaderLines)
        return {};
    lines.remove(0, kHeaderLines);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int value : values)
        result.append(static_cast<char>(value));
    return result;
}

struct VectorFiles {
    const char* input;
    const char* expected;
    TextEncoding encoding;
    qsizetype atLeast;
};

void expectDecodes(const VectorFiles& files) {
    const QList<QByteArray> input = vectorLines(QString::fromLatin1(files.input));
    const QList<QByteArray> expected = vectorLines(QString::fromLatin1(files.expected));
    ASSERT_EQ(input.size(), expected.size());
    ASSERT_GT(input.size(), files.atLeast);
    int failures = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QByteArray got = decodeText(input[i], files.encoding).toUtf8();
        if (got != expected[i] && ++failures <= 10)
            ADD_FAILURE() << files.input << " line " << i + 6 << ": "
                          << input[i].toHex(' ').toStdString() << " gave "
                          << got.toHex(' ').toStdString();
    }
    EXPECT_EQ(failures, 0);
}

// Encodes every vector and reads the bytes back: what the standard encodes saves back byte for
// byte.
void expectEncodes(const VectorFiles& files) {
    const QList<QByteArray> input = vectorLines(QString::fromLatin1(files.input));
    const QList<QByteArray> expected = vectorLines(QString::fromLatin1(files.expected));
    ASSERT_EQ(input.size(), expected.size());
    ASSERT_GT(input.size(), files.atLeast);
    int failures = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const EncodedText got = encodeText(QString::fromUtf8(input[i]), files.encoding);
        const EncodedText again =
            encodeText(decodeText(expected[i], files.encoding), files.encoding);
        if ((got.bytes != expected[i] || got.unmappable != 0 || again.bytes != expected[i]) &&
            ++failures <= 10)
            ADD_FAILURE() << files.input << " line " << i + 6 << ": " << input[i].toStdString()
                          << " gave " << got.bytes.toHex(' ').toStdString();
    }
    EXPECT_EQ(failures, 0);
}

} // namespace

TEST(JapaneseConformance, DecodesEveryWhatwgVector) {
    expectDecodes(
        {"encoding/jis0208_in.txt", "encoding/jis0208_in_ref.txt", TextEncoding::EucJp, 8000});
    expectDecodes(
        {"encoding/jis0212_in.txt", "encoding/jis0212_in_ref.txt", TextEncoding::EucJp, 8000});
    expectDecodes({"encoding/iso_2022_jp_in.txt", "encoding/iso_2022_jp_in_ref.txt",
                   TextEncoding::Iso2022Jp, 8000});
}

TEST(JapaneseConformance, EncodesEveryWhatwgVector) {
    expectEncodes(
        {"encoding/jis0208_out.txt", "encoding/jis0208_out_ref.txt", TextEncoding::EucJp, 7000});
    expectEncodes({"encoding/iso_2022_jp_out.txt", "encoding/iso_2022_jp_out_ref.txt",
                   TextEncoding::Iso2022Jp, 7000});
}

TEST(EucJp, DecodesErrorsTheWhatwgWay) {
    const std::pair<QByteArray, QString> cases[] = {
        {bytes({0xA4, 0xA2, 0xB4, 0xC1}), QStringLiteral("あ漢")},
        {bytes({0x8E, 0xB1, 0x8F, 0xB0, 0xA1}), QStringLiteral("ｱ丂")},
        {bytes({0xA4, 0x41}), QStringLiteral("\uFFFDA")},       // the ASCII trail read again
        {bytes({0x8F, 0xA1, 0x41}), QStringLiteral("\uFFFDA")}, // JIS X 0212 cut short
        {bytes({0x80, 0xFF, 0xA0}), QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {bytes({0xA9, 0xA1}), QStringLiteral("\uFFFD")},  // an empty row: both bytes
        {bytes({0x41, 0xA4}), QStringLiteral("A\uFFFD")}, // a lead byte at the end
        {bytes({0x5C, 0x7E}), QStringLiteral("\\~")},
    };
    for (const auto& [input, text] : cases)
        EXPECT_EQ(decodeText(input, TextEncoding::EucJp), text) << input.toHex().constData();
}

TEST(Iso2022Jp, DecodesErrorsTheWhatwgWay) {
    const std::pair<QByteArray, QString> cases[] = {
        {"\x1B$B$\"\x1B(B", QStringLiteral("あ")},
        {"\x1B(J\\~\x1B(B\\~", QStringLiteral("¥‾\\~")},
        {"\x1B(I1\x1B(B", QStringLiteral("ｱ")},
        {"\x1B$B$\"\r\n", QStringLiteral("あ\uFFFD\uFFFD")}, // a line end in JIS X 0208
        {"\x1B$B\x1B(Bx", QStringLiteral("\uFFFDx")},        // two escapes in a row
        {"\x1B$Zx", QStringLiteral("\uFFFD$Zx")},            // an unknown escape read again
        {"a\x1B", QStringLiteral("a\uFFFD")},
        {"\x1B$B$", QStringLiteral("\uFFFD")}, // cut inside a character
        {"\x80\x0E", QStringLiteral("\uFFFD\uFFFD")},
    };
    for (const auto& [input, text] : cases)
        EXPECT_EQ(decodeText(input, TextEncoding::Iso2022Jp), text) << input.toHex().constData();
}

TEST(Utf16, DecodesBothByteOrdersAndTheirErrors) {
    const std::pair<QByteArray, QString> little[] = {
        {bytes({0x41, 0x00, 0x42, 0x30, 0x3D, 0xD8, 0x00, 0xDE}), QStringLiteral("Aあ😀")},
        {bytes({0x00, 0xDC, 0x41, 0x00}), QStringLiteral("\uFFFDA")},
        {bytes({0x3D, 0xD8, 0x41, 0x00}), QStringLiteral("\uFFFDA")}, // the unit read again
        {bytes({0x41, 0x00, 0x42}), QStringLiteral("A\uFFFD")},       // an odd byte at the end
    };
    for (const auto& [input, text] : little) {
        EXPECT_EQ(decodeText(input, TextEncoding::Utf16Le), text);
        QByteArray swapped = input;
        for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        if (input.size() % 2 == 0) {
            EXPECT_EQ(decodeText(swapped, TextEncoding::Utf16Be), text);
        }
    }
}

// The standard's UTF-16 decoder one unit at a time, for long texts against the decoder's blocks.
QString decodeUnitByUnit(const QByteArray& bytes, bool bigEndian) {
    QString text;
    char16_t lead = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<uchar>(bytes[i]);
        const auto second = static_cast<uchar>(bytes[i + 1]);
        const auto unit =
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
        const bool isLead = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isTrail = unit >= 0xDC00 && unit <= 0xDFFF;
        if (lead != 0 && isTrail) {
            text += QChar(lead);
            text += QChar(unit);
            lead = 0;
            continue;
        }
        if (lead != 0)
            text += QChar(0xFFFD);
        lead = isLead ? unit : 0;
        if (!isLead)
            text += QChar(isTrail ? char16_t(0xFFFD) : unit);
    }
    if (lead != 0 || bytes.size() % 2 != 0)
        text += QChar(0xFFFD);
    return text;
}

// Runs of ASCII, two- and three-byte characters, pairs and lone surrogates mixed at every place
// in a block of eight units, whole and in pieces that cut units and pairs.
TEST(Utf16, LongMixedTextsDecodeAsOneUnitAtATime) {
    const char16_t units[] = {u'a',   u'\r',  u'\n',  0x7F,   0x80,   0xE9,   0x7FF,  0x800, 0x3042,
                              0xFF71, 0xFFFD, 0xFFFF, 0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xE000};
    QRandomGenerator random(16);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int length = random.bounded(1, 120);
        for (int i = 0; i < length; ++i) {
            // Mostly ASCII, as logs are, so that whole blocks of it come up.
            const char16_t unit = random.bounded(3) == 0
                                      ? units[random.bounded(int(std::size(units)))]
                                      : char16_t(u'a' + random.bounded(26));
            bytes.append(static_cast<char>(unit & 0xFF));
            bytes.append(static_cast<char>(unit >> 8));
        }
        if (random.bounded(4) == 0)
            bytes.chop(1);
        for (const bool bigEndian : {false, true}) {
            QByteArray input = bytes;
            for (qsizetype i = 0; bigEndian && i + 1 < input.size(); i += 2)
                std::swap(input[i], input[i + 1]);
            const QString expected = decodeUnitByUnit(input, bigEndian);
            const TextEncoding encoding = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
            ASSERT_EQ(decodeText(input, encoding), expected) << input.toHex().constData();
            const std::unique_ptr<PieceDecoder> decoder = makePieceDecoder(encoding);
            const qsizetype cut = random.bounded(int(input.size()) + 1);
            QByteArray utf8;
            decoder->decode(QByteArrayView(input).first(cut), utf8);
            decoder->decode(QByteArrayView(input).sliced(cut), utf8);
            decoder->finish(utf8);
            ASSERT_EQ(QString::fromUtf8(utf8), expected)
                << input.toHex().constData() << " cut at " << cut;
        }
    }
}

// A character written without "?" reads back as itself, in every encoding; the look-alikes
// that would read back as another count as unmappable, as in CP932.
TEST(JapaneseEncodings, EveryCharacterWrittenComesBackAsItself) {
    for (const TextEncoding encoding : {TextEncoding::EucJp, TextEncoding::Iso2022Jp,
                                        TextEncoding::Utf16Le, TextEncoding::Utf16BeBom}) {
        for (char32_t point = 1; point < 0x10000; ++point) {
            if (point >= 0xD800 && point < 0xE000)
                continue;
            if (encoding == TextEncoding::Iso2022Jp && point >= 0xFF61 && point <= 0xFF9F)
                continue; // the standard writes the full-width katakana
            const QString text(QChar(static_cast<char16_t>(point)));
            const EncodedText encoded = encodeText(text, encoding);
            if (encoded.unmappable == 0) {
                ASSERT_EQ(decodeText(encoded.bytes, encoding), text)
                    << encodingName(encoding).toStdString() << ' ' << std::hex
                    << static_cast<unsigned>(point);
            }
        }
    }
}

TEST(JapaneseEncodings, CountWhatTheyCannotHold) {
    struct Case {
        TextEncoding encoding;
        QString text;
        QByteArray bytes;
        qsizetype unmappable;
    };
    const Case cases[] = {
        {TextEncoding::EucJp, QStringLiteral("a한😀ｱ①"),
         QByteArray("a??") + bytes({0x8E, 0xB1, 0xAD, 0xA1}), 2},
        // look-alikes the standard would write as another character
        {TextEncoding::EucJp, QStringLiteral("\u00A5\u203E\u2212"), "???", 3},
        {TextEncoding::Iso2022Jp, QStringLiteral("漢한x"), "\x1B$B4A\x1B(B?x", 1},
        {TextEncoding::Iso2022Jp, QStringLiteral("¥a\x1B"), "\x1B(J\\a?\x1B(B", 1},
        {TextEncoding::Iso2022Jp, QStringLiteral("ｱ"), "\x1B$B%\"\x1B(B", 0},
        {TextEncoding::Utf16Le, QStringLiteral("a😀"), bytes({0x61, 0, 0x3D, 0xD8, 0x00, 0xDE}), 0},
        {TextEncoding::Utf16Be, QString(QChar(0xD800)), bytes({0, 0x3F}), 1},
    };
    for (const Case& c : cases) {
        const EncodedText encoded = encodeText(c.text, c.encoding);
        EXPECT_EQ(encoded.bytes, c.bytes) << c.text.toStdString();
        EXPECT_EQ(encoded.unmappable, c.unmappable) << c.text.toStdString();
        EXPECT_EQ(countUnmappable(c.text, c.encoding), c.unmappable);
    }
}

// The encoders take eight ASCII characters at a time: a long text, ill-formed bytes, shifts and
// JIS X 0201 Roman among its ASCII, gives the bytes and the count that pieces of three bytes give
// (each character then on its own).
TEST(JapaneseEncodings, LongTextsEncodeAsCharacterByCharacter) {
    const QByteArray utf8 = QByteArray("2024-05-01 12:00:00 [INFO] ") +
                            "\xE6\x8E\xA5\xE7\xB6\x9A abcdefgh\x1B(Bijklmnop\x0Eqrst" +
                            "\xC2\xA5uvwxyzABCD\xFF"
                            "EFGHIJKL\xE2\x80\xBEMNOPQRSTU\xED\xA0\x80V" +
                            "\xF0\x9F\x98\x80WXYZ0123456789\xEF\xBD\xB1 tail";
    for (const TextEncoding encoding : {TextEncoding::EucJp, TextEncoding::Iso2022Jp,
                                        TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        for (qsizetype start = 0; start < 8; ++start) {
            const QByteArrayView text = QByteArrayView(utf8).sliced(start);
            QByteArray whole, inPieces;
            const qsizetype lostWhole = encodeUtf8InPieces(
                text, encoding, text.size(), [&](QByteArray& piece, qsizetype) { whole += piece; });
            const qsizetype lostInPieces = encodeUtf8InPieces(
                text, encoding, 3, [&](QByteArray& piece, qsizetype) { inPieces += piece; });
            EXPECT_EQ(whole, inPieces) << encodingName(encoding).toStdString() << " from " << start;
            EXPECT_EQ(lostWhole, lostInPieces);
            EXPECT_GT(lostWhole, 0);
        }
    }
}

// glibc's own "EUC-JP" converter differs from the standard's EUC-JP in hundreds of codes (JIS X
// 0208's wave dash and parallel, NEC's row 13, IBM's rows): the JIS X 0208 table comes from
// glibc's CP932 instead, which reads the standard's index. These codes show where.
TEST(JisTable, FollowsTheStandardWhereGlibcsEucJpDoesNot) {
    const std::pair<QByteArray, QString> cases[] = {
        {bytes({0xA1, 0xC1}), QStringLiteral("～")},     // glibc: U+301C
        {bytes({0xA1, 0xC2}), QStringLiteral("∥")},      // glibc: U+2016
        {bytes({0xA1, 0xDD}), QStringLiteral("－")},     // glibc: U+2212
        {bytes({0xAD, 0xA1}), QStringLiteral("①")},      // glibc: none
        {bytes({0xFC, 0xEE}), QStringLiteral("\u9ED1")}, // IBM's row; glibc: none
    };
    for (const auto& [input, text] : cases)
        EXPECT_EQ(decodeText(input, TextEncoding::EucJp), text) << input.toHex().constData();
}

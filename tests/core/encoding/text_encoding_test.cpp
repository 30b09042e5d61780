// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/text_encoding.h"

#include "support/test_files.h"

#include <QList>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

// The vector files hold one case a line after a five-line licence header. A missing file fails
// the test (ReadBytes says which) and gives no lines.
QList<QByteArray> vectorLines(const QString& name) {
    QList<QByteArray> lines = test::ReadBytes(test::TestData(name)).split('\n');
    constexpr qsizetype kHeaderLines = 5;
    if (lines.size() <= kHeaderLines)
        return {};
    lines.remove(0, kHeaderLines);
    return lines;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int value : values)
        result.append(static_cast<char>(value));
    return result;
}

} // namespace

// Each input line is decoded as CP932, turned back into UTF-8 and compared byte for byte with the
// same line of the reference file.
TEST(Cp932Conformance, DecodesEveryWhatwgVector) {
    const QList<QByteArray> input = vectorLines(QStringLiteral("encoding/shift_jis_in.txt"));
    const QList<QByteArray> expected = vectorLines(QStringLiteral("encoding/shift_jis_in_ref.txt"));
    // The two files must pair up line for line. The floor on the count makes a truncated or wrong
    // vector file fail instead of passing on a handful of cases.
    ASSERT_EQ(input.size(), expected.size());
    ASSERT_GT(input.size(), 10000);
    int failures = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QByteArray got = decodeText(input[i], TextEncoding::Cp932).toUtf8();
        if (got != expected[i] && ++failures <= 10)
            ADD_FAILURE() << "line " << i + 6 << ": " << input[i].toHex(' ').toStdString()
                          << " gave " << got.toHex(' ').toStdString();
    }
    // Reports the total, including the mismatches past the tenth that were counted but not
    // printed.
    EXPECT_EQ(failures, 0);
}

// Each input line is UTF-8 text; the reference line holds the CP932 bytes it must encode to.
TEST(Cp932Conformance, EncodesEveryWhatwgVector) {
    const QList<QByteArray> input = vectorLines(QStringLiteral("encoding/shift_jis_out.txt"));
    const QList<QByteArray> expected =
        vectorLines(QStringLiteral("encoding/shift_jis_out_ref.txt"));
    ASSERT_EQ(input.size(), expected.size());
    ASSERT_GT(input.size(), 7000);
    int failures = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const EncodedText got = encodeText(QString::fromUtf8(input[i]), TextEncoding::Cp932);
        // A line also fails when any character had to be replaced, even if the bytes happen to
        // match.
        if ((got.bytes != expected[i] || got.unmappable != 0) && ++failures <= 10)
            ADD_FAILURE() << "line " << i + 6 << ": " << input[i].toStdString() << " gave "
                          << got.bytes.toHex(' ').toStdString();
    }
    EXPECT_EQ(failures, 0);
}

TEST(Cp932, DecodesErrorsTheWhatwgWay) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // The cases show how each error is handled. Byte 80 passes through as U+0080, and A0 and FD to
    // FF each give one U+FFFD. When a lead byte is followed by an ASCII trail, only the lead is
    // replaced and the trail is decoded again on its own. An unmapped pair with a non-ASCII trail
    // is replaced once for both bytes.
    const Case cases[] = {
        {bytes({0x80}), QStringLiteral("\u0080")},
        {bytes({0xA0, 0xFD, 0xFE, 0xFF}), QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {bytes({0x81, 0x2C, 0x41}), QStringLiteral("\uFFFD,A")}, // the ASCII trail is read again
        {bytes({0x85, 0x40}), QStringLiteral("\uFFFD@")},
        {bytes({0x85, 0x80, 0x41}), QStringLiteral("\uFFFDA")}, // both bytes of an unmapped pair
        {bytes({0x41, 0x82}), QStringLiteral("A\uFFFD")},       // a lead byte at the end
        {bytes({0xF0, 0x40}), QStringLiteral("\uE000")},        // user-defined area
        {bytes({0x82, 0xA0, 0x8A, 0xBF}), QStringLiteral("あ漢")},
        {bytes({0xB1, 0x5C, 0x7E}), QStringLiteral("ｱ\\~")},
    };
    // The hex of the bytes names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(decodeText(c.bytes, TextEncoding::Cp932), c.text) << c.bytes.toHex().constData();
}

TEST(Cp932, EncodesJapaneseAndCountsWhatItCannotHold) {
    struct Case {
        QString text;
        QByteArray bytes;
        qsizetype unmappable;
    };
    // Characters that only have look-alikes give one "?" each and count one each. A surrogate pair
    // is replaced and counted once. A lone high or lone low surrogate gives one "?". Empty text
    // gives no bytes and a count of zero.
    const Case cases[] = {
        {QStringLiteral("あ漢①"), bytes({0x82, 0xA0, 0x8A, 0xBF, 0x87, 0x40}), 0},
        {QStringLiteral("～―＼"), bytes({0x81, 0x60, 0x81, 0x5C, 0x81, 0x5F}), 0},
        {QStringLiteral("\u0080"), bytes({0x80}), 0},
        // glibc's look-alikes would read back as other characters (\\, ~, ～, ...)
        {QStringLiteral("\u00A5\u203E\u2212\u301C\u00AC\u2014"), QByteArrayLiteral("??????"), 6},
        {QStringLiteral("a한b"), QByteArrayLiteral("a?b"), 1},
        {QStringLiteral("😀x😀"), QByteArrayLiteral("?x?"), 2}, // a surrogate pair is one character
        {QString(QChar(0xD800)) + QStringLiteral("y"), QByteArrayLiteral("?y"), 1},
        {QStringLiteral("y") + QChar(0xDC00), QByteArrayLiteral("y?"), 1},
        {QStringLiteral("\uE000"), bytes({0xF0, 0x40}), 0}, // user-defined area round-trips
        {QString(), QByteArray(), 0},
    };
    for (const Case& c : cases) {
        const EncodedText encoded = encodeText(c.text, TextEncoding::Cp932);
        EXPECT_EQ(encoded.bytes, c.bytes) << c.text.toStdString();
        EXPECT_EQ(encoded.unmappable, c.unmappable) << c.text.toStdString();
        // countUnmappable works without producing bytes, so it is checked against the same count
        // as encodeText to keep the two in step.
        EXPECT_EQ(countUnmappable(c.text, TextEncoding::Cp932), c.unmappable);
    }
}

// Whatever is written without a "?" must read back as the same character, or a save or a
// transformation would change the user's text without a word.
TEST(Cp932, EveryCharacterWrittenComesBackAsItself) {
    // Every BMP code point from 1 is encoded alone. Only those written without a "?" must decode
    // back to themselves; the rest are allowed to be replaced.
    for (char32_t point = 1; point < 0x10000; ++point) {
        // Lone surrogates cannot be held at all and are expected to become "?", as the encode
        // cases show.
        if (point >= 0xD800 && point < 0xE000)
            continue;
        const QString text(QChar(static_cast<char16_t>(point)));
        const EncodedText encoded = encodeText(text, TextEncoding::Cp932);
        if (encoded.unmappable == 0) {
            // ASSERT stops at the first character that does not come back, rather than reporting
            // thousands of failures.
            ASSERT_EQ(decodeText(encoded.bytes, TextEncoding::Cp932), text)
                << std::hex << static_cast<unsigned>(point);
        }
    }
}

TEST(Cp932, CountsUnmappableBeyondTheScratchBuffer) {
    // 50000 repeats of three characters. The first two encode to two bytes each and the third
    // becomes one "?". That gives 50000 unmappable characters and 50000 × (2 + 2 + 1) = 250000
    // bytes.
    const QString text = QStringLiteral("漢字한").repeated(50000);
    EXPECT_EQ(countUnmappable(text, TextEncoding::Cp932), 50000);
    EXPECT_EQ(encodeText(text, TextEncoding::Cp932).bytes.size(), 250000);
}

TEST(Utf8, KeepsEveryCharacterButALoneSurrogate) {
    const QString text = QStringLiteral("あ😀é");
    const EncodedText encoded = encodeText(text, TextEncoding::Utf8);
    EXPECT_EQ(encoded.bytes, text.toUtf8());
    EXPECT_EQ(encoded.unmappable, 0);
    // Decoding as Utf8Bom does not require a BOM at the start: plain UTF-8 bytes decode to the
    // same text.
    EXPECT_EQ(decodeText(encoded.bytes, TextEncoding::Utf8Bom), text);
    // A U+FEFF in the bytes handed over is text, also at their start.
    EXPECT_EQ(decodeText("\xEF\xBB\xBFx", TextEncoding::Utf8), QStringLiteral("\uFEFFx"));
    // A lone high surrogate cannot be written as UTF-8, so it becomes "?" and counts one.
    const EncodedText lone = encodeText(QString(QChar(0xDBFF)) + u'z', TextEncoding::Utf8);
    EXPECT_EQ(lone.unmappable, 1);
    EXPECT_EQ(lone.bytes, QByteArrayLiteral("?z"));
}

TEST(DetectEncoding, TellsBomUtf8AndCp932Apart) {
    struct Case {
        QByteArray bytes;
        TextEncoding expected;
    };
    // A BOM decides the result even when non-UTF-8 bytes follow it. Valid UTF-8 with a multi-byte
    // sequence gives Utf8. Pure ASCII or empty input gives Cp932. So does any invalid sequence:
    // cut short, overlong, a surrogate, a value above U+10FFFF, or CP932 bytes after valid UTF-8.
    const Case cases[] = {
        {QByteArrayLiteral("\xEF\xBB\xBF"), TextEncoding::Utf8Bom},
        {QByteArrayLiteral("\xEF\xBB\xBF\x82\xA0"), TextEncoding::Utf8Bom},
        {QByteArrayLiteral("log line \xE3\x81\x82 end"), TextEncoding::Utf8},
        {QByteArrayLiteral("0123456789abcdef\xF0\x9F\x98\x80"), TextEncoding::Utf8},
        {QByteArrayLiteral("plain ascii only"), TextEncoding::Cp932},
        {QByteArray(), TextEncoding::Cp932},
        {bytes({0x82, 0xA0, 0x8A, 0xBF}), TextEncoding::Cp932},
        {QByteArrayLiteral("\xE3\x81"), TextEncoding::Cp932},         // cut short
        {QByteArrayLiteral("\xE0\x80\xAF"), TextEncoding::Cp932},     // overlong
        {QByteArrayLiteral("\xED\xA0\x80"), TextEncoding::Cp932},     // surrogate
        {QByteArrayLiteral("\xF4\x90\x80\x80"), TextEncoding::Cp932}, // above U+10FFFF
        {QByteArrayLiteral("\xE3\x81\x82 \x82\xA0"), TextEncoding::Cp932},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectEncoding(c.bytes), c.expected) << c.bytes.toHex().constData();
    // Only Utf8Bom has a byte order mark to write; plain Utf8 gets an empty view.
    EXPECT_EQ(byteOrderMark(TextEncoding::Utf8Bom), QByteArrayView("\xEF\xBB\xBF"));
    EXPECT_TRUE(byteOrderMark(TextEncoding::Utf8).isEmpty());
}

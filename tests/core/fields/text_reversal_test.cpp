// SPDX-License-Identifier: GPL-3.0-or-later
// The reverse built from the text in stretches against the one built from all its fields.
#include "core/fields/text_reversal.h"
#include "core/files/field_pieces.h"

#include <QList>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

// The reverse of the fields of the text and the CR LF written after it, all at once.
QByteArray reversedFields(QByteArrayView text) {
    Utf8ReverseBuilder builder(text.size() + 2);
    FieldSplitter splitter([&builder](QByteArrayView field) { builder.add(field); });
    splitter.split(text);
    splitter.split("\r\n");
    splitter.finish();
    return builder.take();
}

QByteArray reversedInStretches(QByteArrayView text, qsizetype stretchBytes) {
    TextReversal reversal(text, stretchBytes);
    reversal.decoded(text);
    reversal.decoded("\r\n");
    EXPECT_TRUE(reversal.matched());
    QByteArray result;
    qsizetype lastDone = -1;
    reversal.build([&](QByteArray& piece, qsizetype done) {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        result += piece;
    });
    EXPECT_EQ(lastDone, text.size());
    return result;
}

// Stretches of every length from one byte to the whole text, so that a stretch starts after
// each LF of these texts: CR LF, lone CR and LF, empty lines, commas, quoted fields holding a
// line end, leading spaces, multi-byte characters and a text without a last line end.
TEST(TextReversal, EqualsTheReverseOfAllFieldsWhereverTheStretchesStart) {
    const QByteArray texts[] = {
        "",
        "\n",
        "one",
        "one\r\ntwo\r\nthree\r\n",
        "a\rb\nc\r\n\r\n\nd",
        "x,y, z\n\"q,\r\nr\"s\nt\"\n",
        "  lead\n\n  \n,,\n",
        "東京\n日本語の行\r\nログ,行\n末尾",
        "\r\n\r\n\n\n",
    };
    for (const QByteArray& text : texts) {
        const QByteArray expected = reversedFields(text);
        for (qsizetype stretch = 1; stretch <= text.size() + 1; ++stretch)
            EXPECT_EQ(reversedInStretches(text, stretch), expected)
                << text.toHex(' ').constData() << " in stretches of " << stretch;
    }
}

// The bytes read back must be the text and CR LF exactly, in pieces of any size.
TEST(TextReversal, MatchesOnlyTheTextAndItsLineEnd) {
    const QByteArray text = "line one\r\nline two";
    const auto matches = [&](QList<QByteArray> pieces) {
        TextReversal reversal(text);
        for (const QByteArray& piece : pieces)
            reversal.decoded(piece);
        return reversal.matched();
    };
    EXPECT_TRUE(matches({text + "\r\n"}));
    EXPECT_TRUE(matches({"line ", "one\r\nline tw", "o\r", "\n"}));
    EXPECT_TRUE(matches({text, "\r", "", "\n"}));
    EXPECT_FALSE(matches({text}));
    EXPECT_FALSE(matches({text + "\r\n\r\n"}));
    EXPECT_FALSE(matches({text + "\n\r"}));
    EXPECT_FALSE(matches({"line one\r\nline ?wo\r\n"}));
    EXPECT_FALSE(matches({"line one\r\nline two?", "\r\n"}));
}

} // namespace

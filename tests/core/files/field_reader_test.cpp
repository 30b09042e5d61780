// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/field_reader.h"

#include <gtest/gtest.h>

namespace quirna {
namespace {

// The join as Open did it before joinRest: field by field through next().
QString joinFieldByField(const QString& text) {
    FieldReader reader(text);
    QString joined;
    if (!reader.atEnd()) {
        joined += reader.next();
        while (!reader.atEnd()) {
            joined += QStringLiteral("\r\n");
            joined += reader.next();
        }
    }
    return joined;
}

// Texts that take the copy-free path and texts that must not, side by side: the result must be
// the same either way.
TEST(FieldReaderJoinTest, JoinRestEqualsFieldByFieldJoin) {
    const QString texts[] = {
        QString(),
        QStringLiteral("\r\n"),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("one line"),
        QStringLiteral("one line\r\n"),
        QStringLiteral("a\r\nb\r\nc\r\n"),
        QStringLiteral("a\r\n\r\nb"),
        QStringLiteral("a\r\nb\r\n\r\n"),
        QStringLiteral("inner spaces stay  \r\ntrailing too "),
        QStringLiteral("日本語の行\r\n２行目\r\n"),
        QStringLiteral("a,b\r\nc"),
        QStringLiteral(" leading\r\nb"),
        QStringLiteral("a\r\n  indented\r\n"),
        QStringLiteral("a\nb\n"),
        QStringLiteral("a\rb\r"),
        QStringLiteral("a\r\nb\r"),
        QStringLiteral("a\r\r\nb"),
        QStringLiteral("\"quoted, kept\"tail,x\r\ny"),
        QStringLiteral("say \"hi\"\r\n"),
        QStringLiteral("   \r\n"),
        QStringLiteral(","),
    };
    for (const QString& text : texts) {
        FieldReader reader(text);
        EXPECT_EQ(reader.joinRest(u"\r\n"), joinFieldByField(text)) << qPrintable(text);
        EXPECT_TRUE(reader.atEnd());
    }
}

// After some fields were read, only the rest is joined, on either path.
TEST(FieldReaderJoinTest, JoinRestStartsAtTheReadPosition) {
    FieldReader plain(QStringLiteral("first\r\nsecond\r\nthird\r\n"));
    EXPECT_EQ(plain.next(), QStringLiteral("first"));
    EXPECT_EQ(plain.joinRest(u"\r\n"), QStringLiteral("second\r\nthird"));

    FieldReader commas(QStringLiteral("first,second,third"));
    EXPECT_EQ(commas.next(), QStringLiteral("first"));
    EXPECT_EQ(commas.joinRest(u"|"), QStringLiteral("second|third"));
}

// A view stays valid until the next call, also for a quoted field put together from two parts.
TEST(FieldReaderJoinTest, NextViewMatchesNext) {
    const QString text = QStringLiteral(" a,\"b, c\"d,,e\r\n\"open\r\nf");
    FieldReader byView(text);
    FieldReader byCopy(text);
    while (!byCopy.atEnd()) {
        ASSERT_FALSE(byView.atEnd());
        EXPECT_EQ(byView.nextView().toString(), byCopy.next());
    }
    EXPECT_TRUE(byView.atEnd());
}

} // namespace
} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/ui_services.h"
#include "core/search/line_rewrites.h"

#include <gtest/gtest.h>

namespace quirna {
namespace {

// A load that keeps what it is given.
class KeptLoad : public TextLoad {
  public:
    explicit KeptLoad(QByteArray& kept) : kept_(kept) {}
    void Append(QByteArrayView utf8) override { kept_.append(utf8); }
    void Commit() override {}

  private:
    QByteArray& kept_;
};

// Many pieces and blocks: the new text is the whole text's replace, and the load is begun once,
// with room for all of it (Scintilla would move the whole buffer to grow it) and not much more
// (Scintilla fills the room it is told of).
TEST(LineRewrites, ReplaceOverManyBlocksBeginsOneLoadWithRoomForTheWhole) {
    QByteArray text;
    for (int line = 0; line < 200000; ++line)
        text += line % 10 == 3 ? "2024-05-01 東京 接続しました\r\n" : "2024-05-01 大阪 ok\r\n";
    ASSERT_GT(text.size(), 2 * RewriteOutput::kEstimateFrom);
    QByteArray expected = text;
    expected.replace("東京", "東京都");

    QByteArray kept;
    int loads = 0;
    qsizetype sizeHint = 0;
    RewriteOutput output(
        [&](qsizetype hint) {
            ++loads;
            sizeHint = hint;
            return std::make_unique<KeptLoad>(kept);
        },
        text.size());
    const TextSearch search(QStringLiteral("東京"), SearchOptions{});
    const Replacement replacement(QStringLiteral("東京都"), false);
    NeverCancelled progress;
    EXPECT_EQ(ReplaceMatches(search, text, replacement, output, progress), 20000);
    output.finish();
    EXPECT_TRUE(kept == expected);
    EXPECT_EQ(loads, 1);
    EXPECT_GE(sizeHint, expected.size());
    EXPECT_LE(sizeHint, expected.size() + expected.size() / 50);
}

// Lines kept only past the first megabytes: the load is not begun on an estimate from a start
// that kept nothing, which would leave Scintilla to grow its buffer again and again.
TEST(LineRewrites, KeepingLinesOnlyLaterBeginsTheLoadWithRoomForThem) {
    QByteArray text, expected;
    for (int line = 0; line < 200000; ++line) {
        const QByteArray bytes = line > 150000 && line % 3 == 0 ? "2024 ERROR 接続できません\r\n"
                                                                : "2024 INFO 接続しました\r\n";
        text += bytes;
        if (bytes.contains("ERROR"))
            expected += bytes;
    }
    QByteArray kept;
    qsizetype sizeHint = 0;
    RewriteOutput output(
        [&](qsizetype hint) {
            sizeHint = hint;
            return std::make_unique<KeptLoad>(kept);
        },
        text.size());
    const TextSearch search(QStringLiteral("error"), SearchOptions{});
    NeverCancelled progress;
    EXPECT_EQ(FilterLines(search, text, true, output, progress), 16666);
    output.finish();
    EXPECT_TRUE(kept == expected);
    EXPECT_GE(sizeHint, expected.size());
    EXPECT_LE(sizeHint, expected.size() + expected.size() / 50);
}

} // namespace
} // namespace quirna

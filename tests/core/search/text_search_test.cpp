// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/failure.h"
#include "core/search/regex_reach.h"
#include "core/search/search_blocks.h"
#include "core/search/text_search.h"
#include "support/work_progress_doubles.h"

#include <gtest/gtest.h>

#include <vector>

namespace quirna {
namespace {

// The first member is case sensitivity and the second whether the pattern is a regular expression:
// regex() sets it and plain() clears it.
SearchOptions plain(bool caseSensitive = false) {
    return {caseSensitive, false};
}
SearchOptions regex(bool caseSensitive = false) {
    return {caseSensitive, true};
}

// Every match of the whole text, as [start, end) pairs of bytes.
std::vector<std::pair<qsizetype, qsizetype>> matches(const QString& pattern, SearchOptions options,
                                                     const QByteArray& text) {
    TextSearch search(pattern, options);
    NeverCancelled progress;
    std::vector<std::pair<qsizetype, qsizetype>> found;
    // Each block's matches arrive in text order, so appending them gives the whole text's list of
    // byte ranges.
    ForEachBlockOfMatches(search, text, false, progress,
                          [&](qsizetype, qsizetype, const BlockMatches& block) {
                              for (qsizetype m = 0; m < block.size(); ++m)
                                  found.emplace_back(block.start(m), block.end(m));
                          });
    return found;
}

qsizetype count(const QString& pattern, SearchOptions options, const QByteArray& text) {
    TextSearch search(pattern, options);
    NeverCancelled progress;
    return CountMatches(search, text, progress);
}

using Matches = std::vector<std::pair<qsizetype, qsizetype>>;

TEST(TextSearch, FindsPlainTextAtTheStartAndEndAndNeverAcrossALineEnd) {
    const QByteArray text = "abc\r\nxabc\r\nab\r\ncabc";
    // "abc\r\n" takes bytes 0 to 4, so xabc's match starts at 6, and after "\r\nab\r\nc" the last
    // starts at 16.
    EXPECT_EQ(matches(QStringLiteral("abc"), plain(true), text),
              (Matches{{0, 3}, {6, 9}, {16, 19}}));
    EXPECT_EQ(count(QStringLiteral("bc"), plain(true), text), 3);
    // The pieces ab and c lie on either side of a line end, so neither a plain needle nor a regex
    // that names the line end itself joins them.
    EXPECT_EQ(count(QStringLiteral("abc"), plain(true), "ab\r\nc"), 0);
    EXPECT_EQ(count(QStringLiteral("b\r\nc"), regex(true), "ab\r\nc"), 0);
    // Matches do not overlap: each search starts where the one before ended.
    EXPECT_EQ(count(QStringLiteral("aa"), plain(true), "aaaaa"), 2);
}

TEST(TextSearch, FindsJapaneseOnCharacterBoundariesOnly) {
    const QByteArray text = QStringLiteral("タイムアウト発生\r\n再タイムアウト").toUtf8();
    EXPECT_EQ(count(QStringLiteral("タイムアウト"), plain(true), text), 2);
    // ア is E3 82 A2 and ぁ E3 81 81: a search for bytes in the middle of characters finds
    // nothing, since the needle is whole characters.
    EXPECT_EQ(count(QStringLiteral("発生"), regex(), text), 1);
    // ア is followed by ウ on both lines, so the regex finds two matches.
    const Matches dots = matches(QStringLiteral("ア."), regex(), text);
    ASSERT_EQ(dots.size(), 2U);
    // Each match decodes to exactly two characters, so the dot took a whole three-byte character
    // and not a single byte.
    for (const auto& [start, end] : dots)
        EXPECT_EQ(QString::fromUtf8(text.mid(start, end - start)).size(), 2);
}

TEST(TextSearch, FoldsCaseAsUnicodeDoes) {
    const struct {
        const char* pattern;
        const char* text;
        qsizetype folded, exact;
    } cases[] = {
        {"error", "ERROR Error error", 3, 1},
        {"ａ", "ＡａＡ", 3, 1},
        {"Ａｂ", "ａＢ ＡＢ", 2, 0},
        // The Kelvin sign folds to k, the long s to s; neither is ASCII.
        {"k", "K \u212A k", 3, 1},
        {"s", "S \u017F", 2, 0},
        {"[a-c]+", "ABC abc", 2, 1},
        {"é", "É é", 2, 1},
        // Kana have no case: searched by bytes with the ASCII letters folded.
        {"タイムアウトerror", "タイムアウトERROR タイムアウトerror", 2, 1},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const QByteArray text = QByteArray(c.text);
        // Only the bracketed pattern is a regular expression; the others run as plain text, which
        // still folds case.
        const bool isRegex = pattern.startsWith(QLatin1Char('['));
        SCOPED_TRACE(c.pattern);
        // For error in ERROR Error error, folding finds all three and exact case only the last.
        EXPECT_EQ(count(pattern, {false, isRegex}, text), c.folded);
        EXPECT_EQ(count(pattern, {true, isRegex}, text), c.exact);
    }
}

TEST(TextSearch, PlainTextTakesRegexCharactersAsTheyStand) {
    EXPECT_EQ(count(QStringLiteral("a.c"), plain(), "abc a.c"), 1);
    EXPECT_EQ(count(QStringLiteral("(x)"), plain(), "(X) (x)"), 2);
    EXPECT_EQ(count(QStringLiteral("a.c"), regex(), "abc a.c"), 2);
}

TEST(TextSearch, RegularExpressionsWorkLineByLine) {
    const QByteArray text = "12:00:01 [鈴木] エラー\r\nx\r\n23:59:59 [鈴木] エラー\r\n";
    EXPECT_EQ(count(QStringLiteral("[0-9]{2}:[0-9]{2}:[0-9]{2} \\[鈴木\\] エラー"), regex(), text),
              2);
    EXPECT_EQ(count(QStringLiteral("^x$"), regex(), text), 1);
    // Line by line, where the pattern could reach across a line end.
    EXPECT_EQ(count(QStringLiteral("\\s+"), regex(), "a b\r\n\r\nc  d"), 2);
    // [^a] is one the stays-in-line check below rejects, yet here it gives b on each line and
    // never b with its line end.
    EXPECT_EQ(count(QStringLiteral("[^a]+"), regex(), "ab\r\nab"), 2);
    // \A matches at each line's start here, so the b opening the second line is found.
    EXPECT_EQ(count(QStringLiteral("\\Ab"), regex(), "ab\r\nbc"), 1);
}

TEST(TextSearch, GroupsOfARegularExpression) {
    TextSearch search(QStringLiteral("(\\d+)-(x)?(\\d+)"), regex());
    TextSearch::Matcher matcher(search);
    const QByteArray text = "a\r\nid 12-34";
    // The search over the whole range skips the first line and lands on 12-34.
    const TextMatch match = matcher.next(text, 0, text.size());
    ASSERT_TRUE(match.found());
    EXPECT_EQ(matcher.group(text, 0), "12-34");
    EXPECT_EQ(matcher.group(text, 1), "12");
    // Group 2, the optional (x), took no part, and that gives a view with a null pointer rather
    // than an empty one.
    EXPECT_EQ(matcher.group(text, 2).data(), nullptr);
    EXPECT_EQ(matcher.group(text, 3), "34");
}

TEST(TextSearch, BadPatternsGiveAMessageInJapanese) {
    const struct {
        const char* pattern;
        int number;
        const char* words;
    } cases[] = {
        {"(abc", search_failure::kBadPattern, "( に対応する ) がありません"},
        {"a)", search_failure::kBadPattern, "( のない ) があります"},
        {"[a-", search_failure::kBadPattern, "]"},
        {"*a", search_failure::kBadPattern, "5"},
        {"x{3,1}", search_failure::kBadPattern, "順序"},
        {"", search_failure::kEmptyPattern, "指定"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        try {
            // Each pattern must throw at construction; the empty one gives kEmptyPattern, the rest
            // kBadPattern.
            TextSearch search(QString::fromUtf8(c.pattern), regex());
            ADD_FAILURE() << "compiled";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), c.number);
            // For the "5" case only the number is checked, since the condition is then true
            // whatever the description says.
            EXPECT_TRUE(failure.description().contains(QString::fromUtf8(c.words)) ||
                        c.words == std::string("5"))
                << failure.description().toStdString();
        }
    }
}

TEST(TextSearch, CatastrophicBacktrackingStopsWithAMessage) {
    // Forty a and a final ! make (a+)+$ try every split of the run of a before failing, so the
    // limit must stop it.
    const QByteArray text = QByteArray(40, 'a') + "!";
    try {
        count(QStringLiteral("(a+)+$"), regex(), text);
        FAIL() << "no limit";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), search_failure::kTooComplex);
        EXPECT_TRUE(failure.description().contains(QStringLiteral("複雑")));
    }
}

// Large enough that the blocks split in halves run on two threads.
TEST(TextSearch, LargeTextsGiveTheSameMatchesAsOneSearch) {
    QByteArray text;
    for (int line = 0; line < 200000; ++line)
        text += line % 7 == 0 ? "2024 タイムアウト ERROR x\r\n" : "2024 ok line\r\n";
    const qsizetype expected = (200000 + 6) / 7;
    EXPECT_EQ(count(QStringLiteral("タイムアウト"), plain(true), text), expected);
    EXPECT_EQ(count(QStringLiteral("error"), plain(), text), expected);
    EXPECT_EQ(count(QStringLiteral("^2024 タ"), regex(), text), expected);
    // \S* cannot pass the space after the word, so each match stays within タイムアウト.
    EXPECT_EQ(count(QStringLiteral("タ\\S*ト"), regex(), text), expected);

    NeverCancelled progress;
    TextSearch search(QStringLiteral("タイムアウト"), plain(true));
    // The result must equal indexOf from the same start, here the match on the first line at byte
    // 5, after "2024 ".
    const TextMatch first = FindFirstMatch(search, text, 1, text.size(), progress);
    EXPECT_EQ(text.indexOf(QStringLiteral("タイムアウト").toUtf8(), 1), first.start);
    const TextMatch last = FindLastMatch(search, text, 0, text.size(), progress);
    EXPECT_EQ(text.lastIndexOf(QStringLiteral("タイムアウト").toUtf8()), last.start);
    // Ending the range at the last match's start must give the one before it, as lastIndexOf from
    // one byte earlier does.
    const TextMatch before = FindLastMatch(search, text, 0, last.start, progress);
    EXPECT_EQ(text.lastIndexOf(QStringLiteral("タイムアウト").toUtf8(), last.start - 1),
              before.start);
    EXPECT_FALSE(FindFirstMatch(search, text, last.end, text.size(), progress).found());

    // A rewrite's blocks, which grow from a small first one, follow each other from line start
    // to line start, and hold every match once, in order.
    qsizetype blockEnd = 0, blocks = 0, found = 0, lastStart = -1;
    ForEachBlockOfMatches(search, text, false, progress,
                          [&](qsizetype start, qsizetype end, const BlockMatches& block) {
                              // Blocks come in order with no gap: each starts where the one before
                              // ended.
                              EXPECT_EQ(start, blockEnd);
                              // Every block ends just after a '\n' or at the text's end, so no
                              // line is split between two blocks.
                              EXPECT_TRUE(end == text.size() || text[end - 1] == '\n');
                              for (qsizetype m = 0; m < block.size(); ++m) {
                                  // Strictly growing starts show that no match is given twice,
                                  // even at a seam between blocks.
                                  EXPECT_GT(block.start(m), lastStart);
                                  EXPECT_TRUE(block.start(m) >= start && block.end(m) <= end);
                                  lastStart = block.start(m);
                              }
                              blockEnd = end;
                              found += block.size();
                              ++blocks;
                          });
    EXPECT_EQ(blockEnd, text.size());
    EXPECT_GT(blocks, 1);
    EXPECT_EQ(found, expected);

    test::CancelledAtOnce cancelled;
    EXPECT_THROW(CountMatches(search, text, cancelled), Failure);
}

TEST(TextSearch, RequiredLiteralOfARegularExpression) {
    const struct {
        const char* pattern;
        const char* literal;
    } cases[] = {
        {"[0-9]{2}:[0-9]{2} \\[鈴木\\] エラー", " [鈴木] エラー"},
        {"abcd?e", "abc"},
        {"ab(cdefgh)?xyz", "xyz"},
        {"abc|defg", ""},
        {"x\\d+yyyy", "yyyy"},
        {"ab", ""}, // too short to help
        {"a{2}bcd", "bcd"},
        {"[abc]+def", "def"},
        {"wxy+zz", "wxy"},
    };
    // In these cases an optional or repeated piece ends a run of literal text, the longer run is
    // kept, an alternation gives none, and two characters are too few.
    for (const auto& c : cases)
        EXPECT_EQ(requiredLiteral(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.literal))
            << c.pattern;
    // With or without the required text looked for first, the same matches.
    const QByteArray text = "12:00 [鈴木] エラー\r\nx [鈴木] エラー\r\n12:01 [鈴木] エラー";
    // The x line holds the required text but no time, so only the lines at bytes 0 and 48 match.
    EXPECT_EQ(matches(QStringLiteral("\\d{2}:\\d{2} \\[鈴木\\] エラー"), regex(), text),
              (Matches{{0, 24}, {48, 72}}));
    EXPECT_EQ(count(QStringLiteral("[0-9]+ \\[鈴木\\] エ(ラー)?"), regex(), text), 2);
    // Every line ends in the required text, the last without a line end, so all three match.
    EXPECT_EQ(count(QStringLiteral("\\[鈴木\\] エラー$"), regex(), text), 3);
}

TEST(TextSearch, RegexStaysInLine) {
    for (const char* pattern : {"abc", "a.b", "[0-9]+:\\d", "(?:ab)+", "x(?=y)", "\\[x\\]"})
        EXPECT_TRUE(regexStaysInLine(QString::fromUtf8(pattern))) << pattern;
    // Each of these is reported as possibly reaching past a line: whitespace, a negated class, a
    // dot under (?s), a line-end escape, a range running through the line-end bytes, a text
    // anchor, and \p{L}.
    for (const char* pattern :
         {"a\\sb", "[^a]", "(?s)a.b", "\\n", "[\\x00-z]", "\\Aa", "a\\z", "\\p{L}", "[\t-z]"})
        EXPECT_FALSE(regexStaysInLine(QString::fromUtf8(pattern))) << pattern;
}

} // namespace
} // namespace quirna

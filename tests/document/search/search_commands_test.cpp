// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/failure.h"
#include "document/search/search_commands.h"
#include "support/fake_ui_services.h"

#include <gtest/gtest.h>

namespace quirna {
namespace {

using test::FakeUiServices;
using Kind = SearchReport::Kind;

// Each test starts from a fresh fake UI and a default SearchState. Options such as caseSensitive
// and regularExpression stay off unless a test sets them. The first test matching both "ERROR" and
// "error" shows that the default ignores case.
class SearchCommands : public ::testing::Test {
  protected:
    FakeUiServices ui;
    SearchState state;

    void SetUp() override {
        // Installs a handler that does nothing; the tests check edits through the fake's
        // changeCount and undoSteps instead.
        ui.SetChangeHandler([] {});
    }
    QString selected() { return ui.SelText(); }
};

TEST_F(SearchCommands, FindNextSelectsEachMatchAndGoesRoundTheEnd) {
    // Offsets count UTF-16 units, with each CRLF as two. "ERROR a" fills 0–6, the CRLF 7–8, "ok"
    // 9–10 and the next CRLF 11–12, so the second match starts at 13.
    ui.PresetText(QStringLiteral("ERROR a\r\nok\r\nerror b"));
    state.text = QStringLiteral("error");
    SearchReport report = FindNext(ui, state, SearchDirection::Forward);
    EXPECT_EQ(report.kind, Kind::Found);
    EXPECT_EQ(ui.selStart, 0);
    EXPECT_EQ(selected(), QStringLiteral("ERROR"));
    report = FindNext(ui, state, SearchDirection::Forward);
    EXPECT_EQ(report.kind, Kind::Found);
    EXPECT_EQ(selected(), QStringLiteral("error"));
    EXPECT_EQ(ui.selStart, 13);
    // Nothing lies after 13, so the search goes round to offset 0 and reports Wrapped with its
    // message instead of Found.
    report = FindNext(ui, state, SearchDirection::Forward);
    EXPECT_EQ(report.kind, Kind::Wrapped);
    EXPECT_EQ(report.message, QStringLiteral("末尾まで検索したので先頭から検索しました"));
    EXPECT_EQ(ui.selStart, 0);
    // Backward from the start goes round to the last match.
    report = FindNext(ui, state, SearchDirection::Backward);
    EXPECT_EQ(report.kind, Kind::Wrapped);
    EXPECT_EQ(ui.selStart, 13);
    // From 13, a backward search reaches the match at 0 without going round, so this one is Found.
    report = FindNext(ui, state, SearchDirection::Backward);
    EXPECT_EQ(report.kind, Kind::Found);
    EXPECT_EQ(ui.selStart, 0);
    // Finding only moves the selection; none of these searches edits the text.
    EXPECT_EQ(ui.changeCount, 0);
}

TEST_F(SearchCommands, FindNextInJapaneseTextSelectsWholeCharacters) {
    ui.PresetText(QStringLiteral("東京　タイムアウト\r\n大阪"));
    state.text = QStringLiteral("タイムアウト");
    // A caret at 1, inside "東京", starts the search after it. Each kanji, the ideographic space and
    // each katakana is one unit, so "タイムアウト" spans 3 to 9.
    ui.Select(1, 1);
    EXPECT_EQ(FindNext(ui, state, SearchDirection::Forward).kind, Kind::Found);
    EXPECT_EQ(ui.selStart, 3);
    EXPECT_EQ(ui.selEnd, 9);
}

TEST_F(SearchCommands, NothingFoundAndBadPatternsChangeNothing) {
    ui.PresetText(QStringLiteral("abc"));
    ui.Select(1, 2);
    state.text = QStringLiteral("xyz");
    SearchReport report = FindNext(ui, state, SearchDirection::Forward);
    EXPECT_EQ(report.kind, Kind::NotFound);
    EXPECT_EQ(report.message, QStringLiteral("見つかりません"));
    // An unbalanced group with regularExpression on cannot compile. Each of the three commands
    // must report Failed with the same message prefix.
    state.text = QStringLiteral("a(");
    state.options.regularExpression = true;
    // Cleared so the check below sees only the calls made by the three failing runs.
    ui.calls.clear();
    for (const auto& run : {FindNext(ui, state, SearchDirection::Forward), CountAll(ui, state),
                            ReplaceAll(ui, state)}) {
        EXPECT_EQ(run.kind, Kind::Failed);
        EXPECT_TRUE(run.message.startsWith(QStringLiteral("正規表現が正しくありません")));
    }
    EXPECT_FALSE(ui.calls.contains(QStringLiteral("RunLongWork"))); // nothing searched
    // The failed runs keep the 1..2 selection that the NotFound search left, and they keep the
    // text.
    EXPECT_EQ(ui.selStart, 1);
    EXPECT_EQ(ui.selEnd, 2);
    EXPECT_EQ(ui.text, QStringLiteral("abc"));
}

TEST_F(SearchCommands, CountAllCountsEveryMatch) {
    QString text;
    // Builds 12,345 lines, each holding one full-width "Ｅｒｒｏｒ". The lowercase full-width pattern
    // matches them only because case is ignored, which the caseSensitive run below confirms with
    // NotFound.
    for (int line = 0; line < 12345; ++line)
        text += QStringLiteral("Ｅｒｒｏｒ %1\r\n").arg(line);
    ui.PresetText(text);
    state.text = QStringLiteral("ｅｒｒｏｒ");
    const SearchReport report = CountAll(ui, state);
    EXPECT_EQ(report.kind, Kind::Counted);
    // The count is written with a thousands separator.
    EXPECT_EQ(report.message, QStringLiteral("12,345 件"));
    state.options.caseSensitive = true;
    EXPECT_EQ(CountAll(ui, state).kind, Kind::NotFound);
}

TEST_F(SearchCommands, ACancelledSearchChangesNothing) {
    ui.PresetText(QStringLiteral("a\r\nb a"));
    ui.Select(1, 1);
    // With cancelLongWorkAfter at 0 the fake cancels the long work at once, so no command gets as
    // far as a match.
    ui.cancelLongWorkAfter = 0;
    state.text = QStringLiteral("a");
    EXPECT_EQ(FindNext(ui, state, SearchDirection::Forward).kind, Kind::Cancelled);
    EXPECT_EQ(CountAll(ui, state).kind, Kind::Cancelled);
    state.replacement = QStringLiteral("x");
    EXPECT_EQ(ReplaceAll(ui, state).kind, Kind::Cancelled);
    EXPECT_EQ(ui.selStart, 1);
    EXPECT_EQ(ui.text, QStringLiteral("a\r\nb a"));
    EXPECT_EQ(ui.changeCount, 0);
}

// Past the first block of lines, so the work has reported progress before the cancel.
TEST_F(SearchCommands, ACancelMidWayChangesNothing) {
    // 2,097,152 copies of a 14-unit line, 29,360,128 units in all.
    const QString text = QStringLiteral("2024 WARN ログ\r\n").repeated(2 * 1024 * 1024);
    ui.PresetText(text);
    ui.cancelLongWorkAfter = 1;
    state.text = QStringLiteral("warn");
    state.replacement = QStringLiteral("x");
    EXPECT_EQ(CountAll(ui, state).kind, Kind::Cancelled);
    EXPECT_EQ(ReplaceAll(ui, state).kind, Kind::Cancelled);
    // The prompt is answered, so subDropLines reaches the long work and is cancelled there; a
    // cancel shows no message.
    ui.promptAnswers = {QStringLiteral("WARN")};
    subDropLines(ui, state);
    EXPECT_EQ(ui.changeCount, 0);
    EXPECT_TRUE(ui.messages.empty());
    // EXPECT_TRUE is used instead of EXPECT_EQ so that a failure does not print two strings of
    // this size.
    EXPECT_TRUE(ui.text == text);
}

TEST_F(SearchCommands, ReplaceAllIsOneUndoStepAndExpandsGroups) {
    ui.PresetText(QStringLiteral("id=12 x\r\nid=7\r\nnone"));
    state.text = QStringLiteral("id=(\\d+)");
    state.options.regularExpression = true;
    // $1 is the first group, $& the whole match and $$ a literal dollar, so "id=12" becomes
    // "[12](id=12)$". "none" has no match and stays as it is.
    state.replacement = QStringLiteral("[$1]($&)$$");
    const SearchReport report = ReplaceAll(ui, state);
    EXPECT_EQ(report.kind, Kind::Replaced);
    EXPECT_EQ(report.message, QStringLiteral("2 件置換しました"));
    EXPECT_EQ(ui.text, QStringLiteral("[12](id=12)$ x\r\n[7](id=7)$\r\nnone"));
    // Both replacements form a single undo step. busyDepth back at 0 means the fake is left out of
    // its busy state.
    EXPECT_EQ(ui.undoSteps, 1);
    EXPECT_GT(ui.changeCount, 0);
    EXPECT_EQ(ui.busyDepth, 0);

    // A plain text's replacement stands as it is; no match changes nothing.
    state.options.regularExpression = false;
    state.text = QStringLiteral("none");
    state.replacement = QStringLiteral("$1");
    EXPECT_EQ(ReplaceAll(ui, state).kind, Kind::Replaced);
    EXPECT_TRUE(ui.text.endsWith(QStringLiteral("\r\n$1")));
    const int changes = ui.changeCount;
    state.text = QStringLiteral("zzz");
    EXPECT_EQ(ReplaceAll(ui, state).kind, Kind::NotFound);
    // A NotFound replace makes no edit at all.
    EXPECT_EQ(ui.changeCount, changes);
}

TEST_F(SearchCommands, ReplaceSelectionReplacesOnlyAMatchThenFindsTheNext) {
    ui.PresetText(QStringLiteral("サーバ a\r\nサーバ b"));
    state.text = QStringLiteral("サーバ");
    state.replacement = QStringLiteral("サーバー");
    // Nothing selected: only finds.
    ReplaceSelection(ui, state);
    EXPECT_EQ(ui.text, QStringLiteral("サーバ a\r\nサーバ b"));
    // That find selects the first "サーバ", from 0 to 3, which the next call takes as its match.
    EXPECT_EQ(selected(), QStringLiteral("サーバ"));
    const SearchReport report = ReplaceSelection(ui, state);
    EXPECT_EQ(report.kind, Kind::Found);
    EXPECT_EQ(ui.text, QStringLiteral("サーバー a\r\nサーバ b"));
    // "サーバー a\r\n" now fills 0–7, so the next "サーバ", found after the replace, starts at 8.
    EXPECT_EQ(ui.selStart, 8);
}

TEST_F(SearchCommands, KeepAndDropLinesWithCrLfEnds) {
    // Every kept line comes back ending in CRLF, whether it ended in LF, a lone CR or nothing. A
    // keep that keeps every line still rewrites the text as one undo step, and a drop of every
    // line leaves an empty text.
    const struct {
        bool keep;
        const char* text;
        const char* answer;
        const char* result; // nullptr: unchanged, with a message
    } cases[] = {
        {true, "a x\nb\r\nc x", "x", "a x\r\nc x\r\n"},
        {false, "a x\nb\r\nc x", "x", "b\r\n"},
        {false, "a,x\r\n\r\nb,c\r", "x", "\r\nb,c\r\n"}, // commas do not split lines
        {true, "a\r\nb\r\n", "zzz", nullptr},
        {false, "a\r\nb\r\n", "zzz", nullptr},
        {true, "ab\r\nb\r\n", "b", "ab\r\nb\r\n"},
        {false, "ab\r\nb\r\n", "b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeUiServices fake;
        fake.SetChangeHandler([] {});
        fake.PresetText(QString::fromUtf8(c.text));
        fake.promptAnswers.push_back(QString::fromUtf8(c.answer));
        SearchState filterState;
        // "last" stands for the previous search text: the prompt offers it as its default, and the
        // answer replaces it in filterState.
        filterState.text = QStringLiteral("last");
        (c.keep ? subKeepLines : subDropLines)(fake, filterState, AvailableMemoryBytes);
        ASSERT_EQ(fake.prompts.size(), 1U);
        EXPECT_EQ(fake.prompts[0].defaultText, QStringLiteral("last"));
        EXPECT_EQ(filterState.text, QString::fromUtf8(c.answer));
        if (c.result) {
            EXPECT_EQ(fake.text, QString::fromUtf8(c.result));
            EXPECT_EQ(fake.undoSteps, 1);
            EXPECT_TRUE(fake.messages.empty());
        } else {
            EXPECT_EQ(fake.text, QString::fromUtf8(c.text));
            EXPECT_EQ(fake.changeCount, 0);
            ASSERT_EQ(fake.messages.size(), 1U);
            EXPECT_EQ(fake.messages[0].text, QStringLiteral("一致する行がありません。"));
        }
    }
}

TEST_F(SearchCommands, KeepLinesCancelledOrWithABadPatternChangesNothing) {
    ui.PresetText(QStringLiteral("a\r\n"));
    // nullopt cancels the first prompt, which shows no message; "(" then fails as a regular
    // expression.
    ui.promptAnswers = {std::nullopt, QStringLiteral("(")};
    subKeepLines(ui, state);
    EXPECT_TRUE(ui.messages.empty());
    state.options.regularExpression = true;
    subDropLines(ui, state);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("正規表現が正しくありません")));
    EXPECT_EQ(ui.text, QStringLiteral("a\r\n"));
    EXPECT_EQ(ui.changeCount, 0);
}

TEST_F(SearchCommands, GoToLine) {
    // Lines start at 0, at 5 ("ニ", after a CRLF), at 7 ("three", after a bare LF) and at 14. The
    // trailing CRLF makes an empty fourth line, which gives the total of 4.
    ui.PresetText(QStringLiteral("one\r\nニ\nthree\r\n"));
    ui.promptAnswers = {QStringLiteral("3"),   QStringLiteral("２"), QStringLiteral("5"),
                        QStringLiteral("abc"), QStringLiteral("0"),  std::nullopt};
    GoToLine(ui);
    EXPECT_EQ(ui.prompts[0].title, QStringLiteral("行へ移動"));
    EXPECT_TRUE(ui.prompts[0].prompt.contains(QStringLiteral("現在 1 行目、全 4 行")));
    EXPECT_EQ(ui.selStart, 7);
    EXPECT_EQ(ui.selEnd, 7);
    GoToLine(ui);
    // The previous answer becomes the next prompt's default.
    EXPECT_EQ(ui.prompts[1].defaultText, QStringLiteral("3"));
    EXPECT_EQ(ui.selStart, 5);
    for (int bad = 0; bad < 3; ++bad)
        GoToLine(ui);
    // 5, "abc" and 0 each give one message and leave the caret at 5.
    EXPECT_EQ(ui.messages.size(), 3U);
    EXPECT_EQ(ui.messages[0].text,
              QStringLiteral("行番号は 1 から 4 までの数で指定してください。"));
    GoToLine(ui); // キャンセル
    EXPECT_EQ(ui.selStart, 5);
    EXPECT_EQ(ui.messages.size(), 3U);
}

} // namespace
} // namespace quirna

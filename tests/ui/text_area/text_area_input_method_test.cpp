// SPDX-License-Identifier: GPL-3.0-or-later
// The text being composed with an input method sits in the document until it is committed;
// only what the user commits is a change of the text.

#include "support/qt_printers.h"
#include "ui/text_area/input_method.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quirna {
namespace {

// Each test starts from "[]" with the caret between the brackets, no undo history and no counted
// changes.
class TextAreaComposition : public ::testing::Test {
  protected:
    void SetUp() override {
        area.show();
        area.setFocus();
        area.setText(QStringLiteral("[]"));
        area.clearUndoHistory();
        area.setCursorPosition(0, 1);
        changes.clear();
    }

    TextArea area;
    // Declared after area so that it is built on a constructed widget; it counts every
    // textChanged.
    QSignalSpy changes{&area, &QsciScintilla::textChanged};
};

TEST_F(TextAreaComposition, ChangesTextOnceWhenCommitted) {
    test::Compose(area, QStringLiteral("に"));
    // Each preedit replaces the one before it in place, and none of them counts as a change.
    test::Compose(area, QStringLiteral("にほんご"));
    EXPECT_TRUE(area.isComposing());
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんご]")); // shown in place
    test::Compose(area, QStringLiteral("日本語"));
    EXPECT_EQ(changes.count(), 0);

    // The commit ends the composition with its text, counted as one change.
    test::Commit(area, QStringLiteral("日本語"));
    EXPECT_FALSE(area.isComposing());
    EXPECT_EQ(area.wholeText(), QStringLiteral("[日本語]"));
    EXPECT_EQ(changes.count(), 1);
    // The commit is one undo step, and nothing of the composition is left in the history.
    area.undo();
    EXPECT_EQ(area.wholeText(), QStringLiteral("[]"));
    EXPECT_FALSE(area.isUndoAvailable());
}

TEST_F(TextAreaComposition, CancelledLeavesTextAndHistoryAsTheyWere) {
    test::Compose(area, QStringLiteral("にほんご"));
    // The empty event ends the composition and removes the preedit.
    test::CancelComposition(area);
    EXPECT_FALSE(area.isComposing());
    EXPECT_EQ(area.wholeText(), QStringLiteral("[]"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(area.isUndoAvailable());
}

TEST_F(TextAreaComposition, ReplacingASelectionIsAChangeEvenWhenCancelled) {
    area.setText(QStringLiteral("[old]"));
    // Selects "old", which sits between the brackets.
    area.setSelection(0, 1, 0, 4);
    changes.clear();
    // Starting a composition deletes the selection, a real change that cancelling does not undo.
    test::Compose(area, QStringLiteral("にほんご"));
    test::CancelComposition(area);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[]"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(TextAreaComposition, CommitWithTheNextPreeditKeepsBoth) {
    test::Compose(area, QStringLiteral("日本語"));
    // One event both commits 日本語 and opens the next preedit で after it.
    QInputMethodEvent both(QStringLiteral("で"), {});
    both.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(&area, &both);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[日本語で]"));
    EXPECT_TRUE(area.isComposing());
    // Only the commit counts as a change.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(TextAreaComposition, AKeyPassedOnDuringCompositionEditsTheCommittedText) {
    test::Compose(area, QStringLiteral("にほんご"));
    QTest::keyClick(&area, Qt::Key_Shift); // a modifier alone keeps the composition
    EXPECT_TRUE(area.isComposing());
    // A key other than a modifier makes the shown preedit part of the text and types after it; the
    // cancel below no longer removes にほんご.
    QTest::keyClick(&area, Qt::Key_X);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんごx]"));
    test::CancelComposition(area);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんごx]"));
}

TEST_F(TextAreaComposition, CommitCompositionCommitsWhatIsShownWithoutAnInputMethod) {
    area.commitComposition(); // nothing open: nothing happens
    EXPECT_EQ(changes.count(), 0);

    test::Compose(area, QStringLiteral("にほんご"));
    // With no input method event, the shown preedit becomes committed text, counted as one change.
    area.commitComposition();
    EXPECT_FALSE(area.isComposing());
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんご]"));
    EXPECT_EQ(changes.count(), 1);
    // What the input method says afterwards about its ended composition changes nothing.
    test::CancelComposition(area);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんご]"));
    EXPECT_EQ(changes.count(), 1);
}

// What the input method is told of the text around the caret: the caret's line, a window of it
// on a long line, with places counted in UTF-16 code units as Qt counts them.
class SurroundingTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        area.show();
        area.setFocus();
    }

    // Sets `text` with the selection from `anchor` to `caret`, in code units of `text`.
    void select(const QString& text, int anchor, int caret) {
        // Scintilla needs byte positions, so each code-unit index becomes the UTF-8 size of the
        // text before it; 日 is one unit but three bytes.
        area.setText(text);
        const auto at = [&](int index) { return text.left(index).toUtf8().size(); };
        area.SendScintilla(QsciScintillaBase::SCI_SETSEL, at(anchor), at(caret));
    }

    TextArea area;
};

TEST_F(SurroundingTextTest, IsTheCaretsLineEvenWithoutBlankLinesAround) {
    const QString lines = QStringLiteral("first\r\n日本語のログ\r\nlast");
    // This is index 7, just after "first\r\n", and the expected positions below are counted from
    // there.
    const int line = lines.indexOf(QStringLiteral("日"));
    struct Case {
        const char* name;
        int anchor, caret; // in `lines`
        int expectedAnchor, expectedCursor;
        QString expectedSelection;
    };
    // An anchor on another line is clipped to the caret line's start or to its end, 6, and the
    // selection is clipped to the part on the line.
    const Case cases[] = {
        {"caret alone", line + 2, line + 2, 2, 2, QString()},
        {"selection forwards", line + 1, line + 4, 1, 4, QStringLiteral("本語の")},
        {"selection backwards", line + 4, line + 1, 4, 1, QStringLiteral("本語の")},
        {"anchor on the line before", 2, line + 3, 0, 3, QStringLiteral("日本語")},
        {"anchor on the line after", int(lines.size()) - 1, line + 3, 6, 3,
         QStringLiteral("のログ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(lines, c.anchor, c.caret);
        const test::Surrounding surrounding = test::AskSurrounding(area);
        EXPECT_EQ(surrounding.text, QStringLiteral("日本語のログ"));
        EXPECT_EQ(surrounding.cursor, c.expectedCursor);
        EXPECT_EQ(surrounding.anchor, c.expectedAnchor);
        EXPECT_EQ(surrounding.selection, c.expectedSelection);
    }
}

TEST_F(SurroundingTextTest, IsAWindowAroundTheCaretOnALongLine) {
    QString line;
    // The digits and 番 are one code unit each, so units and characters agree here.
    for (int i = 0; line.size() < 5000; ++i)
        line += QString::number(i) + QStringLiteral("番,");
    const QString text = QStringLiteral("head\r\n") + line + QStringLiteral("\r\ntail");
    const int lineStart = text.indexOf(line);
    const int lineSize = line.size();
    // The window reaches 256 characters on either side of the caret.
    constexpr int reach = 256;
    struct Case {
        const char* name;
        int caret;       // in `line`
        int windowStart; // in `line`
    };
    // Near the start the window begins at 0, and near the end it stops at the line's end, 10 past
    // the caret.
    const Case cases[] = {
        {"middle", 2500, 2500 - reach},
        {"near the start", 10, 0},
        {"near the end", lineSize - 10, lineSize - 10 - reach},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The anchor is 5 units before the caret, so the selection is the 5 units before it.
        select(text, lineStart + c.caret - 5, lineStart + c.caret);
        const test::Surrounding surrounding = test::AskSurrounding(area);
        const int windowEnd = std::min(lineSize, c.caret + reach);
        EXPECT_EQ(surrounding.text, line.mid(c.windowStart, windowEnd - c.windowStart));
        EXPECT_EQ(surrounding.cursor, c.caret - c.windowStart);
        EXPECT_EQ(surrounding.anchor, c.caret - 5 - c.windowStart);
        EXPECT_EQ(surrounding.selection, line.mid(c.caret - 5, 5));
    }
}

// The window reaches as many characters, not code units, either way.
TEST_F(SurroundingTextTest, WindowKeepsCharactersOutsideTheBasicPlaneWhole) {
    // The caret after "a" is at unit 601, following 300 faces of two units each.
    const QString faces = QStringLiteral("😀").repeated(300); // two code units each
    const QString line = faces + QLatin1Char('a') + faces;
    const int caret = 601; // after the "a"
    select(line, caret, caret);
    const test::Surrounding surrounding = test::AskSurrounding(area);
    // 256 characters back are 255 faces and the "a", which is 511 units; 256 forward are 256
    // faces, which is 512 units. Starting at unit 90, the window splits no face.
    EXPECT_EQ(surrounding.text, line.mid(caret - 511, 511 + 512));
    EXPECT_EQ(surrounding.cursor, 511);
}

TEST_F(SurroundingTextTest, LeavesTheCompositionOutAndPutsTheCaretAtItsStart) {
    // Index 7 is just before the "]" of "[日本]".
    select(QStringLiteral("日誌\r\n[日本]"), 7, 7);
    for (const int caretInPreedit : {0, 2, 4}) {
        SCOPED_TRACE(caretInPreedit);
        // Wherever the input method puts its cursor in the preedit, the caret is reported at the
        // preedit's start.
        test::ComposeWithCaret(area, QStringLiteral("にほんご"), caretInPreedit);
        ASSERT_EQ(area.wholeText(), QStringLiteral("日誌\r\n[日本にほんご]"));
        const test::Surrounding surrounding = test::AskSurrounding(area);
        // The preedit is left out, so the line is reported as it stands committed, with the caret
        // at 3, before "]".
        EXPECT_EQ(surrounding.text, QStringLiteral("[日本]"));
        EXPECT_EQ(surrounding.cursor, 3);
        EXPECT_EQ(surrounding.anchor, 3);
        EXPECT_EQ(surrounding.selection, QString());
    }
    // After the commit the text is part of the line and the caret follows it: 3 plus 3 units.
    test::Commit(area, QStringLiteral("日本語"));
    const test::Surrounding surrounding = test::AskSurrounding(area);
    EXPECT_EQ(surrounding.text, QStringLiteral("[日本日本語]"));
    EXPECT_EQ(surrounding.cursor, 6);
}

} // namespace
} // namespace quirna

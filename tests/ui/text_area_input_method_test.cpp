// The text being composed with an input method sits in the document until it is committed;
// only what the user commits is a change of the text.

#include "input_method.h"
#include "support/qt_printers.h"
#include "ui/text_area.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quirna {
namespace {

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
    QSignalSpy changes{&area, &QsciScintilla::textChanged};
};

TEST_F(TextAreaComposition, ChangesTextOnceWhenCommitted) {
    test::Compose(area, QStringLiteral("に"));
    test::Compose(area, QStringLiteral("にほんご"));
    EXPECT_TRUE(area.isComposing());
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんご]")); // shown in place
    test::Compose(area, QStringLiteral("日本語"));
    EXPECT_EQ(changes.count(), 0);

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
    test::CancelComposition(area);
    EXPECT_FALSE(area.isComposing());
    EXPECT_EQ(area.wholeText(), QStringLiteral("[]"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(area.isUndoAvailable());
}

TEST_F(TextAreaComposition, ReplacingASelectionIsAChangeEvenWhenCancelled) {
    area.setText(QStringLiteral("[old]"));
    area.setSelection(0, 1, 0, 4);
    changes.clear();
    test::Compose(area, QStringLiteral("にほんご"));
    test::CancelComposition(area);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[]"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(TextAreaComposition, CommitWithTheNextPreeditKeepsBoth) {
    test::Compose(area, QStringLiteral("日本語"));
    QInputMethodEvent both(QStringLiteral("で"), {});
    both.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(&area, &both);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[日本語で]"));
    EXPECT_TRUE(area.isComposing());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(TextAreaComposition, AKeyPassedOnDuringCompositionEditsTheCommittedText) {
    test::Compose(area, QStringLiteral("にほんご"));
    QTest::keyClick(&area, Qt::Key_Shift); // a modifier alone keeps the composition
    EXPECT_TRUE(area.isComposing());
    QTest::keyClick(&area, Qt::Key_X);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんごx]"));
    test::CancelComposition(area);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんごx]"));
}

TEST_F(TextAreaComposition, CommitCompositionCommitsWhatIsShownWithoutAnInputMethod) {
    area.commitComposition(); // nothing open: nothing happens
    EXPECT_EQ(changes.count(), 0);

    test::Compose(area, QStringLiteral("にほんご"));
    area.commitComposition();
    EXPECT_FALSE(area.isComposing());
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんご]"));
    EXPECT_EQ(changes.count(), 1);
    // What the input method says afterwards about its ended composition changes nothing.
    test::CancelComposition(area);
    EXPECT_EQ(area.wholeText(), QStringLiteral("[にほんご]"));
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
} // namespace quirna

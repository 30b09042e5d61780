// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qt_printers.h"
#include "ui/text_area/text_area.h"

#include "ui/text_area/text_area_load.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace quirna {
namespace {

// A text area with one edit of its own ("a" then "ab"), whose whole text is then replaced the
// way the log transformations replace it: a new document filled on another thread.
class TextAreaHistoryTest : public ::testing::Test {
  protected:
    // The fixture's history is "a", set without an undo step, then "ab" as the one undoable edit.
    // The signal is connected afterwards, so changes_ counts only what the tests do.
    TextAreaHistoryTest() {
        area_.setTextForgettingUndo(QStringLiteral("a"));
        area_.setText(QStringLiteral("ab"));
        QObject::connect(&area_, &QsciScintilla::textChanged, [this] { ++changes_; });
    }

    // The load is begun with its size up front and filled on a worker thread. It is committed on
    // the test thread only after the join, which also guarantees that load has been set.
    void replace(const QByteArray& text) {
        std::unique_ptr<TextAreaLoad> load;
        std::thread worker([&] {
            load = area_.beginReplace(text.size());
            load->append(text);
        });
        worker.join();
        load->commit();
    }
    QString text() const { return area_.wholeText(); }
    long send(unsigned int message) const { return area_.SendScintilla(message); }

    TextArea area_;
    int changes_ = 0;
};

TEST_F(TextAreaHistoryTest, ReplaceIsOneStepThatUndoAndRedoWalkAcross) {
    replace("置換後\r\n");
    EXPECT_EQ(text(), QStringLiteral("置換後\r\n"));
    // The whole replace emits one textChanged, and the undo below adds another.
    EXPECT_EQ(changes_, 1);
    EXPECT_TRUE(area_.canUndo());
    EXPECT_FALSE(area_.canRedo());
    // The new document keeps the settings of the old one.
    EXPECT_TRUE(area_.isUtf8());
    EXPECT_EQ(area_.eolMode(), QsciScintilla::EolWindows);

    // Undo crosses back from the new document to the old one's edit, then to its start. An undo
    // with nothing left changes nothing.
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("ab"));
    EXPECT_EQ(changes_, 2);
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("a"));
    EXPECT_FALSE(area_.canUndo());
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("a"));

    area_.redo();
    EXPECT_EQ(text(), QStringLiteral("ab"));
    area_.redo();
    EXPECT_EQ(text(), QStringLiteral("置換後\r\n"));
    EXPECT_FALSE(area_.canRedo());

    // Edits in the new document undo within it, then back across.
    area_.setText(QStringLiteral("edited"));
    // The edit in the new document is undone first, then the next undo crosses into the old
    // document. Two redos return through both.
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("置換後\r\n"));
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("ab"));
    area_.redo();
    area_.redo();
    EXPECT_EQ(text(), QStringLiteral("edited"));
}

// Each step shows its document from the top, the caret at the start, wherever the view was.
TEST_F(TextAreaHistoryTest, EachStepShowsItsDocumentFromTheTop) {
    // 500 lines of over 300 characters each, so a 300 by 200 view can scroll both down and right.
    QByteArray lines;
    for (int line = 0; line < 500; ++line)
        lines += "line " + QByteArray::number(line) + " " + QByteArray(300, 'x') + "\r\n";
    replace(lines);
    area_.resize(300, 200);
    area_.show();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        area_.setCursorPosition(400, 250);
        area_.ensureCursorVisible();
        // These asserts make sure the view really scrolled before each step; without that, the
        // zero checks below would prove nothing.
        ASSERT_GT(send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
        ASSERT_GT(send(QsciScintillaBase::SCI_GETXOFFSET), 0);
        // Step 0 replaces with a longer text so that it differs from the current document. Steps 1
        // and 2 walk back and forth across that replace.
        if (step == 0)
            replace(lines + "more");
        else if (step == 1)
            area_.undo();
        else
            area_.redo();
        // After every step the caret and anchor are at 0, with no vertical or horizontal scroll.
        EXPECT_EQ(send(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
        EXPECT_EQ(send(QsciScintillaBase::SCI_GETANCHOR), 0);
        EXPECT_EQ(send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
        EXPECT_EQ(send(QsciScintillaBase::SCI_GETXOFFSET), 0);
    }
}

// What could be redone before the replace is gone with it, as any edit forgets it.
TEST_F(TextAreaHistoryTest, RedoFromBeforeTheReplaceGoesToTheReplace) {
    area_.undo(); // "a", with "ab" to redo
    // The replace drops the redo of "ab", so a redo after undoing it goes to the replace.
    replace("R");
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("a"));
    area_.redo();
    EXPECT_EQ(text(), QStringLiteral("R"));
    EXPECT_FALSE(area_.canRedo());
}

TEST_F(TextAreaHistoryTest, AnEditAfterUndoingTheReplaceForgetsIt) {
    replace("R1");
    replace("R2");
    area_.undo();
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("ab"));
    area_.show();
    area_.setFocus();
    area_.setCursorPosition(0, 2);
    QTest::keyClicks(&area_, QStringLiteral("c"));
    EXPECT_EQ(text(), QStringLiteral("abc"));
    // The typed edit drops both replaces from redo, and one undo takes back only the "c".
    EXPECT_FALSE(area_.canRedo());
    area_.redo();
    EXPECT_EQ(text(), QStringLiteral("abc"));
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("ab"));
}

TEST_F(TextAreaHistoryTest, ClearingTheHistoryForgetsEveryReplace) {
    replace("R1");
    replace("R2");
    // Clearing forgets both replaces, so the undo below stays on "R2".
    area_.clearUndoHistory();
    EXPECT_FALSE(area_.canUndo());
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("R2"));
    // A load (Open) starts afresh too.
    replace("R3");
    // A load begun on the test thread also leaves nothing to undo, even just after the R3 replace.
    std::unique_ptr<TextAreaLoad> load = area_.beginLoad(6);
    load->append("opened");
    load->commit();
    EXPECT_FALSE(area_.canUndo());
}

TEST_F(TextAreaHistoryTest, DroppedReplaceChangesNothing) {
    {
        // The load is destroyed without a commit at the end of this block.
        std::unique_ptr<TextAreaLoad> load = area_.beginReplace(3);
        load->append("new");
    }
    // Text, change count and history stay as before, so undo and redo still walk between "a" and
    // "ab".
    EXPECT_EQ(text(), QStringLiteral("ab"));
    EXPECT_EQ(changes_, 0);
    area_.undo();
    EXPECT_EQ(text(), QStringLiteral("a"));
    area_.redo();
    EXPECT_EQ(text(), QStringLiteral("ab"));
}

// The keys and the context menu that Scintilla would send to its own document's undo.
class TextAreaHistoryKeysTest : public TextAreaHistoryTest {
  protected:
    // The area is moved into an active main window so that keys and the context menu reach it with
    // focus.
    void SetUp() override {
        area_.setParent(nullptr);
        window_.setCentralWidget(&area_);
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        area_.setFocus();
    }
    // Takes the area back, so the window, which is destroyed first, does not delete the fixture's
    // own member.
    void TearDown() override { window_.takeCentralWidget(); }

    // The context menu's entries, each with "+" when enabled and "-" when not, joined by "|".
    QString menuEntries() {
        // A keyboard context-menu event at (5,5) of the viewport opens the menu. An empty string
        // means no menu appeared.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                area_.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area_.viewport(), &event);
        auto* menu = area_.findChild<QMenu*>();
        if (!menu)
            return {};
        QStringList entries;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << QChar(action->isEnabled() ? u'+' : u'-') + action->text();
        // The menu is deleted so that the next call's findChild finds the new menu, not this one.
        delete menu;
        return entries.join(u'|');
    }

    QMainWindow window_;
};

TEST_F(TextAreaHistoryKeysTest, UndoAndRedoKeysAndMenuWalkAcrossTheReplace) {
    replace("R");
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    // After the replace only undo is possible. With nothing selected, cut, copy and delete are
    // off, and paste is on because the clipboard holds text.
    EXPECT_EQ(menuEntries(),
              QStringLiteral("+元に戻す(&U)\tCtrl+Z|-やり直し(&R)\tCtrl+Y|-カット(&T)|"
                             "-コピー(&C)|+ペースト(&P)|-削除(&D)|+すべて選択(&A)"));
    QTest::keyClick(&area_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("ab"));
    area_.selectAll();
    // After the undo and select all, redo and the selection's entries come on.
    EXPECT_EQ(menuEntries(),
              QStringLiteral("+元に戻す(&U)\tCtrl+Z|+やり直し(&R)\tCtrl+Y|+カット(&T)|"
                             "+コピー(&C)|+ペースト(&P)|+削除(&D)|+すべて選択(&A)"));
    QTest::keyClick(&area_, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("R"));
    // Alt+Backspace undoes and Ctrl+Shift+Z redoes across the replace, just as Ctrl+Z and Ctrl+Y
    // do.
    QTest::keyClick(&area_, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(text(), QStringLiteral("ab"));
    QTest::keyClick(&area_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), QStringLiteral("R"));
}

} // namespace
} // namespace quirna

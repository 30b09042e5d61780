// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qt_printers.h"
#include "ui/text_area/text_area.h"

#include "core/platform/failure.h"
#include "ui/text_area/text_area_load.h"

#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace quirna {
namespace {

// Japanese multibyte characters, CRLF line ends, an empty line and a missing final line end, so
// each round trip checks encoding and line ends together.
const QString kCrlfText = QStringLiteral("一行目, first\r\n二行目\r\n\r\nlast");

TEST(TextArea, IsAPlainUtf8TextAreaWithCrlfAndBothScrollBars) {
    TextArea area;
    area.resize(300, 200);
    area.show();
    // The scroll bars count as visible only once the widget is shown, so the checks wait for the
    // window to be exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    EXPECT_TRUE(area.isUtf8());
    EXPECT_EQ(area.eolMode(), QsciScintilla::EolWindows);
    EXPECT_TRUE(area.SendScintilla(QsciScintillaBase::SCI_GETPASTECONVERTENDINGS));
    EXPECT_EQ(area.lexer(), nullptr);
    EXPECT_EQ(area.folding(), QsciScintilla::NoFoldStyle);
    EXPECT_EQ(area.wrapMode(), QsciScintilla::WrapNone);
    // The check runs over however many margins QScintilla reports, so a margin of any width
    // anywhere fails it.
    for (int margin = 0; margin < area.margins(); ++margin)
        EXPECT_EQ(area.marginWidth(margin), 0) << "margin " << margin;
    // Width tracking is what lets the horizontal bar grow with the drawn lines in
    // HorizontalBarGrowsToTheLongestLine.
    EXPECT_TRUE(area.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING));
    // Both bars show even when the text is empty.
    EXPECT_TRUE(area.verticalScrollBar()->isVisible());
    EXPECT_TRUE(area.horizontalScrollBar()->isVisible());
}

// The scroll width follows the lines drawn, and the bar follows it on the next round.
void drawTwice(TextArea& area) {
    for (int round = 0; round < 2; ++round) {
        area.viewport()->repaint();
        // qWait runs the event loop, so updates queued by the repaint are handled before the next
        // round or the check.
        QTest::qWait(20);
    }
}

TEST(TextArea, HorizontalBarGrowsToTheLongestLine) {
    TextArea area;
    area.resize(300, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.setText(QStringLiteral("short"));
    drawTwice(area);
    // A single short line fits in 300 pixels, so the bar has no range and its maximum stays 0.
    EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0);

    area.setText(QString(500, QLatin1Char('x')) + QStringLiteral("\r\nshort"));
    drawTwice(area);
    EXPECT_GT(area.horizontalScrollBar()->maximum(), 300);
}

TEST(TextArea, GivesBackTheTextAsSetWithCrlfAndJapanese) {
    TextArea area;
    area.setText(kCrlfText);
    // The area's own wholeText and the inherited text() must give the same string.
    EXPECT_EQ(area.wholeText(), kCrlfText);
    EXPECT_EQ(area.text(), kCrlfText);
    // Line ends are never converted, not even a lone LF.
    area.setText(QStringLiteral("a\nb\rc"));
    EXPECT_EQ(area.wholeText(), QStringLiteral("a\nb\rc"));
    area.setText(QString());
    EXPECT_EQ(area.wholeText(), QString());
}

TEST(TextArea, KeepsNulCharacters) {
    TextArea area;
    // The NUL sits between letters, so text handled as a C string would stop after "a".
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    area.setText(text);
    EXPECT_EQ(area.wholeText(), text);
}

TEST(TextArea, SetTextIsOneUndoStepAndKeepsTheHistory) {
    TextArea area;
    area.setText(QStringLiteral("old"));
    // Clearing here makes "old" the base: after one undo nothing is left, so the replacement was a
    // single step.
    area.clearUndoHistory();
    EXPECT_FALSE(area.isUndoAvailable());
    area.setText(QStringLiteral("new"));
    area.undo();
    EXPECT_EQ(area.wholeText(), QStringLiteral("old"));
    EXPECT_FALSE(area.isUndoAvailable());
}

TEST(TextArea, TypedEnterAndPastedLineEndsBecomeCrlf) {
    TextArea area;
    area.show();
    area.setFocus();
    QTest::keyClicks(&area, QStringLiteral("ab"));
    QTest::keyClick(&area, Qt::Key_Return);
    QTest::keyClicks(&area, QStringLiteral("c"));
    EXPECT_EQ(area.wholeText(), QStringLiteral("ab\r\nc"));

    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\rz"));
    // Clearing first makes the paste the whole text, so the expected string is exactly the
    // converted clipboard: "x\ny\rz" becomes "x\r\ny\r\nz".
    area.setText(QString());
    area.paste();
    EXPECT_EQ(area.wholeText(), QStringLiteral("x\r\ny\r\nz"));
}

TEST(TextArea, CommittedInputMethodTextLandsInTheText) {
    TextArea area;
    area.show();
    area.setFocus();
    ASSERT_TRUE(area.testAttribute(Qt::WA_InputMethodEnabled));
    area.setText(QStringLiteral("[]"));
    area.setCursorPosition(0, 1);

    // The preedit comes first; the expected text holds only the commit string, so none of the
    // preedit may remain.
    QInputMethodEvent preedit(QStringLiteral("にほんご"), {});
    QApplication::sendEvent(&area, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(&area, &commit);

    EXPECT_EQ(area.wholeText(), QStringLiteral("[日本語]"));
}

// QScintilla's own accessible counts the characters up to the caret at every repaint (seconds
// near the end of a gigabyte log); while no assistive tool listens the text area has a plain one.
TEST(TextArea, HasAPlainAccessibleWhileNoAssistiveToolListens) {
    TextArea area;
    area.show();
    area.setFocus();
    // The test means something only while accessibility is off; with an assistive tool running,
    // the assertion stops it instead.
    ASSERT_FALSE(QAccessible::isActive());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->textInterface(), nullptr);
}

// QScintilla would also count the characters up to every edit for assistive tools; keys, undo
// and the edits of the selection edit with Scintilla telling only of each edit's beginning, and
// raise textChanged for each once they are done. Edits made otherwise are told of as they are
// done.
TEST(TextArea, KeysAndUndoRaiseAChangeForEachEditOnceTheTextChanged) {
    TextArea area;
    area.show();
    area.setFocus();
    area.setText(QStringLiteral("abc"));
    // Selecting 1 to 3 covers "bc", so the key below replaces it.
    area.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1, 3);
    QStringList seen;
    QObject::connect(&area, &QsciScintilla::textChanged, [&] { seen << area.wholeText(); });

    QTest::keyClick(&area, Qt::Key_X); // "bc" deleted, "x" inserted
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    area.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0, 1);
    area.replaceSelectedText(QStringLiteral("AA"));
    area.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "0");

    // Each key or undo edit raises its signals only when done. Typing x over "bc" is a delete and
    // an insert, so two signals both see "ax". Ctrl+Z undoes both, so two see "abc". Replacing "a"
    // with "AA" gives two more showing "AAbc". The direct SCI_INSERTTEXT gives one, "0AAbc".
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ax"), QStringLiteral("ax"), QStringLiteral("abc"),
                                 QStringLiteral("abc"), QStringLiteral("AAbc"),
                                 QStringLiteral("AAbc"), QStringLiteral("0AAbc")}));
}

// A drop is told of cheaply as well, and still raises its change.
TEST(TextArea, ADropRaisesAChangeOnceTheTextChanged) {
    TextArea area;
    area.resize(300, 200);
    area.show();
    area.setText(QStringLiteral("abc"));
    QStringList seen;
    QObject::connect(&area, &QsciScintilla::textChanged, [&] { seen << area.wholeText(); });
    QMimeData dropped;
    dropped.setText(QStringLiteral("zz"));
    const QPointF start(1, 1);
    // Enter and move come before the drop, in the order of a real drag, so the viewport gets the
    // drop inside a drag it has seen begin.
    QDragEnterEvent enter(start.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QApplication::sendEvent(area.viewport(), &enter);
    QDragMoveEvent move(start.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QApplication::sendEvent(area.viewport(), &move);
    QDropEvent drop(start, Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QApplication::sendEvent(area.viewport(), &drop);
    // A single entry: the drop of "zz" at the top-left, before "a", raises textChanged once.
    EXPECT_EQ(seen, QStringList{QStringLiteral("zzabc")});
}

TEST(TextArea, TextUtf8IsTheTextInTheEditorsOwnBuffer) {
    TextArea area;
    EXPECT_TRUE(area.textUtf8().isEmpty());
    area.setText(kCrlfText);
    const QByteArrayView utf8 = area.textUtf8();
    EXPECT_EQ(utf8, kCrlfText.toUtf8());
    // Equal pointers show textUtf8 views Scintilla's buffer rather than a copy; Scintilla may move
    // that buffer on any later edit.
    EXPECT_EQ(utf8.data(), area.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
}

TEST(TextArea, SetTextUtf8IsOneUndoStepAndKeepsTheHistory) {
    TextArea area;
    area.setTextUtf8("old\r\n");
    area.clearUndoHistory();
    // The same one-step rule as setText, checked through the byte path.
    area.setTextUtf8(kCrlfText.toUtf8());
    EXPECT_EQ(area.wholeText(), kCrlfText);
    area.undo();
    EXPECT_EQ(area.wholeText(), QStringLiteral("old\r\n"));
    EXPECT_FALSE(area.isUndoAvailable());
}

// More than one of Scintilla's 4 MiB insert pieces, with a character and a CR LF across the
// piece boundaries.
TEST(TextArea, SetTextUtf8TakesATextLongerThanOneInsertPiece) {
    TextArea area;
    QByteArray text;
    while (text.size() < 9 * 1024 * 1024)
        text += "一行のログ,ok\r\n";
    area.setTextUtf8(text);
    EXPECT_TRUE(area.textUtf8() == text);
    // The text ends with CRLF, so Scintilla counts one more, empty, line than there are CRLFs.
    EXPECT_EQ(area.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT), text.count("\r\n") + 1);
}

// The menu accelerators reach the window's actions while the text area has the focus, and the
// text area does nothing with them.
class TextAreaKeyMap : public ::testing::Test {
  protected:
    void SetUp() override {
        // setCentralWidget gives the window ownership of the area, so it is created with new and
        // never deleted here.
        area_ = new TextArea;
        window_.setCentralWidget(area_);
        for (const QKeyCombination& key : TextArea::menuKeys()) {
            auto* action = new QAction(&window_);
            action->setShortcut(QKeySequence(key));
            // WindowShortcut lets each action fire while the focus is in the child text area.
            action->setShortcutContext(Qt::WindowShortcut);
            window_.addAction(action);
            QObject::connect(action, &QAction::triggered,
                             [this, key] { fired_.append(QKeySequence(key).toString()); });
        }
        window_.show();
        QApplication::setActiveWindow(&window_);
        // Shortcuts fire only in the active window, so the test waits for activation before
        // sending keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        area_->setFocus();
        ASSERT_TRUE(area_->hasFocus());
    }

    QMainWindow window_;
    TextArea* area_ = nullptr;
    QStringList fired_;
};

TEST_F(TextAreaKeyMap, MenuKeysFireTheActionsAndLeaveTheTextAlone) {
    const QString text = QStringLiteral("abc\r\ndef");
    for (const QKeyCombination& key : TextArea::menuKeys()) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Each round resets the clipboard and selects all the text. Any key the area handled
        // itself, such as cut, paste or delete, would then show in the text or the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // With no standard command bound to the key, Scintilla has nothing to run for it.
        EXPECT_EQ(area_->standardCommands()->boundTo(key.toCombined()), nullptr);
        area_->setText(text);
        area_->selectAll();
        fired_.clear();
        QTest::keyClick(area_, key.key(), key.keyboardModifiers());
        EXPECT_EQ(fired_, QStringList{QKeySequence(key).toString()});
        EXPECT_EQ(area_->wholeText(), text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
    }
}

TEST_F(TextAreaKeyMap, PasteAndUndoKeysKeepTheComponentsBehaviour) {
    area_->setText(QStringLiteral("ab"));
    area_->clearUndoHistory();
    area_->setCursorPosition(0, 2);
    // The clipboard starts with a lone LF, which the paste must turn into CRLF.
    QGuiApplication::clipboard()->setText(QStringLiteral("\n日本"));
    QTest::keyClick(area_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(area_->wholeText(), QStringLiteral("ab\r\n日本"));
    QTest::keyClick(area_, Qt::Key_Z, Qt::ControlModifier);
    // A single undo removes the whole paste.
    EXPECT_EQ(area_->wholeText(), QStringLiteral("ab"));
    // No action fired, so neither Ctrl+V nor Ctrl+Z is among the menu keys.
    EXPECT_TRUE(fired_.isEmpty());
}

} // namespace
} // namespace quirna

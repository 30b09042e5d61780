// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qt_printers.h"
#include "ui/platform/qt_ui_services_fixture.h"

#include "core/platform/failure.h"
#include "ui/text_area/text_area.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

#include <ostream>

#include <sys/stat.h>

namespace quirna {
namespace {

using test::QtUiServicesTest;

// --- the text area ---

TEST_F(QtUiServicesTest, TextIsReadAndSetWholeWithCrlfKept) {
    // The trailing CRLF leaves an empty third line, so lines() is 3.
    const QString text = QStringLiteral("日本語のログ,1\r\n2行目\r\n");
    ui_.SetText(text);
    EXPECT_EQ(ui_.Text(), text);
    EXPECT_EQ(area_->lines(), 3);
}

TEST_F(QtUiServicesTest, SetTextRaisesChangeOnceUnlessEmptyStaysEmpty) {
    struct Case {
        QString before, set;
        int changes;
    };
    // Only empty text set to empty raises no Change; identical non-empty text still raises one.
    const Case cases[] = {
        {QString(), QString(), 0},
        {QString(), QStringLiteral("a"), 1},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb"), 1}, // identical text
        {QStringLiteral("a"), QString(), 1},
        {QStringLiteral("a"), QStringLiteral("b"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " -> " + c.set.toStdString());
        // area_->setText writes straight to the text area. changes_ is cleared afterwards so only
        // the Change from ui_.SetText is counted.
        area_->setText(c.before);
        changes_.clear();
        ui_.SetText(c.set);
        EXPECT_EQ(changes_.size(), c.changes);
        // The handler sees the new text, never a half-replaced one.
        if (c.changes > 0) {
            EXPECT_EQ(changes_.constLast(), c.set);
        }
    }
}

TEST_F(QtUiServicesTest, SelTextReadsAndReplacesTheSelection) {
    ui_.SetText(QStringLiteral("abc\r\n日本語\r\nxyz"));
    area_->setSelection(0, 1, 1, 2); // "bc\r\n日本"
    EXPECT_EQ(ui_.SelText(), QStringLiteral("bc\r\n日本"));

    changes_.clear();
    // Replacing the selection with a dash joins the first two lines, and exactly one Change
    // reports the result.
    ui_.SetSelText(QStringLiteral("-"));
    EXPECT_EQ(ui_.Text(), QStringLiteral("a-語\r\nxyz"));
    EXPECT_EQ(changes_, QStringList{QStringLiteral("a-語\r\nxyz")});
    // After the replace nothing is selected.
    EXPECT_EQ(ui_.SelText(), QString());
}

TEST_F(QtUiServicesTest, SelTextWithoutSelectionInsertsAtTheCaret) {
    ui_.SetText(QStringLiteral("ac"));
    area_->setCursorPosition(0, 1);
    changes_.clear();
    ui_.SetSelText(QStringLiteral("b\r\n"));
    EXPECT_EQ(ui_.Text(), QStringLiteral("ab\r\nc"));
    EXPECT_EQ(changes_.size(), 1);
    ui_.SetSelText(QString()); // nothing selected, nothing inserted
    EXPECT_EQ(changes_.size(), 1);
}

TEST_F(QtUiServicesTest, TypedKeysRaiseChangeEachTime) {
    // Keys reach the text area only while it is shown and focused.
    window_.show();
    area_->setFocus();
    QTest::keyClicks(area_, QStringLiteral("ab"));
    QTest::keyClick(area_, Qt::Key_Return);
    QTest::keyClick(area_, Qt::Key_Backspace);
    // There is one Change per key, each seeing the text after that key. Return inserts CRLF and
    // Backspace removes the whole pair.
    EXPECT_EQ(changes_, (QStringList{QStringLiteral("a"), QStringLiteral("ab"),
                                     QStringLiteral("ab\r\n"), QStringLiteral("ab")}));
}

TEST_F(QtUiServicesTest, TextReplacedInOneUndoStepComesBackWithOneUndo) {
    ui_.SetText(QStringLiteral("before"));
    ui_.ClearUndoHistory();
    {
        // While the scope lives, every edit joins one undo step, so both SetText calls undo
        // together back to before. The scope ends at the closing brace.
        UndoStepScope step(ui_);
        ui_.SetText(QString());
        ui_.SetText(QStringLiteral("after"));
    }
    area_->undo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("before"));
    // History was cleared before the scope, so the grouped step is the only one.
    EXPECT_FALSE(area_->isUndoAvailable());
    area_->redo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("after"));
}

TEST_F(QtUiServicesTest, ClearUndoHistoryForgetsEveryStep) {
    ui_.SetText(QStringLiteral("a"));
    ui_.SetText(QStringLiteral("b"));
    // After ClearUndoHistory, undo does nothing and the text stays b.
    ui_.ClearUndoHistory();
    EXPECT_FALSE(area_->isUndoAvailable());
    area_->undo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("b"));
}

// The replace that New and Open use records no step, yet afterwards edits are recorded, set
// texts undo back to it and typed keys raise Change again.
TEST_F(QtUiServicesTest, TextSetForgettingUndoLeavesAWorkingHistory) {
    ui_.SetText(QStringLiteral("old"));
    changes_.clear();
    ui_.SetTextForgettingUndo(QStringLiteral("opened"));
    // Even the forgetting replace raises one Change with the new text.
    EXPECT_EQ(changes_, QStringList{QStringLiteral("opened")});
    EXPECT_FALSE(area_->isUndoAvailable());

    // A later edit is recorded, and undoing it stops at the forgetting replace's text, leaving
    // nothing more to undo.
    ui_.SetText(QStringLiteral("reversed"));
    area_->undo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("opened"));
    EXPECT_FALSE(area_->isUndoAvailable());

    window_.show();
    area_->setFocus();
    area_->setCursorPosition(0, 0);
    changes_.clear();
    // Typing still raises Change after the forgetting replace.
    QTest::keyClick(area_, Qt::Key_X);
    EXPECT_EQ(changes_, QStringList{QStringLiteral("xopened")});
}

TEST_F(QtUiServicesTest, TextUtf8IsTheTextInPlace) {
    const QString text = QStringLiteral("日本語のログ,1\r\n2行目\r\n");
    ui_.SetText(text);
    const QByteArrayView utf8 = ui_.TextUtf8();
    EXPECT_EQ(utf8, text.toUtf8());
    // The same data pointer shows the view points into the text area's own buffer, not a copy.
    EXPECT_EQ(utf8.data(), area_->textUtf8().data());
}

TEST_F(QtUiServicesTest, SetTextUtf8RaisesChangeOnceWithinTheUndoStep) {
    ui_.SetText(QStringLiteral("before"));
    ui_.ClearUndoHistory();
    changes_.clear();
    {
        UndoStepScope step(ui_);
        // SetTextUtf8 takes UTF-8 bytes. Each call raises one Change with the decoded text, and
        // both undo as one step.
        ui_.SetTextUtf8("中間");
        ui_.SetTextUtf8("after\r\n最後");
    }
    EXPECT_EQ(changes_, (QStringList{QStringLiteral("中間"), QStringLiteral("after\r\n最後")}));
    area_->undo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("before"));
    EXPECT_FALSE(area_->isUndoAvailable());
}

TEST_F(QtUiServicesTest, CommittedTextLoadRaisesChangeOnceAndForgetsUndo) {
    ui_.SetText(QStringLiteral("old"));
    changes_.clear();
    const QByteArray text = "読み込み\r\n二行目";
    // BeginTextLoad takes the expected byte count. Appended bytes reach the text area only on
    // Commit, as the checks before and after it show.
    std::unique_ptr<TextLoad> load = ui_.BeginTextLoad(text.size());
    load->Append(text.left(4));    // inside 読
    load->Append(text.mid(4, 10)); // ends between CR and LF
    load->Append(text.mid(14));
    EXPECT_TRUE(changes_.isEmpty());
    EXPECT_EQ(ui_.Text(), QStringLiteral("old"));
    load->Commit();
    EXPECT_EQ(changes_, QStringList{QString::fromUtf8(text)});
    EXPECT_FALSE(area_->isUndoAvailable());
    // Two lines result, so a CR and LF split across appends still form one line break.
    EXPECT_EQ(area_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT), 2);
}

TEST_F(QtUiServicesTest, DroppedTextLoadChangesNothing) {
    ui_.SetText(QStringLiteral("old"));
    changes_.clear();
    // The load is dropped without Commit when the temporary unique_ptr dies at the end of this
    // statement. The text, Change and undo history are left as they were.
    ui_.BeginTextLoad(3)->Append("new");
    EXPECT_TRUE(changes_.isEmpty());
    EXPECT_EQ(ui_.Text(), QStringLiteral("old"));
    // The earlier SetText step is still in the history.
    EXPECT_TRUE(area_->isUndoAvailable());
}

// --- clipboard, caption, windows, program ---

TEST_F(QtUiServicesTest, ClipboardRoundTrip) {
    ui_.ClipboardSetText(QStringLiteral("一\r\n二"));
    // CRLF survives the clipboard round trip.
    EXPECT_EQ(ui_.ClipboardGetText(), QStringLiteral("一\r\n二"));
    ui_.ClipboardClear();
    // After clearing, reading gives an empty QString.
    EXPECT_EQ(ui_.ClipboardGetText(), QString());
}

TEST_F(QtUiServicesTest, CaptionIsTheMainWindowsTitle) {
    ui_.SetCaption(QStringLiteral("ＱＵＩＲＮＡ---新規文書"));
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("ＱＵＩＲＮＡ---新規文書"));
}

TEST_F(QtUiServicesTest, ShowModalWindowReturnsWhenTheWindowHasClosed) {
    // The dialog is parented to the main window. ShowModalWindow shows it modal and returns only
    // after the scripted step has closed it.
    QDialog dialog(&window_);
    bool wasModal = false;
    script_.then<QDialog>([&wasModal](QDialog& shown) {
        wasModal = shown.isModal();
        shown.close();
    });
    ui_.ShowModalWindow(dialog);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(QtUiServicesTest, ProgramFolderIsTheExecutablesFolder) {
    const QString folder = ui_.ProgramFolder();
    // This is Qt's application directory, which carries no trailing separator.
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath());
    EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
}

TEST_F(QtUiServicesTest, BusyShowsTheWaitCursorForNestedPairs) {
    // Busy calls nest: two trues need two falses before the wait cursor goes, and an extra false
    // changes nothing.
    ui_.SetBusy(true);
    ui_.SetBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui_.SetBusy(false);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    ui_.SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ui_.SetBusy(false); // one too many does no harm
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtUiServicesTest, EndProgramRunsTheExitAction) {
    int exits = 0;
    // Counting the calls shows that EndProgram runs the action exactly once.
    ui_.setExitAction([&exits] { ++exits; });
    ui_.EndProgram();
    EXPECT_EQ(exits, 1);
}

// The real exit, in a child process: the event loop ends as soon as the running command
// returns; a later event never runs, and a dialog opened afterwards returns at once.
TEST(QtUiServicesExit, EndProgramHandlesNoFurtherEvent) {
    // The threadsafe style re-runs the test binary in the child rather than forking the running
    // process, so the child starts with its own Qt state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 42 means all three held: the loop returned 0, the queued event never ran and the
    // message did not answer kYes. 1 is any other outcome, and 2 means the five-second guard
    // fired.
    EXPECT_EXIT(
        {
            QMainWindow window;
            TextArea* area = new TextArea;
            window.setCentralWidget(area);
            QtUiServices ui(window, *area);
            bool later = false;
            int answer = 0;
            QTimer::singleShot(0, [&] {
                // This event is queued before EndProgram, so later stays false only if the loop
                // ends first.
                QTimer::singleShot(0, [&later] { later = true; });
                ui.EndProgram();
                // This ShowMessage comes after EndProgram and must return with no user to answer
                // it, and not with kYes.
                answer = ui.ShowMessage(QStringLiteral("never shown"), msg::kYesNoQuestion);
            });
            QTimer::singleShot(5000, [] { std::_Exit(2); }); // the loop never ended
            const int code = QApplication::exec();
            std::_Exit(code == 0 && !later && answer != msg::kYes ? 42 : 1);
        },
        ::testing::ExitedWithCode(42), "");
}

} // namespace
} // namespace quirna

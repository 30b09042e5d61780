// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of the real window: what the text area and the commands journal replays to the
// text shown, step by step; Save starts it again, New and closing with いいえ remove it.
#include "ui/main_window/frm_main_fixture.h"

#include "core/journal/journal_format.h"
#include "core/journal/recovery_files.h"
#include "document/journal/journal_replay.h"
#include "document/journal/unsaved_work.h"
#include "support/fake_ui_services.h"
#include "support/processes.h"
#include "support/test_files.h"
#include "ui/main_window/encoding_menu.h"
#include "ui/search/find_dialog.h"
#include "ui/search/search_windows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>

#include <map>

namespace quirna::test {
namespace {

class WindowJournal : public ::testing::Test {
  protected:
    void SetUp() override { w.showWithFocusInText(); }

    QString journalPath() { return w.window->unsavedWork().journalPath(); }

    // The journal replayed as recovery would, in another program folder.
    QByteArray replayed() {
        const QByteArray bytes = ReadBytes(journalPath());
        FakeUiServices ui;
        ui.programFolder = scratch.path();
        RecordFiles files;
        ReplayJournal(ui, files, ReadJournal(bytes)).text->Commit();
        return ui.TextUtf8().toByteArray();
    }

    void expectReplayShowsTheText(const char* step) {
        SCOPED_TRACE(step);
        ASSERT_FALSE(journalPath().isEmpty());
        EXPECT_EQ(replayed(), w.text().textUtf8());
    }

    void type(const QString& keys) {
        QTest::keyClicks(&w.text(), keys);
        QApplication::processEvents();
    }

    RealWindow w;
    QTemporaryDir scratch;
    ModalAnswers answers;
};

TEST_F(WindowJournal, EveryEditReplaysToTheTextShown) {
    const QString log = w.dir.filePath(QStringLiteral("log.txt"));
    WriteBytes(log, QByteArray("b(1)\r\na(2)\r\n\x93\xfa\x96\x7b(3)\r\n"));
    w.window->openFile(log);
    EXPECT_TRUE(journalPath().isEmpty()); // nothing unsaved
    w.text().setCursorPosition(1, 0);
    type(QStringLiteral("typed "));
    expectReplayShowsTheText("typed");
    QTest::keyClick(&w.text(), Qt::Key_Backspace);
    QTest::keyClick(&w.text(), Qt::Key_Return);
    expectReplayShowsTheText("backspace and return");
    QGuiApplication::clipboard()->setText(QStringLiteral("貼り付け,x"));
    w.text().setSelection(0, 0, 0, 2);
    w.window->mnu_edit_sub_Click(2); // Paste over a selection
    expectReplayShowsTheText("paste");
    w.text().setSelection(2, 0, 2, 3);
    w.window->mnu_edit_sub_Click(1); // Cut
    expectReplayShowsTheText("cut");
    w.text().undo();
    expectReplayShowsTheText("undo");
    w.window->mnu_quirna_sub_Click(0); // Reverse
    expectReplayShowsTheText("reverse");
    type(QStringLiteral("after"));
    w.text().undo();
    w.text().undo(); // back across the Reverse
    expectReplayShowsTheText("undo across the reverse");
    w.text().redo();
    w.text().redo();
    expectReplayShowsTheText("redo");
    answers.then([](QWidget& widget) {
        auto* dialog = qobject_cast<QInputDialog*>(&widget);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("("));
        dialog->accept();
    });
    w.window->mnu_quirna_sub_Click(1); // Tail cut
    expectReplayShowsTheText("tail cut");
    w.window->mnu_quirna_sub_Click(2); // Line insert
    expectReplayShowsTheText("line insert");
    EXPECT_EQ(answers.unexpected, 0);
    const QByteArray bytes = ReadBytes(journalPath());
    std::map<JournalKind, int> kinds;
    for (const JournalRecord& record : ReadJournal(bytes).records)
        ++kinds[record.kind];
    EXPECT_EQ(kinds[JournalKind::Rewrite], 3);
    EXPECT_EQ(kinds[JournalKind::Show], 2);
    EXPECT_GT(kinds[JournalKind::Insert], 10);
    EXPECT_GT(kinds[JournalKind::Delete], 2);
    EXPECT_TRUE(w.text().textUtf8().contains("--------------------"));
}

// Another encoding chosen in the menu is unsaved work of its own, and the journal gives it back.
TEST_F(WindowJournal, ChosenEncodingIsJournaled) {
    const QString log = w.dir.filePath(QStringLiteral("log.txt"));
    WriteBytes(log, QByteArray("b(1)\r\na(2)\r\n"));
    w.window->openFile(log);
    qint16 utf8 = 0;
    while (EncodingOfIndex(utf8) != TextEncoding::Utf8)
        ++utf8;
    w.window->mnu_encoding_sub_Click(utf8);
    ASSERT_FALSE(journalPath().isEmpty());
    FakeUiServices ui;
    ui.programFolder = scratch.path();
    RecordFiles files;
    const QByteArray bytes = ReadBytes(journalPath());
    const RecoveredDocument recovered = ReplayJournal(ui, files, ReadJournal(bytes));
    EXPECT_EQ(recovered.encoding, TextEncoding::Utf8);
    recovered.text->Commit();
    EXPECT_EQ(ui.TextUtf8(), w.text().textUtf8());
}

// Replace all and the line filters take their search from the Find window's options, which the
// journal must keep beside the text the prompt gave.
TEST_F(WindowJournal, SearchRewritesReplayWithTheirSearch) {
    for (const char* line : {"warn 1", "ok ERROR", "error 2"}) {
        type(QString::fromUtf8(line));
        QTest::keyClick(&w.text(), Qt::Key_Return);
    }
    SearchWindows& search = *w.window->searchWindows();
    search.showReplace();
    FindDialog* replace = search.replaceDialog();
    ASSERT_NE(replace, nullptr);
    replace->searchField()->setText(QStringLiteral("(\\d)"));
    replace->replacementField()->setText(QStringLiteral("<$1>"));
    for (QCheckBox* box : replace->findChildren<QCheckBox*>())
        box->setChecked(box->text() == QStringLiteral("正規表現"));
    for (QPushButton* button : replace->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("すべて置換"))
            button->click();
    replace->hide();
    ASSERT_TRUE(w.text().textUtf8().contains("<1>"));
    expectReplayShowsTheText("replace all");
    search.state().options.regularExpression = false; // as the window leaves it for the prompt
    answers.then([](QWidget& widget) {
        auto* dialog = qobject_cast<QInputDialog*>(&widget);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("error")); // case folded: ERROR too
        dialog->accept();
    });
    w.window->mnu_quirna_sub_Click(5); // delete the lines that match
    EXPECT_EQ(w.text().textUtf8(), QByteArray("warn <1>\r\n"));
    expectReplayShowsTheText("drop lines");
    w.text().undo();
    answers.then([](QWidget& widget) {
        auto* dialog = qobject_cast<QInputDialog*>(&widget);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("ok"));
        dialog->accept();
    });
    w.window->mnu_quirna_sub_Click(4); // keep the lines that match
    EXPECT_EQ(w.text().textUtf8(), QByteArray("ok ERROR\r\n"));
    expectReplayShowsTheText("keep lines");
    EXPECT_EQ(answers.unexpected, 0);
}

// Lines a log gains while it is shown are the file's: the journal of what is typed after them
// starts from the grown file.
TEST_F(WindowJournal, WorkAfterAGrowthReplaysOnTheGrownFile) {
    const QString log = w.dir.filePath(QStringLiteral("grows.txt"));
    WriteBytes(log, QByteArray("first\r\npart"));
    w.window->openFile(log);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("ial\r\nsecond\r\n");
    file.close();
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(w.window.get(), &activation);
    ASSERT_EQ(w.text().textUtf8(), QByteArray("first\r\npartial\r\nsecond"));
    EXPECT_TRUE(journalPath().isEmpty());
    w.text().setCursorPosition(2, 6);
    type(QStringLiteral(" typed"));
    expectReplayShowsTheText("typed after the growth");
}

// A log that grew after a crash: the next start's window shows the work rebuilt on the log as it
// was, leaves the new lines in the file while the work is unsaved, and Save takes them in first.
TEST_F(WindowJournal, WorkOnALogThatGrewAfterACrashComesBackAndSaveTakesTheGrowthIn) {
    const QString log = w.dir.filePath(QStringLiteral("grows.txt"));
    WriteBytes(log, QByteArray("first\r\npart"));
    w.window->openFile(log);
    w.text().setCursorPosition(0, 5);
    type(QStringLiteral(" typed"));
    // The journal as a killed run leaves it, in the next start's program folder.
    const QString folder = RecoveryFolder(scratch.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString left = QDir(folder).filePath(QFileInfo(journalPath()).fileName());
    ASSERT_TRUE(QFile::copy(journalPath(), left));
    WriteBytes(LockPathOf(left),
               QStringLiteral("%1\n%2\n-1\n\n").arg(DeadProcessId()).arg(OwnLock().host).toUtf8());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("ial\r\nsecond\r\n");
    file.close();

    RealWindow next(scratch.path());
    next.showWithFocusInText();
    answers.thenPress(QMessageBox::Yes);
    ASSERT_TRUE(next.window->offerLeftWork());
    EXPECT_EQ(next.text().textUtf8(), QByteArray("first typed\r\npart"));
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(next.window.get(), &activation);
    EXPECT_EQ(next.text().textUtf8(), QByteArray("first typed\r\npart"));
    answers.thenPress(QMessageBox::Yes);
    next.window->mnu_file_sub_Click(2); // Save
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_TRUE(answers.boxes[1].text.contains(QStringLiteral("追記されています")));
    EXPECT_EQ(ReadBytes(log), QByteArray("first typed\r\npartial\r\nsecond\r\n"));
    EXPECT_EQ(next.text().textUtf8(), QByteArray("first typed\r\npartial\r\nsecond"));
    EXPECT_EQ(next.window->state().intDocChanged, kFalse);
    EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WindowJournal, SaveStartsAgainAndNewRemovesIt) {
    type(QStringLiteral("a,b  c"));
    const QString first = journalPath();
    ASSERT_TRUE(QFile::exists(first));
    answers.thenSaveAs(w.dir.filePath(QStringLiteral("saved.txt")));
    w.window->mnu_file_sub_Click(3); // Save As
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(journalPath().isEmpty());
    w.window->mnu_quirna_sub_Click(0);
    type(QStringLiteral("x"));
    expectReplayShowsTheText("after the save");
    w.text().undo();
    w.text().undo(); // back to the saved text, the document the Save began from
    expectReplayShowsTheText("undo to the saved document");
    const QString second = journalPath();
    answers.thenPress(QMessageBox::No);
    w.window->mnu_file_sub_Click(0); // New
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(journalPath().isEmpty());
    EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WindowJournal, ClosingWithNoRemovesIt) {
    type(QStringLiteral("dropped"));
    const QString path = journalPath();
    ASSERT_TRUE(QFile::exists(path));
    answers.thenPress(QMessageBox::No);
    w.window->close();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(LockPathOf(path)));
}

// A journal that cannot be written is said once, in a message box once the key has been handled,
// and typing goes on.
TEST(WindowJournalFailure, IsSaidOnceAndTypingGoesOn) {
    QTemporaryDir program;
    WriteBytes(program.filePath(QStringLiteral("recovery")), "not a folder");
    RealWindow w(program.path());
    w.showWithFocusInText();
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    QTest::keyClicks(&w.text(), QStringLiteral("abc"));
    QTest::qWait(200);
    QTest::keyClicks(&w.text(), QStringLiteral("de"));
    QTest::qWait(200);
    EXPECT_EQ(w.text().textUtf8(), QByteArrayView("abcde"));
    EXPECT_TRUE(w.window->unsavedWork().journalPath().isEmpty());
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(QStringLiteral("異常終了すると失われる")));
    EXPECT_EQ(answers.unexpected, 0);
}

} // namespace
} // namespace quirna::test

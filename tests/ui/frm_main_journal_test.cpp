// The journal of the real window: what the text area and the commands journal replays to the
// text shown, step by step; Save starts it again, New and closing with いいえ remove it.
#include "frm_main_fixture.h"

#include "core/journal_format.h"
#include "core/recovery_files.h"
#include "document/journal_replay.h"
#include "document/unsaved_work.h"
#include "support/fake_ui_services.h"
#include "support/test_files.h"

#include <QClipboard>
#include <QFile>
#include <QInputDialog>

#include <map>

namespace quirna::test {
namespace {

// The fixture shows the real window with focus in its text. scratch is the program folder for
// replays, and answers scripts the modal dialogs.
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
        // ReadJournal parses the records. ReplayJournal rebuilds the text as bytes, which
        // expectReplayShowsTheText compares with the area's UTF-8 text.
        return ReplayJournal(ui, files, ReadJournal(bytes));
    }

    void expectReplayShowsTheText(const char* step) {
        SCOPED_TRACE(step);
        // ASSERT ends the helper when no journal exists, as replay would have nothing to read.
        ASSERT_FALSE(journalPath().isEmpty());
        EXPECT_EQ(replayed(), w.text().textUtf8());
    }

    void type(const QString& keys) {
        QTest::keyClicks(&w.text(), keys);
        // Lets queued events run, so the typing has reached the document before the journal is
        // read.
        QApplication::processEvents();
    }

    RealWindow w;
    QTemporaryDir scratch;
    ModalAnswers answers;
};

TEST_F(WindowJournal, EveryEditReplaysToTheTextShown) {
    const QString log = w.dir.filePath(QStringLiteral("log.txt"));
    // Three CRLF lines, the third holding bytes outside ASCII, to be read in the file's detected
    // encoding.
    WriteBytes(log, QByteArray("b(1)\r\na(2)\r\n\x93\xfa\x96\x7b(3)\r\n"));
    w.window->openFile(log);
    // Opening a file leaves nothing unsaved, so no journal path is set yet.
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
    // The next modal is expected to be an input dialog; it gets "(" and is accepted. The Tail cut
    // below uses this answer.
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
    // Counts the records by kind across every step above.
    std::map<JournalKind, int> kinds;
    for (const JournalRecord& record : ReadJournal(bytes).records)
        ++kinds[record.kind];
    EXPECT_EQ(kinds[JournalKind::Rewrite], 3);
    EXPECT_EQ(kinds[JournalKind::Show], 2);
    EXPECT_GT(kinds[JournalKind::Insert], 10);
    EXPECT_GT(kinds[JournalKind::Delete], 2);
    // The Line insert put its dashed line into the text.
    EXPECT_TRUE(w.text().textUtf8().contains("--------------------"));
}

TEST_F(WindowJournal, SaveStartsAgainAndNewRemovesIt) {
    type(QStringLiteral("a,b  c"));
    const QString first = journalPath();
    // The first typing already wrote a journal file to disk.
    ASSERT_TRUE(QFile::exists(first));
    answers.thenSaveAs(w.dir.filePath(QStringLiteral("saved.txt")));
    w.window->mnu_file_sub_Click(3); // Save As
    // Saving deletes the old journal, and none is open until the next edit.
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(journalPath().isEmpty());
    w.window->mnu_quirna_sub_Click(0);
    type(QStringLiteral("x"));
    expectReplayShowsTheText("after the save");
    w.text().undo();
    // The journal begun after the save replays from the saved text, so undoing to it must still
    // match.
    w.text().undo(); // back to the saved text, the document the Save began from
    expectReplayShowsTheText("undo to the saved document");
    const QString second = journalPath();
    // No to the save question drops the changes, and with them the second journal.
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
    // The lock file kept beside the journal goes as well.
    EXPECT_FALSE(QFile::exists(LockPathOf(path)));
}

} // namespace
} // namespace quirna::test

// SPDX-License-Identifier: GPL-3.0-or-later
// A log that another program writes while the window shows it: the window made active again
// takes in what it gained, 追従 brings new lines within a second and keeps the last one in view,
// and a file changed otherwise brings one question.

#include "ui/main_window/frm_main_fixture.h"

#include "support/qt_printers.h"
#include "support/test_files.h"

#include "core/files/document_decoder.h"
#include "document/mdl_function.h"

#include <QFile>
#include <QScrollBar>

namespace quirna::test {
namespace {

QByteArray manyLines(int from, int count) {
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += "12:00:" + QByteArray::number(i) + " サーバが追記した行\r\n";
    return bytes;
}

class FileChangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        log = files.filePath(QStringLiteral("server.log"));
        WriteBytes(log, manyLines(0, 100));
        real.showWithFocusInText();
        window().openFile(log);
        ASSERT_EQ(text(), wholeFile());
    }

    frm_Main& window() { return *real.window; }
    QString text() { return real.text().wholeText(); }
    QString wholeFile() const { return QString::fromUtf8(DecodeDocument(ReadBytes(log))); }
    // As when the user comes back to the window from another one.
    void reactivate() {
        // A question box that just closed gives the activation back a moment later.
        real.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(real.window.get()));
        QEvent event(QEvent::ActivationChange);
        QApplication::sendEvent(real.window.get(), &event);
    }
    void setFollow() {
        QAction* follow = MenuItem(window(), 0, 6);
        ASSERT_NE(follow, nullptr);
        follow->trigger();
    }
    long caret() { return real.text().SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS); }
    long length() { return real.text().SendScintilla(QsciScintillaBase::SCI_GETLENGTH); }

    QTemporaryDir files;
    QString log;
    RealWindow real;
};

TEST_F(FileChangeTest, ActivationLoadsTheGrowthAndLeavesTheCaret) {
    real.text().setCursorPosition(3, 2);
    const long before = caret();
    AppendBytes(log, manyLines(100, 3));
    reactivate();
    EXPECT_EQ(text(), wholeFile());
    EXPECT_EQ(caret(), before);
    EXPECT_EQ(window().state().intDocChanged, kFalse);
    // No undo step: nothing was typed.
    EXPECT_FALSE(real.text().canUndo());
}

// Typed text and its undo survive a growth that came in after a Save.
TEST_F(FileChangeTest, UndoAfterAGrowthTakesBackOnlyWhatWasTyped) {
    real.text().setCursorPosition(0, 0);
    QTest::keyClicks(&real.text(), QStringLiteral("x"));
    ModalAnswers answers;
    window().mnu_file_sub_Click(2); // Save
    ASSERT_EQ(window().state().intDocChanged, kFalse);
    AppendBytes(log, manyLines(100, 2));
    reactivate();
    EXPECT_EQ(text(), wholeFile());
    real.text().undo();
    EXPECT_EQ(text(), wholeFile().mid(1));
    EXPECT_TRUE(answers.dialogClasses.isEmpty());
}

TEST_F(FileChangeTest, FollowBringsNewLinesAndKeepsTheLastInView) {
    setFollow();
    EXPECT_TRUE(window().following());
    EXPECT_TRUE(MenuItem(window(), 0, 6)->isChecked());
    real.text().setCursorPosition(99, 0); // the last line
    for (int round = 0; round < 3; ++round) {
        AppendBytes(log, manyLines(100 + 50 * round, 50));
        QTRY_COMPARE_WITH_TIMEOUT(text(), wholeFile(), 5000);
        EXPECT_EQ(caret(), length());
        QScrollBar* bar = real.text().verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
    }

    // With the caret elsewhere the lines still come, and the caret stays.
    real.text().setCursorPosition(5, 0);
    const long before = caret();
    AppendBytes(log, "partial ");
    QTRY_COMPARE_WITH_TIMEOUT(text(), wholeFile(), 5000);
    AppendBytes(log, "line ends here\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(text(), wholeFile(), 5000);
    EXPECT_EQ(caret(), before);

    setFollow(); // off
    EXPECT_FALSE(window().following());
    EXPECT_FALSE(MenuItem(window(), 0, 6)->isChecked());
    const QString shown = text();
    AppendBytes(log, manyLines(500, 1));
    QTest::qWait(2 * frm_Main::kFollowIntervalMs + 200);
    EXPECT_EQ(text(), shown);
}

TEST_F(FileChangeTest, ARewrittenFileIsAskedAboutOnce) {
    ModalAnswers answers;
    answers.thenPress(QMessageBox::No);
    WriteBytes(log, "rotated\r\n");
    reactivate();
    reactivate();
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(log));
    EXPECT_EQ(answers.boxes[0].buttonCount, 2);
    EXPECT_EQ(answers.unexpected, 0);
    EXPECT_NE(text(), wholeFile());

    answers.thenPress(QMessageBox::Yes);
    AppendBytes(log, "more\r\n");
    reactivate();
    EXPECT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(text(), wholeFile());
    EXPECT_EQ(window().state().intDocChanged, kFalse);
}

// A CP932 log with a line typed at its end, to which a server then appends. Ctrl+S asks first;
// Escape keeps the file and the document changed, Enter takes the appended line in after the
// typed one and saves both. A file rewritten otherwise is asked about with いいえ as Enter's
// answer.
TEST(SaveOverAGrownLog, EnterAtCtrlSTakesInTheAppendedLinesAndSavesBoth) {
    QTemporaryDir files;
    const QString log = files.filePath(QStringLiteral("cp932.log"));
    const QByteArray appended = QByteArrayLiteral(
        "\x83\x54\x81\x5b\x83\x6f\x82\xaa\x92\xc7\x8b\x4c\x82\xb5\x82\xbd\x8d\x73\r\n");
    WriteBytes(log, QByteArrayLiteral("12:00 \x8a\x4a\x8e\x6e\r\n")); // 12:00 開始
    RealWindow real;
    real.showWithFocusInText();
    real.window->openFile(log);
    ASSERT_EQ(real.text().wholeText(), QStringLiteral("12:00 開始"));
    real.text().SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(&real.text(), Qt::Key_Return);
    QTest::keyClicks(&real.text(), QStringLiteral("typed"));
    AppendBytes(log, appended);
    const QByteArray onDisk = ReadBytes(log);

    ModalAnswers answers;
    int buttons = 0;
    const auto typeKey = [&](Qt::Key key) {
        answers.then([&buttons, key](QWidget& widget) {
            auto* box = qobject_cast<QMessageBox*>(&widget);
            ASSERT_NE(box, nullptr);
            buttons = int(box->buttons().size());
            QTest::keyClick(box, key);
        });
    };
    typeKey(Qt::Key_Escape);
    QTest::keyClick(&real.text(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(ReadBytes(log), onDisk);
    EXPECT_EQ(real.window->state().intDocChanged, kTrue);

    typeKey(Qt::Key_Return);
    real.showWithFocusInText(); // back from the question box
    QTest::keyClick(&real.text(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBytes(log), QByteArrayLiteral("12:00 \x8a\x4a\x8e\x6e\r\ntyped\r\n") + appended);
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("12:00 開始\r\ntyped\r\nサーバが追記した行"));
    EXPECT_EQ(real.window->state().intDocChanged, kFalse);

    real.text().SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "!");
    WriteBytes(log, "rewritten\r\n");
    typeKey(Qt::Key_Return);
    real.window->mnu_file_sub_Click(2); // Save
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(ReadBytes(log), QByteArray("rewritten\r\n"));
    EXPECT_EQ(real.window->state().intDocChanged, kTrue);
    EXPECT_EQ(answers.unexpected, 0);
}

} // namespace
} // namespace quirna::test

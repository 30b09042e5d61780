// SPDX-License-Identifier: GPL-3.0-or-later
// The 検索 menu on the real window: the Find and Replace windows, F3, Go to line, the line
// filters of the log-editing menu with undo, and the marks of the matches on screen.

#include "ui/main_window/frm_main_fixture.h"

#include "ui/search/find_dialog.h"
#include "ui/search/match_marker.h"
#include "ui/search/search_windows.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>

namespace quirna::test {
namespace {

// Each test drives a real main window, shown with the caret in its text area, through keys and the
// search dialogs' own widgets. The helpers below read the results back from the editor in
// Scintilla's byte positions.
class SearchWindowsTest : public ::testing::Test {
  protected:
    // Stops the test at once if the window cannot be shown with focus, since every key below goes
    // to whatever widget has it.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(real.showWithFocusInText()); }

    // Back to the text area once a window or dialog has closed.
    void refocus() {
        real.window->activateWindow();
        // Waiting for activation matters because keys sent right after a dialog closes would
        // otherwise not reach the text area.
        ASSERT_TRUE(QTest::qWaitForWindowActive(real.window.get()));
        real.text().setFocus();
    }
    void setText(const QString& text) {
        // The test text replaces the old one without becoming an undo step, so an undo in a test
        // never goes past it. The caret at the start makes searches begin at byte 0.
        real.text().setTextForgettingUndo(text);
        real.text().setCursorPosition(0, 0);
    }
    void press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(widget, key, modifiers);
        // Runs what the key queued, so the checks after a press see its whole effect.
        QApplication::processEvents();
    }
    // The window that Ctrl+F or Ctrl+H opened.
    FindDialog* pressForWindow(Qt::Key key) {
        press(&real.text(), key, Qt::ControlModifier);
        SearchWindows* windows = real.window->searchWindows();
        // Ctrl+H is looked up as the replace window and every other key as the find window. A null
        // is reported as a failure here and returned for the caller to stop on.
        FindDialog* dialog = key == Qt::Key_H ? windows->replaceDialog() : windows->findDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            // Keys for the field are sent only once the dialog really has focus.
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        return dialog;
    }
    static QPushButton* button(FindDialog& dialog, const QString& caption) {
        // Captions are compared whole, so 置換 does not find the すべて置換 button. The first exact match
        // wins, and a missing one fails the test and yields null.
        for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
            if (candidate->text() == caption)
                return candidate;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    long sendToText(unsigned int message, unsigned long w = 0, long l = 0) {
        return real.text().SendScintilla(message, w, l);
    }
    // The selection in bytes.
    std::pair<long, long> selection() {
        // Scintilla counts in UTF-8 bytes, so a three-byte letter moves these by 3.
        return {sendToText(QsciScintillaBase::SCI_GETSELECTIONSTART),
                sendToText(QsciScintillaBase::SCI_GETSELECTIONEND)};
    }
    void answerPrompt(ModalAnswers& answers, const QString& answer, QString* shown = nullptr) {
        // Queues a handler for the next modal dialog, which must be a QInputDialog. Its title and
        // prefilled text are recorded as "title|text" before being overwritten, then the answer is
        // set and accepted.
        answers.then([answer, shown](QWidget& widget) {
            auto* dialog = qobject_cast<QInputDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            if (shown)
                *shown = dialog->windowTitle() + QLatin1Char('|') + dialog->textValue();
            dialog->setTextValue(answer);
            dialog->accept();
        });
    }

    RealWindow real;
};

TEST_F(SearchWindowsTest, CtrlFOpensTheFindWindowPrefilledAndEnterFindsAndWraps) {
    // In bytes, "Error one\r\n" is 11 and "ok\r\n" is 4, so the full-width word starts at 15 and
    // its five letters end at 30.
    setText(QStringLiteral("Error one\r\nok\r\nＥＲＲＯＲ two\r\nerror three"));
    real.text().setSelection(0, 0, 0, 5); // "Error", one line
    FindDialog* find = pressForWindow(Qt::Key_F);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->windowTitle(), QStringLiteral("検索"));
    EXPECT_FALSE(find->isModal());
    EXPECT_TRUE(find->searchField()->hasFocus());
    EXPECT_EQ(find->searchField()->text(), QStringLiteral("Error"));
    EXPECT_EQ(find->caseBox()->text(), QStringLiteral("大文字と小文字を区別する"));
    EXPECT_EQ(find->regexBox()->text(), QStringLiteral("正規表現"));

    find->searchField()->setText(QStringLiteral("ｅｒｒｏｒ"));
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand for the dialog to
    // react as it would to typing.
    emit find->searchField()->textEdited(find->searchField()->text());
    // The search runs from the selected "Error" onward. Full-width ｅｒｒｏｒ matches ＥＲＲＯＲ without
    // regard to case, but matches neither ASCII word.
    press(find->searchField(), Qt::Key_Return);
    EXPECT_EQ(selection(), std::make_pair(15L, 30L)); // ＥＲＲＯＲ: five three-byte letters
    EXPECT_EQ(real.text().selectedText(), QStringLiteral("ＥＲＲＯＲ"));
    // That word is the only match, so the next search wraps to the top and lands on it again;
    // searching backwards wraps from the end the same way.
    press(find->searchField(), Qt::Key_Return);
    EXPECT_EQ(find->resultLine()->text(),
              QStringLiteral("末尾まで検索したので先頭から検索しました"));
    EXPECT_EQ(selection(), std::make_pair(15L, 30L));
    press(find->searchField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(find->resultLine()->text(),
              QStringLiteral("先頭まで検索したので末尾から検索しました"));
    EXPECT_EQ(selection(), std::make_pair(15L, 30L));

    // With case told apart only the ASCII "error" is left; すべて数える counts.
    find->caseBox()->setChecked(true);
    find->searchField()->setText(QStringLiteral("error"));
    emit find->searchField()->textEdited(find->searchField()->text());
    QPushButton* count = button(*find, QStringLiteral("すべて数える"));
    ASSERT_NE(count, nullptr);
    count->click();
    EXPECT_EQ(find->resultLine()->text(), QStringLiteral("1 件"));

    find->regexBox()->setChecked(true);
    // An unclosed group is not a valid pattern, so counting reports the error instead of a number.
    // No textEdited is sent here, and the count still sees the new pattern.
    find->searchField()->setText(QStringLiteral("(x"));
    count->click();
    EXPECT_TRUE(
        find->resultLine()->text().startsWith(QStringLiteral("正規表現が正しくありません")));

    // Escape hides the window.
    press(find->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
}

TEST_F(SearchWindowsTest, F3RepeatsTheLastSearchWithTheWindowClosed) {
    setText(QStringLiteral("a x\r\nb x\r\nc"));
    FindDialog* find = pressForWindow(Qt::Key_F);
    ASSERT_NE(find, nullptr);
    find->searchField()->setText(QStringLiteral("x"));
    emit find->searchField()->textEdited(find->searchField()->text());
    // Closing keeps the search text that was typed, which F3 then uses.
    find->close();
    ASSERT_NO_FATAL_FAILURE(refocus());
    // "a x" puts the first x at byte 2, and after "\r\n" the second x is at 7. F3 goes forward
    // from the caret, and Shift+F3 goes back from the selection.
    press(&real.text(), Qt::Key_F3);
    EXPECT_EQ(selection(), std::make_pair(2L, 3L));
    press(&real.text(), Qt::Key_F3);
    EXPECT_EQ(selection(), std::make_pair(7L, 8L));
    press(&real.text(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::make_pair(2L, 3L));

    // Nothing found, with the window closed: a message box says so.
    real.window->searchWindows()->state().text = QStringLiteral("zzz");
    // The shared search state was set directly, so F3 searches for a text never typed in the
    // window. ModalAnswers presses OK on the box and records its text, and the selection stays on
    // the last match.
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    press(&real.text(), Qt::Key_F3);
    ASSERT_EQ(answers.boxes.size(), 1U);
    EXPECT_EQ(answers.boxes[0].text, QStringLiteral("見つかりません"));
    EXPECT_EQ(selection(), std::make_pair(2L, 3L));
}

TEST_F(SearchWindowsTest, ReplaceAllIsOneUndoStepAndMarksTheDocumentChanged) {
    // Each replacement contains the search text, so a count of 3 also shows that inserted text is
    // not searched again.
    const QString original = QStringLiteral("サーバ 1\r\nok\r\nサーバ 2 サーバ\r\n");
    setText(original);
    FindDialog* replace = pressForWindow(Qt::Key_H);
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->windowTitle(), QStringLiteral("置換"));
    replace->searchField()->setText(QStringLiteral("サーバ"));
    replace->replacementField()->setText(QStringLiteral("サーバー"));
    QPushButton* all = button(*replace, QStringLiteral("すべて置換"));
    ASSERT_NE(all, nullptr);
    all->click();
    const QString replaced = QStringLiteral("サーバー 1\r\nok\r\nサーバー 2 サーバー\r\n");
    EXPECT_EQ(real.text().wholeText(), replaced);
    EXPECT_EQ(replace->resultLine()->text(), QStringLiteral("3 件置換しました"));
    EXPECT_EQ(real.window->state().intDocChanged, kTrue);
    // One undo takes back all three replacements, and one redo brings them back.
    real.text().undo();
    EXPECT_EQ(real.text().wholeText(), original);
    real.text().redo();
    EXPECT_EQ(real.text().wholeText(), replaced);
}

TEST_F(SearchWindowsTest, ReplaceReplacesTheSelectedMatchAndSelectsTheNext) {
    setText(QStringLiteral("id=1 id=22"));
    FindDialog* replace = pressForWindow(Qt::Key_H);
    ASSERT_NE(replace, nullptr);
    // $1 in the replacement stands for the first group, so "id=1" becomes "<1>".
    replace->regexBox()->setChecked(true);
    replace->searchField()->setText(QStringLiteral("id=(\\d+)"));
    replace->replacementField()->setText(QStringLiteral("<$1>"));
    QPushButton* one = button(*replace, QStringLiteral("置換"));
    ASSERT_NE(one, nullptr);
    one->click(); // selects the first match
    EXPECT_EQ(real.text().selectedText(), QStringLiteral("id=1"));
    // With a match selected, the same button replaces it and selects the following match.
    one->click();
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("<1> id=22"));
    EXPECT_EQ(real.text().selectedText(), QStringLiteral("id=22"));
}

TEST_F(SearchWindowsTest, GoToLineMovesTheCaretOrSaysWhatIsWrong) {
    // 500 lines that each end in CRLF leave an empty 501st line, which is why the bound in the
    // message is 501.
    QString text;
    for (int line = 1; line <= 500; ++line)
        text += QStringLiteral("line %1\r\n").arg(line);
    setText(text);
    ModalAnswers answers;
    QString shown;
    answerPrompt(answers, QStringLiteral("400"), &shown);
    press(&real.text(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(shown, QStringLiteral("行へ移動|1"));
    int line = 0, index = 0;
    real.text().getCursorPosition(&line, &index);
    EXPECT_EQ(line, 399);
    EXPECT_EQ(index, 0);
    // The line must be on screen: at or below the first visible line, and before the first line
    // past the screen.
    EXPECT_LE(real.text().firstVisibleLine(), 399);
    EXPECT_GT(real.text().firstVisibleLine() +
                  real.text().SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN),
              399);

    // The prompt took the focus, so it is given back before the next Ctrl+G.
    ASSERT_NO_FATAL_FAILURE(refocus());
    answerPrompt(answers, QStringLiteral("502"));
    answers.thenPress(QMessageBox::Ok);
    // 502 is past the last line, so a message box answers and the caret stays where it was.
    press(&real.text(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(answers.boxes.size(), 1U);
    EXPECT_EQ(answers.boxes[0].text,
              QStringLiteral("行番号は 1 から 501 までの数で指定してください。"));
    real.text().getCursorPosition(&line, &index);
    EXPECT_EQ(line, 399);
}

TEST_F(SearchWindowsTest, KeepAndDropLinesAreUndoneOneStepEach) {
    const QString original = QStringLiteral("WARN a\r\nINFO b\r\nWARN c");
    setText(original);
    ModalAnswers answers;
    QString shown;
    answerPrompt(answers, QStringLiteral("warn"), &shown);
    // Entry 4 of the log-editing menu prompts to keep matching lines, and entry 5 prompts to
    // delete them, as the recorded titles show.
    real.window->mnu_quirna_sub_Click(4);
    EXPECT_EQ(shown, QStringLiteral("一致する行を残す|"));
    // "warn" matches "WARN" regardless of case, so the INFO line goes, and the last kept line
    // gains a CRLF.
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("WARN a\r\nWARN c\r\n"));
    EXPECT_EQ(real.window->state().intDocChanged, kTrue);
    answerPrompt(answers, QStringLiteral("c"), &shown);
    real.window->mnu_quirna_sub_Click(5);
    // The second prompt is prefilled with the previous answer. Deleting the lines that contain "c"
    // leaves only "WARN a".
    EXPECT_EQ(shown, QStringLiteral("一致する行を削除|warn"));
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("WARN a\r\n"));
    // Each filter is one undo step: the first undo brings back the deleted line, and the second
    // undoes the keep.
    real.text().undo();
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("WARN a\r\nWARN c\r\n"));
    real.text().undo();
    EXPECT_EQ(real.text().wholeText(), original);
}

TEST_F(SearchWindowsTest, MatchesOnScreenAreMarkedWhileTheWindowIsOpen) {
    QString text;
    for (int line = 0; line < 5000; ++line)
        text += QStringLiteral("行 %1 タイムアウト\r\n").arg(line);
    setText(text);
    // Reads the match indicator's value at a byte position, which is nonzero where a match is
    // marked.
    const auto marked = [this](long position) {
        return sendToText(QsciScintillaBase::SCI_INDICATORVALUEAT, MatchMarker::kIndicator,
                          position) != 0;
    };
    const long firstMatch = long(QStringLiteral("行 0 ").toUtf8().size());
    FindDialog* find = pressForWindow(Qt::Key_F);
    ASSERT_NE(find, nullptr);
    find->searchField()->setText(QStringLiteral("タイムアウト"));
    emit find->searchField()->textEdited(find->searchField()->text());
    // Marks appear as soon as the text is edited, before any search key, and begin at the match's
    // first byte.
    EXPECT_TRUE(marked(firstMatch));
    EXPECT_FALSE(marked(firstMatch - 1));
    // Far below the screen nothing is marked until it is scrolled into view.
    const long farLine = 4000;
    const long farMatch = sendToText(QsciScintillaBase::SCI_POSITIONFROMLINE, farLine) +
                          long(QStringLiteral("行 4000 ").toUtf8().size());
    EXPECT_FALSE(marked(farMatch));
    // Scrolling brings the line on screen, and the processed events let the marks follow the view.
    real.text().setFirstVisibleLine(int(farLine));
    QApplication::processEvents();
    EXPECT_TRUE(marked(farMatch));
    // Closing the window takes the marks away.
    find->close();
    QApplication::processEvents();
    EXPECT_FALSE(marked(farMatch));
}

} // namespace
} // namespace quirna::test

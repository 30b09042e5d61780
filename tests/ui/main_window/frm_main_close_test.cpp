// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window asks about unsaved changes as Exit does and then writes QUIRNA.INI;
// Exit ends the program without writing it.

#include "ui/main_window/frm_main_fixture.h"

#include "support/test_files.h"

#include <QFile>

namespace quirna::test {
namespace {

using Answer = PromptAnswer;

// changed types "abc" before closing; answer scripts the unsaved-changes prompt; closes is what
// close() must return.
struct CloseCase {
    const char* name;
    bool changed;
    Answer answer;
    bool closes;
};

class CloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseTest, AsksWhenChangedAndWritesTheSettingsOnlyWhenClosing) {
    const CloseCase& c = GetParam();
    RealWindow real;
    real.showWithFocusInText();
    if (c.changed)
        QTest::keyClicks(&real.text(), QStringLiteral("abc"));
    const QString savedAs = real.dir.filePath(QStringLiteral("saved.txt"));
    ModalAnswers answers;
    // For None nothing is queued, so a prompt that still came would be rejected and counted in
    // answers.unexpected.
    AnswerUnsavedPrompt(answers, c.answer, savedAs);

    const bool closed = real.window->close();

    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(real.window->isVisible(), !c.closes);
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected, 0) << answers.dialogClasses.join(QLatin1Char(',')).toStdString();
    // The unsaved-changes prompt is the only box expected, and only for a changed document.
    EXPECT_EQ(answers.boxes.size(), c.changed ? 1u : 0u);
    // QUIRNA.INI is written exactly when the window closes; a cancelled close leaves no file.
    EXPECT_EQ(QFile::exists(real.settingsPath()), c.closes);
    if (c.closes) {
        // A file dialog that opened while no save folder was set made it the program folder.
        const QString saveDir = c.answer == Answer::YesThenSaveAs ? real.dir.path() : QString();
        // The file holds the save folder and CRLF, so with no file dialog it is just "\r\n".
        EXPECT_EQ(ReadBytes(real.settingsPath()), saveDir.toUtf8() + "\r\n");
    }
    if (c.answer == Answer::YesThenSaveAs) {
        // The typed "abc" is saved with a line end added: "abc\r\n".
        EXPECT_EQ(ReadBytes(savedAs), QByteArray("abc\r\n"));
    }
    if (!c.closes) {
        EXPECT_EQ(real.text().wholeText(), QStringLiteral("abc"));
    }
    // Closing the window never goes through the exit action, which only Exit uses.
    EXPECT_EQ(real.exits, 0);
}

const CloseCase kCases[] = {
    {"unchanged_asks_nothing", false, Answer::None, true},
    {"changed_cancel_stays_open", true, Answer::Cancel, false},
    {"changed_no_closes", true, Answer::No, true},
    {"changed_yes_save_as_cancelled_stays_open", true, Answer::YesThenCancelSaveAs, false},
    {"changed_yes_saved_closes", true, Answer::YesThenSaveAs, true},
};

INSTANTIATE_TEST_SUITE_P(Close, CloseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Exit, EndsTheProgramWithoutWritingTheSettings) {
    RealWindow real;
    real.showWithFocusInText();
    // Ctrl+Q is Exit: the exit action is counted once and no settings file is written.
    QTest::keyClick(&real.text(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(real.exits, 1);
    EXPECT_FALSE(QFile::exists(real.settingsPath()));
}

TEST(Exit, WithChangesAsksFirstAndCancelKeepsTheProgram) {
    RealWindow real;
    real.showWithFocusInText();
    QTest::keyClicks(&real.text(), QStringLiteral("abc"));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Cancel);
    // Item 5 of menu 0 is Exit; Cancel on its prompt stops it before the exit action runs.
    MenuItem(*real.window, 0, 5)->trigger();
    EXPECT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(real.exits, 0);
    EXPECT_FALSE(QFile::exists(real.settingsPath()));
}

TEST(Close, SettingsFileThatCannotBeWrittenStillCloses) {
    QTemporaryDir parent;
    // The program folder "gone" does not exist, so QUIRNA.INI cannot be written there.
    RealWindow real(parent.filePath(QStringLiteral("gone")));
    real.showWithFocusInText();
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    // The write failure shows one box, answered with Ok, and close() still returns true.
    EXPECT_TRUE(real.window->close());
    EXPECT_EQ(answers.boxes.size(), 1u);
}

} // namespace
} // namespace quirna::test

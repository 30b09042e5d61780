// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows in boxes on the real widgets: the About box, a transformation that
// cannot use its work file, and the folder chooser.

#include "ui/main_window/frm_main_fixture.h"

#include "ui/dialogs/dir_sel_dialog.h"

#include <QToolBar>

namespace quirna::test {
namespace {

TEST(AboutBox, ShowsThreeLinesWithAnInformationIconAndOneButton) {
    RealWindow real;
    real.showWithFocusInText();
    real.text().setText(QStringLiteral("keep"));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);

    MenuItem(*real.window, 5, 0)->trigger(); // その他, after 検索 and 表示

    ASSERT_EQ(answers.boxes.size(), 1u);
    const SeenBox& box = answers.boxes[0];
    EXPECT_EQ(box.title, QStringLiteral("アバウト"));
    QString shown = box.text;
    shown.remove(QLatin1Char('\r'));
    EXPECT_EQ(shown, QStringLiteral("QUIRNA\nVer 0.5\nBY.ぬるべ"));
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("keep"));
}

// Each transformation, run from its menu item, on a program folder that does not exist.
class FailingTransformation : public ::testing::TestWithParam<int> {};

TEST_P(FailingTransformation, IsShownInABoxAndLeavesTheText) {
    QTemporaryDir parent;
    const QString missingFolder = parent.filePath(QStringLiteral("gone"));
    RealWindow real(missingFolder);
    real.showWithFocusInText();
    const QString text = QStringLiteral("b\r\na(1)\r\n");
    real.text().setText(text);
    ModalAnswers answers;
    if (GetParam() == 1) // Tail cut asks for its search text first
        answers.then([](QWidget& prompt) { qobject_cast<QDialog*>(&prompt)->accept(); });
    answers.thenPress(QMessageBox::Ok);

    MenuItem(*real.window, 1, qint16(GetParam()))->trigger();

    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected, 0);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(QStringLiteral("work.dat")))
        << answers.boxes[0].text.toStdString();
    EXPECT_EQ(answers.boxes[0].icon, QMessageBox::NoIcon); // style 0
    EXPECT_EQ(answers.boxes[0].buttonCount, 1);
    EXPECT_EQ(real.text().wholeText(), text);
    EXPECT_TRUE(real.window->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the wait cursor is gone again
}

INSTANTIATE_TEST_SUITE_P(ReverseTailcutLineins, FailingTransformation, ::testing::Values(0, 1, 2));

TEST(FolderChooser, OpensModallyAnewEachTimeAndCancelKeepsTheSaveFolder) {
    RealWindow real;
    real.showWithFocusInText();
    std::vector<QDialog*> shown;
    ModalAnswers answers;
    for (int i = 0; i < 2; ++i)
        answers.then([&shown](QWidget& widget) {
            auto* chooser = qobject_cast<frmDirSel*>(&widget);
            ASSERT_NE(chooser, nullptr) << widget.metaObject()->className();
            shown.push_back(chooser);
            chooser->reject();
        });
    const QString saveDirBefore = real.window->state().strSaveDir;

    MenuItem(*real.window, 5, 1)->trigger();
    MenuItem(*real.window, 5, 1)->trigger();

    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(real.window->state().strSaveDir, saveDirBefore);
    // Closed choosers are gone: no frmDirSel is left among the window's children.
    EXPECT_TRUE(real.window->findChildren<frmDirSel*>().isEmpty());
}

} // namespace
} // namespace quirna::test

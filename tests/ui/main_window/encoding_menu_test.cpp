// SPDX-License-Identifier: GPL-3.0-or-later
// The encoding submenu of the File menu on the real window: its radio items follow the
// document's encoding, choosing one changes the document, and a reopen reads the file again.

#include "ui/main_window/frm_main_fixture.h"

#include "support/test_files.h"

#include "document/mdl_function.h"

namespace quirna::test {
namespace {

QMenu* EncodingMenu(frm_Main& window) {
    for (QAction* action : MenuAt(window, 0)->actions()) {
        if (action->menu() && action->text() == QStringLiteral("文字コード(&E)"))
            return action->menu();
    }
    return nullptr;
}

QList<QAction*> Choices(QMenu& menu) {
    QList<QAction*> choices;
    for (QAction* action : menu.actions()) {
        if (action->isCheckable())
            choices << action;
    }
    return choices;
}

QString CheckedCaption(QMenu& menu) {
    emit menu.aboutToShow();
    for (QAction* action : Choices(menu)) {
        if (action->isChecked())
            return action->text();
    }
    return QString();
}

TEST(EncodingMenu, ShowsChoosesAndReopens) {
    QTemporaryDir files;
    const QString log = files.filePath(QStringLiteral("euc.txt"));
    WriteBytes(log, encodeText(QStringLiteral("完了\r\n"), TextEncoding::EucJp).bytes);
    RealWindow real;
    real.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(real.window.get()));
    frm_Main& window = *real.window;

    QMenu* menu = EncodingMenu(window);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(Choices(*menu).size(), qsizetype(std::size(kAllEncodings)));
    EXPECT_EQ(CheckedCaption(*menu), QStringLiteral("Shift_JIS")) << "a new document";
    // The items the dispatch knows by index stay where they were.
    EXPECT_EQ(MenuItem(window, 0, 5)->text(), QStringLiteral("終了(&Q)"));

    window.openFile(log);
    EXPECT_EQ(CheckedCaption(*menu), QStringLiteral("EUC-JP"));
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("完了"));

    Choices(*menu)[5]->trigger(); // UTF-16LE
    EXPECT_EQ(window.state().encoding, TextEncoding::Utf16Le);
    EXPECT_EQ(window.state().intDocChanged, kTrue);
    EXPECT_EQ(CheckedCaption(*menu), QStringLiteral("UTF-16LE"));

    // Reading the file again in EUC-JP asks about the change of encoding first.
    ModalAnswers answers;
    answers.thenPress(QMessageBox::No);
    QMenu* reopen = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu())
            reopen = action->menu();
    }
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(reopen->title(), QStringLiteral("開き直す(&R)"));
    reopen->actions()[1]->trigger(); // EUC-JP
    EXPECT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(window.state().encoding, TextEncoding::EucJp);
    EXPECT_EQ(window.state().intDocChanged, kFalse);
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("完了"));
}

} // namespace
} // namespace quirna::test

// SPDX-License-Identifier: GPL-3.0-or-later
// 最近使ったファイル on the real window: what Open, Save As, the command line and a drop put
// on it, newest first and ten at most; choosing an entry opens it as Open does, the
// unsaved-changes question first; a file gone since leaves the list; 一覧を消去 empties it.

#include "ui/main_window/frm_main_fixture.h"

#include "document/settings/view_settings.h"
#include "support/test_files.h"
#include "ui/main_window/recent_files_menu.h"
#include "ui/main_window/view_settings_keeper.h"

#include <QFontMetrics>

namespace quirna::test {
namespace {

// files is declared before real, so the window is destroyed before the directory holding its logs.
class RecentFilesMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        real.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(real.window.get()));
    }

    frm_Main& window() { return *real.window; }
    QString makeLog(const QString& name, const QByteArray& text) {
        const QString path = files.filePath(name);
        WriteBytes(path, text);
        return path;
    }
    QMenu& menu() { return *window().recentFilesMenu(); }
    // The captions of the submenu's items, the line as "-".
    QStringList captions() {
        QStringList shown;
        for (QAction* action : menu().actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return shown;
    }
    QAction* entry(int position) {
        const QList<QAction*> actions = menu().actions();
        // A position past the end gives null instead of an out-of-range access.
        return position < actions.size() ? actions[position] : nullptr;
    }

    QTemporaryDir files;
    RealWindow real;
};

TEST_F(RecentFilesMenuTest, OpenedAndSavedFilesNewestFirstTenAtMost) {
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("-"), QStringLiteral("一覧を消去(&C)")}));
    // With the list empty, the clear command at position 1 is disabled.
    EXPECT_FALSE(entry(1)->isEnabled());
    QStringList logs;
    for (int i = 0; i < 11; ++i) {
        logs << makeLog(QStringLiteral("log%1.txt").arg(i), "line\r\n");
        window().openFile(logs.back());
    }
    const QString dropped = makeLog(QStringLiteral("dropped & kept.txt"), "dropped\r\n");
    window().openDroppedFiles({dropped});
    // Opening a dropped file does not finish at once, so the test waits until the window's path is
    // the dropped one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().state().strFilePath == dropped; }));
    window().openFile(logs[5]); // again: to the top, once

    const QFontMetrics metrics(menu().font());
    QStringList expected{RecentFileCaption(0, logs[5], metrics),
                         RecentFileCaption(1, dropped, metrics)};
    // Counting down from log10 and skipping log5 adds log10 to log6 and then log4 to log2, eight
    // names, which gives ten; log1 and log0 fall off.
    for (int i = 10; expected.size() < 10; --i)
        if (i != 5)
            expected << RecentFileCaption(int(expected.size()), logs[i], metrics);
    expected << QStringLiteral("-") << QStringLiteral("一覧を消去(&C)");
    EXPECT_EQ(captions(), expected);
    // The first entry's mnemonic is &1 and the tenth's is &0.
    EXPECT_TRUE(captions()[0].startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(captions()[9].startsWith(QStringLiteral("&0 ")));
    // The file name's & is doubled so the menu shows it as text and not as a mnemonic.
    EXPECT_TRUE(captions()[1].endsWith(QStringLiteral("dropped && kept.txt")));
    EXPECT_EQ(entry(1)->toolTip(), dropped);

    // Save As puts the new name on top.
    const QString savedAs = files.filePath(QStringLiteral("saved.txt"));
    {
        ModalAnswers answers;
        answers.thenSaveAs(savedAs);
        // Command 3 is Save As, and the scripted dialog answers it with savedAs.
        window().mnu_file_sub_Click(3);
        EXPECT_TRUE(answers.done());
    }
    EXPECT_EQ(window().viewSettings().recentFiles().front(), savedAs);
    // The new name on top pushes the oldest out, so there are still ten.
    EXPECT_EQ(window().viewSettings().recentFiles().size(), 10);

    entry(11)->trigger(); // 一覧を消去
    EXPECT_TRUE(window().viewSettings().recentFiles().isEmpty());
    EXPECT_EQ(captions().size(), 2);
}

TEST_F(RecentFilesMenuTest, ChoosingAnEntryAsksAboutUnsavedChangesThenOpensIt) {
    const QString first = makeLog(QStringLiteral("first.txt"), "first\r\n");
    const QString second = makeLog(QStringLiteral("second.txt"), "second\r\n");
    window().openFile(first);
    window().openFile(second);
    // The edit makes the document changed, so choosing an entry must ask first.
    real.text().setText(QStringLiteral("edited"));
    {
        ModalAnswers answers;
        answers.thenPress(QMessageBox::Cancel);
        entry(1)->trigger();
        EXPECT_TRUE(answers.done());
    }
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("edited"));
    {
        ModalAnswers answers;
        answers.thenPress(QMessageBox::No);
        entry(1)->trigger();
        EXPECT_TRUE(answers.done());
        // No discards the edit, and no other box may appear before the file opens.
        EXPECT_EQ(answers.unexpected, 0);
    }
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("first"));
    EXPECT_EQ(window().windowTitle(), kPathCaptionPrefix + first);
    // Choosing first moves it back to the top, above second.
    EXPECT_EQ(window().viewSettings().recentFiles(), (QStringList{first, second}));
}

TEST_F(RecentFilesMenuTest, AFileGoneSinceGetsOpensMessageAndLeavesTheList) {
    const QString gone = makeLog(QStringLiteral("gone.txt"), "gone\r\n");
    const QString kept = makeLog(QStringLiteral("kept.txt"), "kept\r\n");
    window().openFile(gone);
    window().openFile(kept);
    // The file is removed only after it was opened, so it is still in the list.
    ASSERT_TRUE(QFile::remove(gone));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    entry(1)->trigger();
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(gone)) << answers.boxes[0].text.toStdString();
    EXPECT_EQ(window().viewSettings().recentFiles(), QStringList{kept});
    // One entry is left, plus the line and the clear command.
    EXPECT_EQ(captions().size(), 3);
}

TEST_F(RecentFilesMenuTest, KeptForTheNextRunWithALongPathShortenedInItsMiddle) {
    const QString deep =
        files.filePath(QStringLiteral("とても/長い/フォルダの/名前が/続く/ログの/保管場所/"
                                      "二〇二六年/十二月/"));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString log =
        makeLog(deep.mid(files.path().size() + 1) + QStringLiteral("最後の.log"), "x\r\n");
    window().openFile(log);
    // Destroying the window writes the view settings file that the next window reads.
    real.window.reset();
    EXPECT_EQ(ReadViewSettings(real.dir.filePath(kViewSettingsFileName)).recentFiles,
              QStringList{log});

    // A second window over the same directory stands for the next run.
    RealWindow again(real.dir.path());
    QMenu& menu = *again.window->recentFilesMenu();
    const QString caption = menu.actions().value(0)->text();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("&1 /"))) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(QStringLiteral("最後の.log"))) << caption.toStdString();
    // U+2026 is the ellipsis that takes the place of the middle of the path, so the caption is
    // shorter than the path yet keeps its leading / and its file name.
    EXPECT_TRUE(caption.contains(QChar(0x2026))) << caption.toStdString();
    EXPECT_LT(caption.size(), log.size());
}

} // namespace
} // namespace quirna::test

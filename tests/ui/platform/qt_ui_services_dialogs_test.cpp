// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt UiServices' message boxes, prompt and file dialogs, driven as a user would.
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

// --- message boxes and the prompt ---

TEST_F(QtUiServicesTest, ShowMessageOffersTheStylesButtonsAndGivesTheAnswer) {
    enum class Press { Button, Escape };
    struct Case {
        int style;
        QMessageBox::StandardButton button; // the button pressed, or none for Escape
        int answer;
        QMessageBox::Icon icon;
        QStringList texts; // the buttons shown
    };
    const QStringList ok{QStringLiteral("OK")};
    const QStringList yesNoCancel{QStringLiteral("はい"), QStringLiteral("いいえ"),
                                  QStringLiteral("キャンセル")};
    const QStringList yesNo{QStringLiteral("はい"), QStringLiteral("いいえ")};
    const Case cases[] = {
        {msg::kOkOnly, QMessageBox::Ok, msg::kOk, QMessageBox::NoIcon, ok},
        {msg::kOkOnly, QMessageBox::NoButton, msg::kOk, QMessageBox::NoIcon, ok},
        {msg::kInformation, QMessageBox::Ok, msg::kOk, QMessageBox::Information, ok},
        {msg::kYesNoCancelQuestion, QMessageBox::Yes, msg::kYes, QMessageBox::Question,
         yesNoCancel},
        {msg::kYesNoCancelQuestion, QMessageBox::No, msg::kNo, QMessageBox::Question, yesNoCancel},
        {msg::kYesNoCancelQuestion, QMessageBox::Cancel, msg::kCancel, QMessageBox::Question,
         yesNoCancel},
        {msg::kYesNoCancelQuestion, QMessageBox::NoButton, msg::kCancel, QMessageBox::Question,
         yesNoCancel},
        {msg::kYesNoQuestion, QMessageBox::Yes, msg::kYes, QMessageBox::Question, yesNo},
        {msg::kYesNoQuestion, QMessageBox::NoButton, msg::kNo, QMessageBox::Question, yesNo},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels each failure with its case's style and button, because all nine
        // cases share the same checks.
        SCOPED_TRACE(testing::Message() << "style " << c.style << " button " << c.button);
        QMessageBox::Icon icon{};
        QStringList texts;
        QWidget* parent = nullptr;
        // The step runs once the message box is the active modal widget. It records the icon,
        // parent and button texts before answering, and ShowMessage blocks until the step closes
        // the box.
        script_.then<QMessageBox>([&](QMessageBox& box) {
            icon = box.icon();
            parent = box.parentWidget();
            // Button texts are collected in the box's own order and sorted below, so the check
            // holds however the platform lays the buttons out.
            for (QAbstractButton* button : box.buttons())
                texts << button->text();
            // Escape stands for closing without a button. The Escape cases above show that kOkOnly
            // then answers kOk, kYesNoCancelQuestion answers kCancel and kYesNoQuestion answers
            // kNo.
            if (c.button == QMessageBox::NoButton)
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                box.button(c.button)->click();
        });
        EXPECT_EQ(ui_.ShowMessage(QStringLiteral("本文"), c.style), c.answer);
        EXPECT_EQ(icon, c.icon);
        texts.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(texts, expected);
        // Every box must be parented to the main window that QtUiServices was built with.
        EXPECT_EQ(parent, &window_);
    }
}

TEST_F(QtUiServicesTest, ShowMessageTitleDefaultsToQuirnaAndTextLinesSplitAtCrlf) {
    struct Seen {
        QString title, text;
    };
    Seen seen;
    // record captures the title and text, then accepts so the box closes and ShowMessage can
    // return; the same lambda drives both boxes below.
    auto record = [&seen](QMessageBox& box) {
        seen = {box.windowTitle(), box.text()};
        box.accept();
    };
    script_.then<QMessageBox>(record);
    // With no title argument the default title is shown. Each CRLF becomes a single LF and the
    // markup stays as written, so three CRLF-separated lines give text with two LFs.
    ui_.ShowMessage(QStringLiteral("QUIRNA\r\nVer 0.5\r\n<b>BY</b>"), msg::kInformation);
    EXPECT_EQ(seen.title, QStringLiteral("QUIRNA"));
    EXPECT_EQ(seen.text, QStringLiteral("QUIRNA\nVer 0.5\n<b>BY</b>"));

    script_.then<QMessageBox>(record);
    // A third argument replaces the default title.
    ui_.ShowMessage(QStringLiteral("x"), msg::kOkOnly, QStringLiteral("アバウト"));
    EXPECT_EQ(seen.title, QStringLiteral("アバウト"));
}

TEST_F(QtUiServicesTest, PromptTextGivesTheEntryOnOkAndEmptyOnCancel) {
    QString prefilled, label, title;
    // The step reads what the dialog showed first, then replaces the entry and accepts, so the
    // returned value is the new entry, not the prefill.
    script_.then<QInputDialog>([&](QInputDialog& dialog) {
        prefilled = dialog.textValue();
        label = dialog.labelText();
        title = dialog.windowTitle();
        dialog.setTextValue(QStringLiteral("【"));
        dialog.accept();
    });
    // The arguments are label, title and prefilled text, as the three checks below confirm.
    EXPECT_EQ(ui_.PromptText(QStringLiteral("検索文字列"), QStringLiteral("テイルカット"),
                             QStringLiteral("(")),
              QStringLiteral("【"));
    EXPECT_EQ(prefilled, QStringLiteral("("));
    EXPECT_EQ(label, QStringLiteral("検索文字列"));
    EXPECT_EQ(title, QStringLiteral("テイルカット"));

    // Text typed before Escape is thrown away: a cancelled prompt returns an empty QString.
    script_.then<QInputDialog>([](QInputDialog& dialog) {
        dialog.setTextValue(QStringLiteral("typed"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(ui_.PromptText(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("(")),
              QString());
}

// --- file dialogs ---

class FileDialogTest : public QtUiServicesTest {
  protected:
    // Every file dialog test needs the temporary directory: it is the dialogs' starting directory
    // and where the test files are made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The filter string holds pipe-separated description|pattern pairs. The Save test shows them
    // turned into Qt name filters, with *.* becoming *.
    FileDialogRequest request(FileDialogKind kind) const {
        return {kind, QStringLiteral("名前を付けて保存"), QStringLiteral("txt"),
                QStringLiteral("テキストファイル|*.txt|すべてのファイル|*.*"), dir_.path()};
    }
    // type fills the dialog's file-name line edit, found by its object name, then invokes accept
    // as pressing the button would, so the dialog's own handling of the typed name runs. If the
    // edit is missing, ASSERT_NE leaves the helper without accepting.
    static void type(QFileDialog& dialog, const QString& name) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QMetaObject::invokeMethod(&dialog, "accept");
    }
    // Returns the number of the Failure that ShowFileDialog throws, or 0 when a path comes back
    // instead, so a test can tell a cancel from a chosen file.
    int cancelNumber(const FileDialogRequest& request) {
        try {
            ui_.ShowFileDialog(request);
        } catch (const Failure& failure) {
            return failure.number();
        }
        return 0;
    }

    // QTemporaryDir removes the directory and its contents when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST_F(FileDialogTest, CancelIsTheFailure32755) {
    // Both kinds report a rejected dialog as Failure 32755.
    for (FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
        script_.then<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        EXPECT_EQ(cancelNumber(request(kind)), 32755);
    }
}

TEST_F(FileDialogTest, SaveStartsInInitDirAndAddsDefaultExtToATypedName) {
    QString shownDir, title;
    QStringList filters;
    script_.then<QFileDialog>([&](QFileDialog& dialog) {
        shownDir = dialog.directory().absolutePath();
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        // A name typed without an extension gets defaultExt appended, so ログ comes back as ログ.txt
        // in the starting directory.
        type(dialog, QStringLiteral("ログ"));
    });
    EXPECT_EQ(ui_.ShowFileDialog(request(FileDialogKind::Save)),
              dir_.filePath(QStringLiteral("ログ.txt")));
    // absolutePath on both sides keeps the comparison independent of how the temporary path is
    // spelled.
    EXPECT_EQ(shownDir, QDir(dir_.path()).absolutePath());
    EXPECT_EQ(title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("テキストファイル (*.txt)"),
                                    QStringLiteral("すべてのファイル (*)")}));

    // A name that already has an extension keeps it, and defaultExt is not added to a.log.
    script_.then<QFileDialog>([](QFileDialog& dialog) { type(dialog, QStringLiteral("a.log")); });
    EXPECT_EQ(ui_.ShowFileDialog(request(FileDialogKind::Save)),
              dir_.filePath(QStringLiteral("a.log")));
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAnExistingFile) {
    // An empty old.txt exists, so typing old in the Save dialog names an existing file once the
    // extension is added.
    QFile existing(dir_.filePath(QStringLiteral("old.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    // "No" shows the file dialog again; the second time "Yes" takes the file.
    int asked = 0;
    // The script queues file dialog, No, file dialog, Yes. Anything out of that order is reported
    // by DialogScript as an unexpected dialog.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        script_.then<QFileDialog>([](QFileDialog& dialog) { type(dialog, QStringLiteral("old")); });
        script_.then<QMessageBox>([&asked, answer](QMessageBox& box) {
            ++asked;
            box.button(answer)->click();
        });
    }
    // ShowFileDialog returns only after the second question, and asked counts both.
    EXPECT_EQ(ui_.ShowFileDialog(request(FileDialogKind::Save)),
              dir_.filePath(QStringLiteral("old.txt")));
    EXPECT_EQ(asked, 2);
}

TEST_F(FileDialogTest, OpenGivesTheAbsolutePathOfAnExistingFile) {
    // README has no extension. Clearing defaultExt and picking the last, all-files filter below
    // lets the typed name match the file as it is.
    QFile existing(dir_.filePath(QStringLiteral("README")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    script_.then<QFileDialog>([](QFileDialog& dialog) {
        dialog.selectNameFilter(dialog.nameFilters().constLast());
        type(dialog, QStringLiteral("README"));
    });
    auto open = request(FileDialogKind::Open);
    open.defaultExt.clear();
    EXPECT_EQ(ui_.ShowFileDialog(open), dir_.filePath(QStringLiteral("README")));
}

TEST_F(FileDialogTest, OpenReportsAMissingFileAndAsksAgain) {
    QString warning;
    QMessageBox::Icon icon{};
    // defaultExt stays set here, so the name is checked as missing.txt, which the warning text
    // shows.
    script_.then<QFileDialog>([](QFileDialog& dialog) { type(dialog, QStringLiteral("missing")); });
    script_.then<QMessageBox>([&](QMessageBox& box) {
        warning = box.text();
        icon = box.icon();
        box.accept();
    });
    // After the warning the file dialog opens again; rejecting it ends the call with the cancel
    // failure.
    script_.then<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(cancelNumber(request(FileDialogKind::Open)), 32755);
    EXPECT_EQ(
        warning,
        QStringLiteral("missing.txt\nファイルが見つかりません。\nファイル名を確認してください。"));
    EXPECT_EQ(icon, QMessageBox::Warning);
}

// A pipe is listed like a file, but neither opens nor is replaced; the dialog asks again.
TEST_F(FileDialogTest, PipeIsReportedAsNotAnOrdinaryFile) {
    const QString pipe = dir_.filePath(QStringLiteral("pipe"));
    // Makes a named pipe with owner read/write. The ASSERT stops the test if it can't be created.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
        QString warning;
        script_.then<QFileDialog>([](QFileDialog& dialog) {
            dialog.selectNameFilter(dialog.nameFilters().constLast());
            type(dialog, QStringLiteral("pipe"));
        });
        script_.then<QMessageBox>([&](QMessageBox& box) {
            warning = box.text();
            box.accept();
        });
        // After the warning the file dialog comes back; rejecting it makes the call end with the
        // cancel number.
        script_.then<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        auto chosen = request(kind);
        chosen.defaultExt.clear();
        EXPECT_EQ(cancelNumber(chosen), 32755);
        // The message differs by kind and carries the pipe's full path.
        EXPECT_EQ(warning, (kind == FileDialogKind::Open
                                ? QStringLiteral("通常のファイルではないため開けません: %1")
                                : QStringLiteral("通常のファイルではないため保存できません: %1"))
                               .arg(pipe));
    }
    // Neither kind replaced the pipe with a regular file.
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

} // namespace
} // namespace quirna

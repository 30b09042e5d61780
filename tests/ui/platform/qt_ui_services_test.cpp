// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qt_printers.h"
#include "ui/platform/qt_ui_services.h"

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

// Answers the modal dialogs of a test in the order they are expected, each once it shows.
class DialogScript {
  public:
    DialogScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ~DialogScript() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialogs never shown"; }

    template <typename T> void then(std::function<void(T&)> drive) {
        steps_.push_back([drive](QWidget& shown) {
            auto* dialog = qobject_cast<T*>(&shown);
            if (dialog)
                drive(*dialog);
            return dialog != nullptr;
        });
    }

  private:
    void poll() {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !shown->isVisible())
            return;
        if (steps_.empty() || !steps_.front()(*shown)) {
            ADD_FAILURE() << "unexpected dialog " << shown->metaObject()->className();
            shown->close();
            return;
        }
        steps_.pop_front();
    }

    QTimer timer_;
    std::deque<std::function<bool(QWidget&)>> steps_;
};

class QtUiServicesTest : public ::testing::Test {
  protected:
    QtUiServicesTest() : area_(new TextArea), ui_(window_, *area_) {
        window_.setCentralWidget(area_);
        ui_.SetChangeHandler([this] { changes_.append(ui_.Text()); });
    }

    QMainWindow window_;
    TextArea* area_;
    QtUiServices ui_;
    QStringList changes_; // the text as each Change saw it
    DialogScript script_;
};

// --- the text area ---

TEST_F(QtUiServicesTest, TextIsReadAndSetWholeWithCrlfKept) {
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
    const Case cases[] = {
        {QString(), QString(), 0},
        {QString(), QStringLiteral("a"), 1},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb"), 1}, // identical text
        {QStringLiteral("a"), QString(), 1},
        {QStringLiteral("a"), QStringLiteral("b"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " -> " + c.set.toStdString());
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
    ui_.SetSelText(QStringLiteral("-"));
    EXPECT_EQ(ui_.Text(), QStringLiteral("a-語\r\nxyz"));
    EXPECT_EQ(changes_, QStringList{QStringLiteral("a-語\r\nxyz")});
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
    window_.show();
    area_->setFocus();
    QTest::keyClicks(area_, QStringLiteral("ab"));
    QTest::keyClick(area_, Qt::Key_Return);
    QTest::keyClick(area_, Qt::Key_Backspace);
    EXPECT_EQ(changes_, (QStringList{QStringLiteral("a"), QStringLiteral("ab"),
                                     QStringLiteral("ab\r\n"), QStringLiteral("ab")}));
}

TEST_F(QtUiServicesTest, TextReplacedInOneUndoStepComesBackWithOneUndo) {
    ui_.SetText(QStringLiteral("before"));
    ui_.ClearUndoHistory();
    {
        UndoStepScope step(ui_);
        ui_.SetText(QString());
        ui_.SetText(QStringLiteral("after"));
    }
    area_->undo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("before"));
    EXPECT_FALSE(area_->isUndoAvailable());
    area_->redo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("after"));
}

TEST_F(QtUiServicesTest, ClearUndoHistoryForgetsEveryStep) {
    ui_.SetText(QStringLiteral("a"));
    ui_.SetText(QStringLiteral("b"));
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
    EXPECT_EQ(changes_, QStringList{QStringLiteral("opened")});
    EXPECT_FALSE(area_->isUndoAvailable());

    ui_.SetText(QStringLiteral("reversed"));
    area_->undo();
    EXPECT_EQ(ui_.Text(), QStringLiteral("opened"));
    EXPECT_FALSE(area_->isUndoAvailable());

    window_.show();
    area_->setFocus();
    area_->setCursorPosition(0, 0);
    changes_.clear();
    QTest::keyClick(area_, Qt::Key_X);
    EXPECT_EQ(changes_, QStringList{QStringLiteral("xopened")});
}

TEST_F(QtUiServicesTest, TextUtf8IsTheTextInPlace) {
    const QString text = QStringLiteral("日本語のログ,1\r\n2行目\r\n");
    ui_.SetText(text);
    const QByteArrayView utf8 = ui_.TextUtf8();
    EXPECT_EQ(utf8, text.toUtf8());
    EXPECT_EQ(utf8.data(), area_->textUtf8().data());
}

TEST_F(QtUiServicesTest, SetTextUtf8RaisesChangeOnceWithinTheUndoStep) {
    ui_.SetText(QStringLiteral("before"));
    ui_.ClearUndoHistory();
    changes_.clear();
    {
        UndoStepScope step(ui_);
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
    std::unique_ptr<TextLoad> load = ui_.BeginTextLoad(text.size());
    load->Append(text.left(4));    // inside 読
    load->Append(text.mid(4, 10)); // ends between CR and LF
    load->Append(text.mid(14));
    EXPECT_TRUE(changes_.isEmpty());
    EXPECT_EQ(ui_.Text(), QStringLiteral("old"));
    load->Commit();
    EXPECT_EQ(changes_, QStringList{QString::fromUtf8(text)});
    EXPECT_FALSE(area_->isUndoAvailable());
    EXPECT_EQ(area_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT), 2);
}

TEST_F(QtUiServicesTest, DroppedTextLoadChangesNothing) {
    ui_.SetText(QStringLiteral("old"));
    changes_.clear();
    ui_.BeginTextLoad(3)->Append("new");
    EXPECT_TRUE(changes_.isEmpty());
    EXPECT_EQ(ui_.Text(), QStringLiteral("old"));
    EXPECT_TRUE(area_->isUndoAvailable());
}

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
        SCOPED_TRACE(testing::Message() << "style " << c.style << " button " << c.button);
        QMessageBox::Icon icon{};
        QStringList texts;
        QWidget* parent = nullptr;
        script_.then<QMessageBox>([&](QMessageBox& box) {
            icon = box.icon();
            parent = box.parentWidget();
            for (QAbstractButton* button : box.buttons())
                texts << button->text();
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
        EXPECT_EQ(parent, &window_);
    }
}

TEST_F(QtUiServicesTest, ShowMessageTitleDefaultsToQuirnaAndTextLinesSplitAtCrlf) {
    struct Seen {
        QString title, text;
    };
    Seen seen;
    auto record = [&seen](QMessageBox& box) {
        seen = {box.windowTitle(), box.text()};
        box.accept();
    };
    script_.then<QMessageBox>(record);
    ui_.ShowMessage(QStringLiteral("QUIRNA\r\nVer 0.5\r\n<b>BY</b>"), msg::kInformation);
    EXPECT_EQ(seen.title, QStringLiteral("QUIRNA"));
    EXPECT_EQ(seen.text, QStringLiteral("QUIRNA\nVer 0.5\n<b>BY</b>"));

    script_.then<QMessageBox>(record);
    ui_.ShowMessage(QStringLiteral("x"), msg::kOkOnly, QStringLiteral("アバウト"));
    EXPECT_EQ(seen.title, QStringLiteral("アバウト"));
}

TEST_F(QtUiServicesTest, PromptTextGivesTheEntryOnOkAndEmptyOnCancel) {
    QString prefilled, label, title;
    script_.then<QInputDialog>([&](QInputDialog& dialog) {
        prefilled = dialog.textValue();
        label = dialog.labelText();
        title = dialog.windowTitle();
        dialog.setTextValue(QStringLiteral("【"));
        dialog.accept();
    });
    EXPECT_EQ(ui_.PromptText(QStringLiteral("検索文字列"), QStringLiteral("テイルカット"),
                             QStringLiteral("(")),
              QStringLiteral("【"));
    EXPECT_EQ(prefilled, QStringLiteral("("));
    EXPECT_EQ(label, QStringLiteral("検索文字列"));
    EXPECT_EQ(title, QStringLiteral("テイルカット"));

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
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    FileDialogRequest request(FileDialogKind kind) const {
        return {kind, QStringLiteral("名前を付けて保存"), QStringLiteral("txt"),
                QStringLiteral("テキストファイル|*.txt|すべてのファイル|*.*"), dir_.path()};
    }
    static void type(QFileDialog& dialog, const QString& name) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QMetaObject::invokeMethod(&dialog, "accept");
    }
    int cancelNumber(const FileDialogRequest& request) {
        try {
            ui_.ShowFileDialog(request);
        } catch (const Failure& failure) {
            return failure.number();
        }
        return 0;
    }

    QTemporaryDir dir_;
};

TEST_F(FileDialogTest, CancelIsTheFailure32755) {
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
        type(dialog, QStringLiteral("ログ"));
    });
    EXPECT_EQ(ui_.ShowFileDialog(request(FileDialogKind::Save)),
              dir_.filePath(QStringLiteral("ログ.txt")));
    EXPECT_EQ(shownDir, QDir(dir_.path()).absolutePath());
    EXPECT_EQ(title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("テキストファイル (*.txt)"),
                                    QStringLiteral("すべてのファイル (*)")}));

    script_.then<QFileDialog>([](QFileDialog& dialog) { type(dialog, QStringLiteral("a.log")); });
    EXPECT_EQ(ui_.ShowFileDialog(request(FileDialogKind::Save)),
              dir_.filePath(QStringLiteral("a.log")));
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAnExistingFile) {
    QFile existing(dir_.filePath(QStringLiteral("old.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    // "No" shows the file dialog again; the second time "Yes" takes the file.
    int asked = 0;
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        script_.then<QFileDialog>([](QFileDialog& dialog) { type(dialog, QStringLiteral("old")); });
        script_.then<QMessageBox>([&asked, answer](QMessageBox& box) {
            ++asked;
            box.button(answer)->click();
        });
    }
    EXPECT_EQ(ui_.ShowFileDialog(request(FileDialogKind::Save)),
              dir_.filePath(QStringLiteral("old.txt")));
    EXPECT_EQ(asked, 2);
}

TEST_F(FileDialogTest, OpenGivesTheAbsolutePathOfAnExistingFile) {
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
    script_.then<QFileDialog>([](QFileDialog& dialog) { type(dialog, QStringLiteral("missing")); });
    script_.then<QMessageBox>([&](QMessageBox& box) {
        warning = box.text();
        icon = box.icon();
        box.accept();
    });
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
        script_.then<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        auto chosen = request(kind);
        chosen.defaultExt.clear();
        EXPECT_EQ(cancelNumber(chosen), 32755);
        EXPECT_EQ(warning, (kind == FileDialogKind::Open
                                ? QStringLiteral("通常のファイルではないため開けません: %1")
                                : QStringLiteral("通常のファイルではないため保存できません: %1"))
                               .arg(pipe));
    }
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

// --- clipboard, caption, windows, program ---

TEST_F(QtUiServicesTest, ClipboardRoundTrip) {
    ui_.ClipboardSetText(QStringLiteral("一\r\n二"));
    EXPECT_EQ(ui_.ClipboardGetText(), QStringLiteral("一\r\n二"));
    ui_.ClipboardClear();
    EXPECT_EQ(ui_.ClipboardGetText(), QString());
}

TEST_F(QtUiServicesTest, CaptionIsTheMainWindowsTitle) {
    ui_.SetCaption(QStringLiteral("ＱＵＩＲＮＡ---新規文書"));
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("ＱＵＩＲＮＡ---新規文書"));
}

TEST_F(QtUiServicesTest, ShowModalWindowReturnsWhenTheWindowHasClosed) {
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
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath());
    EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
}

TEST_F(QtUiServicesTest, BusyShowsTheWaitCursorForNestedPairs) {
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
    ui_.setExitAction([&exits] { ++exits; });
    ui_.EndProgram();
    EXPECT_EQ(exits, 1);
}

// The real exit, in a child process: the event loop ends as soon as the running command
// returns; a later event never runs, and a dialog opened afterwards returns at once.
TEST(QtUiServicesExit, EndProgramHandlesNoFurtherEvent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QMainWindow window;
            TextArea* area = new TextArea;
            window.setCentralWidget(area);
            QtUiServices ui(window, *area);
            bool later = false;
            int answer = 0;
            QTimer::singleShot(0, [&] {
                QTimer::singleShot(0, [&later] { later = true; });
                ui.EndProgram();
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

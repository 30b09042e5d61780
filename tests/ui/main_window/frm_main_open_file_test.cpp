// SPDX-License-Identifier: GPL-3.0-or-later
// A file named at start and a file dropped on the window open as Open opens the file its dialog
// gives: the same text, caption, state and failure messages. A drop asks about unsaved changes
// first; dragged text still goes into the text area.

#include "ui/main_window/frm_main_fixture.h"

#include "support/qt_printers.h"
#include "support/test_files.h"

#include "document/mdl_function.h"
#include "document/settings/view_settings.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace quirna::test {
namespace {

// The text the window is expected to show. Unlike the bytes written to disk below, it has no line
// break at its end, so a successful open must leave the file's final CR LF out of the shown text.
const QString kLogText = QStringLiteral("12:00 開始\r\n12:05 終了");
// The bytes written to the log file. expectShowsTheLog requires that opening them shows exactly
// kLogText with the encoding reported as Utf8.
const QByteArray kLogUtf8 = QByteArrayLiteral("12:00 \xe9\x96\x8b\xe5\xa7\x8b\r\n"
                                              "12:05 \xe7\xb5\x82\xe4\xba\x86\r\n");

// Before each test it writes the log into a temporary folder kept apart from the program folder,
// then shows the real window. Opening, dropping and caption checks all work on that exposed
// window.
class OpenFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        // A file name that is not plain ASCII, so the caption comparison and the message checks
        // both cover such paths.
        log = files.filePath(QStringLiteral("作業ログ.txt"));
        WriteBytes(log, kLogUtf8);
        real.window->show();
        // Drag events and window titles are checked on a window that must already be mapped;
        // without this wait, the events sent later could reach a window that is not yet exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(real.window.get()));
    }

    frm_Main& window() { return *real.window; }

    // Nothing but what the test itself put there: no settings file, no work file. The recent
    // files' list may be written a moment after an Open (quirna-view.json), and is no concern here.
    void expectProgramFolderUntouched() {
        // Lists everything in the program folder except . and .., then removes only the view
        // settings file. Any other file written there fails the check and is printed in the
        // failure message.
        QStringList entries =
            QDir(real.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        entries.removeAll(kViewSettingsFileName);
        EXPECT_TRUE(entries.isEmpty()) << entries.join(QLatin1Char(' ')).toStdString();
    }

    // The expectation shared by every successful open. The undo check ensures the load itself is
    // no step the user can undo back to an empty document.
    void expectShowsTheLog() {
        EXPECT_EQ(real.text().wholeText(), kLogText);
        EXPECT_EQ(window().windowTitle(), kPathCaptionPrefix + log);
        EXPECT_EQ(window().state().strFilePath, log);
        EXPECT_EQ(window().state().intDocChanged, kFalse);
        EXPECT_EQ(window().state().encoding, TextEncoding::Utf8);
        EXPECT_TRUE(window().state().filePathHoldsDocument);
        EXPECT_FALSE(real.text().isUndoAvailable());
    }

    // Kept apart from real.dir, so the program-folder check never counts the user's own file.
    QTemporaryDir files; // the user's files, apart from the program folder
    QString log;
    RealWindow real;
};

// --- The file named at start ----------------------------------------------------------------

TEST_F(OpenFileTest, AtStartShowsTheFileAndWritesNothing) {
    ModalAnswers answers;
    window().openFile(log);
    expectShowsTheLog();
    EXPECT_TRUE(answers.dialogClasses.isEmpty());
    EXPECT_EQ(ReadBytes(log), kLogUtf8);
    expectProgramFolderUntouched();
}

TEST_F(OpenFileTest, AtStartAMissingFileIsReportedOverAnEmptyNewDocument) {
    const QString missing = files.filePath(QStringLiteral("ない.txt"));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    window().openFile(missing);

    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(QStringLiteral("ない.txt")))
        << answers.boxes[0].text.toStdString();
    EXPECT_EQ(answers.boxes[0].buttonCount, 1);
    // As after an Open whose file could not be read.
    EXPECT_EQ(real.text().wholeText(), QString());
    EXPECT_EQ(window().windowTitle(), kNewDocumentCaption);
    // The failed path is still recorded, but filePathHoldsDocument is false, which marks that the
    // path holds no document.
    EXPECT_EQ(window().state().strFilePath, missing);
    EXPECT_FALSE(window().state().filePathHoldsDocument);
    EXPECT_EQ(window().state().intDocChanged, kFalse);
    expectProgramFolderUntouched();
}

// --- Dropped files -----------------------------------------------------------------------------

enum class Target { TextArea, Window };

// Drops on the text area go to its viewport, because a scroll area receives its drag and drop
// events there; Target::Window sends them to the main window itself.
QWidget& targetWidget(RealWindow& real, Target target) {
    return target == Target::TextArea ? *real.text().viewport() : *real.window;
}

// Returns a QMimeData allocated on the heap with one file URL per path. dragAndDrop takes
// ownership of it and deletes it.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// The defaults describe a drag refused at enter: nothing accepted and IgnoreAction.
struct DropResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A drag that enters `widget`, moves and drops at its centre, as a file manager starts it, and
// the events that the drop posts.
DropResult dragAndDrop(QWidget& widget, QMimeData* data,
                       Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    // Taking ownership first means the data is deleted on every return, including the early return
    // after a refused enter.
    const std::unique_ptr<QMimeData> owned(data);
    const QPoint centre = widget.rect().center();
    DropResult result;
    QDragEnterEvent enter(centre, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    result.enterAccepted = enter.isAccepted();
    // A refused enter ends the drag as a real one would: no move or drop event follows, and the
    // result keeps its refused defaults.
    if (!result.enterAccepted)
        return result;
    QDragMoveEvent move(centre, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QDropEvent drop(QPointF(centre), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    result.dropAccepted = drop.isAccepted();
    result.action = drop.dropAction();
    // Runs the events that the drop posts, such as the open itself, before the caller checks the
    // window.
    QApplication::processEvents();
    return result;
}

class DropTest : public OpenFileTest, public ::testing::WithParamInterface<Target> {};

// Both targets must accept the drag and report a copy. The file's bytes are read back afterwards
// to show the file is untouched.
TEST_P(DropTest, ADroppedFileOpensAsACopyDrop) {
    ModalAnswers answers;
    const DropResult result = dragAndDrop(targetWidget(real, GetParam()), filesData({log}));
    EXPECT_TRUE(result.enterAccepted);
    EXPECT_TRUE(result.dropAccepted);
    // Never a move, which would let the file manager delete the file.
    EXPECT_EQ(result.action, Qt::CopyAction);
    expectShowsTheLog();
    EXPECT_TRUE(answers.dialogClasses.isEmpty());
    EXPECT_EQ(ReadBytes(log), kLogUtf8);
}

// With only MoveAction offered and no copy possible, the drag is refused at enter, and the window
// stays an empty new document.
TEST_P(DropTest, AMoveOnlyDragIsRefused) {
    const DropResult result =
        dragAndDrop(targetWidget(real, GetParam()), filesData({log}), Qt::MoveAction);
    EXPECT_FALSE(result.enterAccepted);
    EXPECT_EQ(real.text().wholeText(), QString());
    EXPECT_EQ(window().windowTitle(), kNewDocumentCaption);
}

// The drop is accepted but opens nothing. Instead a single message tells the user that only one
// file can be dropped at a time.
TEST_P(DropTest, SeveralFilesAreRefusedWithAMessage) {
    const QString other = files.filePath(QStringLiteral("other.txt"));
    WriteBytes(other, "other\r\n");
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    const DropResult result = dragAndDrop(targetWidget(real, GetParam()), filesData({log, other}));
    EXPECT_TRUE(result.dropAccepted);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(QStringLiteral("1 つ")));
    EXPECT_EQ(real.text().wholeText(), QString());
    EXPECT_EQ(window().windowTitle(), kNewDocumentCaption);
}

TEST_P(DropTest, AMissingFileIsReportedAsOpenReportsIt) {
    const QString missing = files.filePath(QStringLiteral("消えた.txt"));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    dragAndDrop(targetWidget(real, GetParam()), filesData({missing}));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(QStringLiteral("消えた.txt")));
    EXPECT_EQ(window().state().strFilePath, missing);
    EXPECT_FALSE(window().state().filePathHoldsDocument);
}

INSTANTIATE_TEST_SUITE_P(Drop, DropTest, ::testing::Values(Target::TextArea, Target::Window),
                         [](const auto& info) {
                             return std::string(info.param == Target::TextArea ? "on_text_area"
                                                                               : "on_window");
                         });

// The unsaved-changes prompt, as Open asks it.
using Answer = PromptAnswer;

// opens states whether the dropped log is expected to replace the typed text once the prompt has
// been answered.
struct PromptCase {
    const char* name;
    Answer answer;
    bool opens;
};

void PrintTo(const PromptCase& c, std::ostream* out) {
    *out << c.name;
}

class DropPromptTest : public OpenFileTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(DropPromptTest, AChangedDocumentIsAskedAboutFirst) {
    const PromptCase& c = GetParam();
    // The focus must be in the text area so that the typed keys make the document changed, which
    // is what triggers the prompt.
    real.showWithFocusInText();
    QTest::keyClicks(&real.text(), QStringLiteral("typed"));
    const QString savedAs = files.filePath(QStringLiteral("saved.txt"));
    ModalAnswers answers;
    AnswerUnsavedPrompt(answers, c.answer, savedAs);

    dragAndDrop(*real.text().viewport(), filesData({log}));

    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected, 0) << answers.dialogClasses.join(QLatin1Char(',')).toStdString();
    ASSERT_GE(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, QStringLiteral("文書が変更されています。 保存しますか？"));
    if (c.opens) {
        expectShowsTheLog();
    } else {
        EXPECT_EQ(real.text().wholeText(), QStringLiteral("typed"));
        EXPECT_EQ(window().state().intDocChanged, kTrue);
    }
    // Only the Yes-then-Save-As answer writes the file. Its bytes show that saving appends a CR
    // LF: the text "typed" is saved as "typed\r\n".
    EXPECT_EQ(QFile::exists(savedAs), c.answer == Answer::YesThenSaveAs);
    if (c.answer == Answer::YesThenSaveAs) {
        EXPECT_EQ(ReadBytes(savedAs), QByteArrayLiteral("typed\r\n"));
    }
}

// Cancel, and Yes with a cancelled Save As, keep the typed text. No discards it, and Yes with Save
// As saves before the log opens.
const PromptCase kPromptCases[] = {
    {"cancel_keeps_the_text", Answer::Cancel, false},
    {"no_opens", Answer::No, true},
    {"yes_with_save_as_cancelled_keeps_the_text", Answer::YesThenCancelSaveAs, false},
    {"yes_saves_then_opens", Answer::YesThenSaveAs, true},
};

INSTANTIATE_TEST_SUITE_P(Drop, DropPromptTest, ::testing::ValuesIn(kPromptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Plain text is no file, so the drop inserts it at the drop point and the caption stays that of a
// new document.
TEST_F(OpenFileTest, DraggedTextGoesIntoTheTextArea) {
    real.text().setText(QStringLiteral("ab"));
    auto* data = new QMimeData;
    data->setText(QStringLiteral("挿入"));
    const DropResult result = dragAndDrop(*real.text().viewport(), data);
    EXPECT_TRUE(result.dropAccepted);
    EXPECT_TRUE(real.text().wholeText().contains(QStringLiteral("挿入")))
        << real.text().wholeText().toStdString();
    EXPECT_EQ(window().windowTitle(), kNewDocumentCaption);
}

// A URL that is not a local file is refused at enter, as a move-only drag is.
TEST_F(OpenFileTest, AWebAddressIsNoFileToOpen) {
    auto* data = new QMimeData;
    data->setUrls({QUrl(QStringLiteral("https://example.com/log.txt"))});
    const DropResult result = dragAndDrop(window(), data);
    EXPECT_FALSE(result.enterAccepted);
    EXPECT_EQ(window().windowTitle(), kNewDocumentCaption);
}

} // namespace
} // namespace quirna::test

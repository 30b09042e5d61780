// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/document_session.h"

#include <QFile>

namespace quirna::test {
namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QString kNihongo = QStringLiteral("日本語");
const QByteArray kNihongoCp932 = QByteArrayLiteral("\x93\xfa\x96\x7b\x8c\xea");

// --- Open: the text a file gives, and the state after it -------------------------------------

struct OpenCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

class OpenText : public ::testing::TestWithParam<OpenCase> {};

// Starts from a preset, unchanged document so that Open runs without the unsaved-changes question.
// It then checks that Open cleared the undo history exactly once, that every busy state it entered
// was left again, that no file stayed open, and that with no save folder chosen the program folder
// became the save folder.
TEST_P(OpenText, JoinsFieldsAndMarksUnchanged) {
    DocumentSession s;
    s.ui.PresetText(QStringLiteral("earlier"));
    s.state.intDocChanged = kFalse;
    const QString file = s.fileWith(QStringLiteral("doc.txt"), GetParam().bytes);

    s.open(file);

    EXPECT_EQ(s.ui.text, GetParam().text);
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + file);
    EXPECT_EQ(s.state.strFilePath, file);
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    EXPECT_EQ(s.state.strSaveDir, s.ui.programFolder);
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.ui.undoClears, 1);
    EXPECT_EQ(s.ui.busyDepth, 0);
    EXPECT_GT(s.ui.busyCount, 0);
    EXPECT_EQ(s.files.OpenCount(), 0);
}

// Open splits each line at commas and puts each field on a line of its own, dropping leading
// spaces. No line end follows the last field. For example, "  x, y\r\n" gives "x\r\ny", and a file
// of a lone CR LF gives empty text. Empty lines in the middle are kept.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenText,
    ::testing::Values(
        OpenCase{"Empty", QByteArray(), QString()},
        OpenCase{"CrLfAlone", QByteArrayLiteral("\r\n"), QString()},
        OpenCase{"CommaCutsLine", QByteArrayLiteral("a,b\r\nc\r\n"), QStringLiteral("a\r\nb\r\nc")},
        OpenCase{"NoFinalLineEnd", QByteArrayLiteral("a,b\r\nc"), QStringLiteral("a\r\nb\r\nc")},
        OpenCase{"EmptyLinesKept", QByteArrayLiteral("a\r\n\r\nb\r\n"),
                 QStringLiteral("a\r\n\r\nb")},
        OpenCase{"LeadingSpacesDropped", QByteArrayLiteral("  x, y\r\n"), QStringLiteral("x\r\ny")},
        OpenCase{"Cp932", kNihongoCp932 + kCrLf, kNihongo}),
    [](const auto& info) { return std::string(info.param.name); });

// A save folder chosen earlier becomes the Open dialog's starting folder and is not replaced by
// the program folder.
TEST(Open, UsesDialogSettingsAndKeepsAChosenSaveFolder) {
    DocumentSession s;
    s.state.strSaveDir = s.dir.path() + QStringLiteral("/logs");
    s.open(s.fileWith(QStringLiteral("a.txt"), "x\r\n"));

    ASSERT_EQ(s.ui.fileDialogs.size(), 1u);
    const FileDialogRequest& r = s.ui.fileDialogs[0];
    EXPECT_EQ(r.kind, FileDialogKind::Open);
    EXPECT_EQ(r.dialogTitle, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(r.defaultExt, QStringLiteral("txt"));
    EXPECT_EQ(r.filter, QStringLiteral("テキストファイル|*.txt|全てのファイル|*.*"));
    EXPECT_EQ(r.initDir, s.dir.path() + QStringLiteral("/logs"));
    EXPECT_EQ(s.state.strSaveDir, s.dir.path() + QStringLiteral("/logs"));
}

// --- Save and Save As ------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    QString text;
    QByteArray bytes;
};

class SaveBytes : public ::testing::TestWithParam<SaveCase> {};

// Save As writes the window text as it stands and then one CR LF. Only the target file may remain
// in the folder afterwards.
TEST_P(SaveBytes, WritesTextThenCrLf) {
    DocumentSession s;
    s.type(GetParam().text);
    const QString file = s.path(QStringLiteral("out.txt"));

    s.saveAs(file);

    EXPECT_EQ(ReadBytes(file), GetParam().bytes);
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + file);
    EXPECT_EQ(s.state.strFilePath, file);
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.ui.busyDepth, 0);
    EXPECT_EQ(s.files.OpenCount(), 0);
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("out.txt")});
}

// Save does no field splitting and no quoting. Empty text still gives a lone CR LF, and text that
// already ends in CR LF gets a second one, so "a\r\n" is written as "a\r\n\r\n".
INSTANTIATE_TEST_SUITE_P(Texts, SaveBytes,
                         ::testing::Values(SaveCase{"Empty", QString(), kCrLf},
                                           SaveCase{"ThreeLines", QStringLiteral("a\r\nb\r\nc"),
                                                    QByteArrayLiteral("a\r\nb\r\nc\r\n")},
                                           SaveCase{"EndsInCrLf", QStringLiteral("a\r\n"),
                                                    QByteArrayLiteral("a\r\n\r\n")},
                                           SaveCase{"CommasAndQuotesUnchanged",
                                                    QStringLiteral("\"a,b\" ,c"),
                                                    QByteArrayLiteral("\"a,b\" ,c\r\n")},
                                           SaveCase{"Cp932", kNihongo, kNihongoCp932 + kCrLf}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no save folder set, the Save dialog starts in the program folder, and that folder is stored
// as the save folder.
TEST(SaveAs, UsesDialogSettingsAndProgramFolderWhenNoSaveFolder) {
    DocumentSession s;
    s.type(QStringLiteral("x"));
    s.saveAs(s.path(QStringLiteral("x.txt")));

    ASSERT_EQ(s.ui.fileDialogs.size(), 1u);
    const FileDialogRequest& r = s.ui.fileDialogs[0];
    EXPECT_EQ(r.kind, FileDialogKind::Save);
    EXPECT_EQ(r.dialogTitle, QStringLiteral("保存先選択"));
    EXPECT_EQ(r.defaultExt, QStringLiteral("txt"));
    EXPECT_EQ(r.filter, QStringLiteral("テキストファイル|*.txt|全てのファイル|*.*"));
    EXPECT_EQ(r.initDir, s.ui.programFolder);
    EXPECT_EQ(s.state.strSaveDir, s.ui.programFolder);
}

// After Open, subSave(0) writes back to the opened path, so the only file dialog is the one Open
// used. Open turned "a,b\r\nc\r\n" into "a\r\nb\r\nc", and Save adds the final CR LF. Clearing the
// caption first shows that Save sets it again.
TEST(Save, AfterOpenWritesBackWithoutAsking) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("a.txt"), "a,b\r\nc\r\n");
    s.open(file);
    s.ui.caption.clear();
    s.commands.subSave(0);

    EXPECT_EQ(s.ui.fileDialogs.size(), 1u);
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + file);
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

// With no file path yet, subSave(0) shows one OK-only message with no title. It opens no dialog,
// writes nothing and leaves the document marked changed.
TEST(Save, RightAfterStartShowsTheFailedOpenAndChangesNothing) {
    DocumentSession s;
    s.type(QStringLiteral("typed"));
    s.commands.subSave(0);

    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_FALSE(s.ui.messages[0].text.isEmpty());
    EXPECT_EQ(s.ui.messages[0].style, msg::kOkOnly);
    EXPECT_FALSE(s.ui.messages[0].title.has_value());
    EXPECT_TRUE(s.ui.fileDialogs.empty());
    EXPECT_EQ(s.ui.caption, QString());
    EXPECT_EQ(s.state.strFilePath, QString());
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    EXPECT_TRUE(DocumentSession::entries(s.dir.path()).isEmpty());
}

// --- Cancelled dialogs -----------------------------------------------------------------------

TEST(Cancel, OpenAndSaveAsDialogsChangeOnlyTheSaveFolder) {
    // A dialog answer of nullopt cancels the dialog. In both branches the save folder still
    // becomes the program folder, and nothing else changes.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "Save As");
        DocumentSession s;
        s.type(QStringLiteral("typed"));
        s.ui.caption = kNewDocumentCaption;
        s.ui.fileDialogAnswers.push_back(std::nullopt);
        if (open) {
            // Marking the document unchanged keeps the unsaved-changes question from consuming the
            // queued dialog answer before Open's dialog appears.
            s.state.intDocChanged = kFalse;
            s.commands.subOpen();
        } else {
            // subSave(1) asks for a path, as Save As does.
            s.commands.subSave(1);
        }
        EXPECT_TRUE(s.ui.messages.empty());
        EXPECT_EQ(s.ui.text, QStringLiteral("typed"));
        EXPECT_EQ(s.ui.caption, kNewDocumentCaption);
        EXPECT_EQ(s.state.strFilePath, QString());
        EXPECT_EQ(s.state.intDocChanged, open ? kFalse : kTrue);
        EXPECT_EQ(s.state.strSaveDir, s.ui.programFolder);
        EXPECT_TRUE(DocumentSession::entries(s.dir.path()).isEmpty());
    }
}

// --- The unsaved-changes prompt for New, Open and Exit ---------------------------------------

enum class Command { New, Open, Exit };
// How the Save As that follows a Yes ends. None means the answer never leads to Save As.
enum class SaveAsOutcome { None, Saved, Cancelled, Failed };

struct PromptCase {
    const char* name;
    int answer;
    SaveAsOutcome saveAs;
    // True when the command goes on to clear, open or exit after the question.
    bool goesOn;
};

// A Yes lets the command go on only when its Save As succeeds. No goes on without saving, and
// Cancel stops.
const PromptCase kPromptCases[] = {
    {"Yes, saved", msg::kYes, SaveAsOutcome::Saved, true},
    {"Yes, Save As cancelled", msg::kYes, SaveAsOutcome::Cancelled, false},
    {"Yes, Save As failed", msg::kYes, SaveAsOutcome::Failed, false},
    {"No", msg::kNo, SaveAsOutcome::None, true},
    {"Cancel", msg::kCancel, SaveAsOutcome::None, false},
};

// The Open answer is pushed after any answer the caller queued for Save As. The Save As dialog
// that a Yes brings up therefore takes the earlier answer, and Open's own dialog takes this one.
void run(DocumentSession& s, Command command, const QString& fileToOpen) {
    switch (command) {
    case Command::New:
        s.commands.subNewDoc();
        break;
    case Command::Open:
        s.ui.fileDialogAnswers.push_back(fileToOpen);
        s.commands.subOpen();
        break;
    case Command::Exit:
        s.commands.subExit();
        break;
    }
}

TEST(Prompt, ThreeAnswersForNewOpenAndExit) {
    for (const Command command : {Command::New, Command::Open, Command::Exit}) {
        for (const PromptCase& c : kPromptCases) {
            SCOPED_TRACE(::testing::Message() << "command " << int(command) << ", " << c.name);
            DocumentSession s;
            const QString other = s.fileWith(QStringLiteral("other.txt"), "other\r\n");
            s.ui.caption = kNewDocumentCaption;
            s.type(QStringLiteral("unsaved"));
            s.ui.messageAnswers.push_back(c.answer);
            const QString saved = s.path(QStringLiteral("saved.txt"));
            if (c.saveAs == SaveAsOutcome::Saved)
                s.ui.fileDialogAnswers.push_back(saved);
            if (c.saveAs == SaveAsOutcome::Cancelled)
                s.ui.fileDialogAnswers.push_back(std::nullopt);
            if (c.saveAs == SaveAsOutcome::Failed)
                s.ui.fileDialogAnswers.push_back(s.path(QStringLiteral("missing/saved.txt")));

            run(s, command, other);

            ASSERT_GE(s.ui.messages.size(), 1u);
            EXPECT_EQ(s.ui.messages[0].text,
                      QStringLiteral("文書が変更されています。 保存しますか？"));
            EXPECT_EQ(s.ui.messages[0].style, msg::kYesNoCancelQuestion);
            EXPECT_EQ(s.ui.messages[0].title, QStringLiteral("新規作成"));
            // Only a failed Save As adds a message beyond the question.
            EXPECT_EQ(s.ui.messages.size(), c.saveAs == SaveAsOutcome::Failed ? 2u : 1u);
            EXPECT_EQ(QFile::exists(saved), c.saveAs == SaveAsOutcome::Saved);
            if (c.saveAs == SaveAsOutcome::Saved) {
                EXPECT_EQ(ReadBytes(saved), QByteArrayLiteral("unsaved\r\n"));
            }

            // Exit never replaces the text, even when it goes on. New that goes on leaves empty
            // text, and Open that goes on shows the other file.
            const bool keptText = !c.goesOn || command == Command::Exit;
            EXPECT_EQ(s.ui.text, keptText                  ? QStringLiteral("unsaved")
                                 : command == Command::New ? QString()
                                                           : QStringLiteral("other"));
            EXPECT_EQ(s.ui.programEnded, command == Command::Exit && c.goesOn);
            // A command that stopped leaves the unsaved edits marked changed, so the question
            // comes back next time.
            if (!c.goesOn) {
                EXPECT_EQ(s.state.intDocChanged, kTrue);
            }
            // One dialog for any Save As, plus Open's own dialog when Open goes on. For example,
            // Open answered Yes and saved expects 2 dialogs.
            const size_t dialogs = (c.saveAs != SaveAsOutcome::None ? 1u : 0u) +
                                   (command == Command::Open && c.goesOn ? 1u : 0u);
            EXPECT_EQ(s.ui.fileDialogs.size(), dialogs);
        }
    }
}

// Preset text counts as unchanged, so no command asks before going on.
TEST(Prompt, NoQuestionWhileUnchanged) {
    for (const Command command : {Command::New, Command::Open, Command::Exit}) {
        SCOPED_TRACE(int(command));
        DocumentSession s;
        s.ui.PresetText(QStringLiteral("saved text"));
        run(s, command, s.fileWith(QStringLiteral("o.txt"), "o\r\n"));
        EXPECT_TRUE(s.ui.messages.empty());
        EXPECT_EQ(s.ui.programEnded, command == Command::Exit);
    }
}

// Answering No to New discards the text but keeps the earlier path. The new document is marked
// changed, and the undo history is cleared a second time. A further New therefore asks again,
// which here adds a second message.
TEST(New, AfterNoKeepsPathMarksChangedAndAsksAgain) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("a.txt"), "a\r\n");
    s.open(file);
    s.type(QStringLiteral("edited"));
    s.ui.messageAnswers = {msg::kNo};

    s.commands.subNewDoc();

    EXPECT_EQ(s.ui.caption, kNewDocumentCaption);
    EXPECT_EQ(s.ui.text, QString());
    EXPECT_EQ(s.state.strFilePath, file);
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    EXPECT_EQ(s.ui.undoClears, 2);
    s.ui.messageAnswers = {msg::kCancel};
    s.commands.subNewDoc();
    EXPECT_EQ(s.ui.messages.size(), 2u);
}

// After a save, New clears without asking but still marks the new document changed.
TEST(New, OnASavedDocumentAsksNothingAndMarksChanged) {
    DocumentSession s;
    s.type(QStringLiteral("text"));
    s.saveAs(s.path(QStringLiteral("a.txt")));
    s.commands.subNewDoc();
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.state.intDocChanged, kTrue);
}

// Saving marks the document unchanged, so Exit ends at once.
TEST(Exit, AfterSaveEndsWithoutQuestion) {
    DocumentSession s;
    s.type(QStringLiteral("text"));
    s.saveAs(s.path(QStringLiteral("a.txt")));
    s.commands.subExit();
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_TRUE(s.ui.programEnded);
}

} // namespace
} // namespace quirna::test

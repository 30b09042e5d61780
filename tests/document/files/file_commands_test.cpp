// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/document_session.h"

#include "core/fields/log_transformations.h"
#include "core/files/field_reader.h"
#include "core/platform/failure.h"
#include "document/files/open_limits.h"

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
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "Save As");
        DocumentSession s;
        s.type(QStringLiteral("typed"));
        s.ui.caption = kNewDocumentCaption;
        s.ui.fileDialogAnswers.push_back(std::nullopt);
        if (open) {
            s.state.intDocChanged = kFalse;
            s.commands.subOpen();
        } else {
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
enum class SaveAsOutcome { None, Saved, Cancelled, Failed };

struct PromptCase {
    const char* name;
    int answer;
    SaveAsOutcome saveAs;
    bool goesOn;
};

const PromptCase kPromptCases[] = {
    {"Yes, saved", msg::kYes, SaveAsOutcome::Saved, true},
    {"Yes, Save As cancelled", msg::kYes, SaveAsOutcome::Cancelled, false},
    {"Yes, Save As failed", msg::kYes, SaveAsOutcome::Failed, false},
    {"No", msg::kNo, SaveAsOutcome::None, true},
    {"Cancel", msg::kCancel, SaveAsOutcome::None, false},
};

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
            EXPECT_EQ(s.ui.messages.size(), c.saveAs == SaveAsOutcome::Failed ? 2u : 1u);
            EXPECT_EQ(QFile::exists(saved), c.saveAs == SaveAsOutcome::Saved);
            if (c.saveAs == SaveAsOutcome::Saved) {
                EXPECT_EQ(ReadBytes(saved), QByteArrayLiteral("unsaved\r\n"));
            }

            const bool keptText = !c.goesOn || command == Command::Exit;
            EXPECT_EQ(s.ui.text, keptText                  ? QStringLiteral("unsaved")
                                 : command == Command::New ? QString()
                                                           : QStringLiteral("other"));
            EXPECT_EQ(s.ui.programEnded, command == Command::Exit && c.goesOn);
            if (!c.goesOn) {
                EXPECT_EQ(s.state.intDocChanged, kTrue);
            }
            const size_t dialogs = (c.saveAs != SaveAsOutcome::None ? 1u : 0u) +
                                   (command == Command::Open && c.goesOn ? 1u : 0u);
            EXPECT_EQ(s.ui.fileDialogs.size(), dialogs);
        }
    }
}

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

TEST(New, OnASavedDocumentAsksNothingAndMarksChanged) {
    DocumentSession s;
    s.type(QStringLiteral("text"));
    s.saveAs(s.path(QStringLiteral("a.txt")));
    s.commands.subNewDoc();
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.state.intDocChanged, kTrue);
}

TEST(Exit, AfterSaveEndsWithoutQuestion) {
    DocumentSession s;
    s.type(QStringLiteral("text"));
    s.saveAs(s.path(QStringLiteral("a.txt")));
    s.commands.subExit();
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_TRUE(s.ui.programEnded);
}

// --- Failures of Open ------------------------------------------------------------------------

struct BadOpenCase {
    const char* name;
    std::function<QString(DocumentSession&)> makeFile;
    QString reason; // part of the message that names why
};

TEST(OpenFailure, ShowsTheReasonAndLeavesTheDocument) {
    const BadOpenCase cases[] = {
        {"missing", [](DocumentSession& s) { return s.path(QStringLiteral("none.txt")); },
         QStringLiteral("none.txt")},
        {"folder",
         [](DocumentSession& s) {
             QDir(s.dir.path()).mkdir(QStringLiteral("sub.txt"));
             return s.path(QStringLiteral("sub.txt"));
         },
         QStringLiteral("sub.txt")},
        {"binary",
         [](DocumentSession& s) {
             return s.fileWith(QStringLiteral("b.txt"), QByteArray("MZ\0\0\x03\r\n", 7));
         },
         QStringLiteral("バイナリファイル")},
        {"more than the memory holds",
         [](DocumentSession& s) {
             s.commands.SetAvailableMemoryProbe([] { return qint64(1000000); });
             return s.fileWith(QStringLiteral("big.txt"), "big\r\n");
         },
         QStringLiteral("メモリが約")},
    };
    for (const BadOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSession s;
        const QString earlier = s.fileWith(QStringLiteral("earlier.txt"), "earlier\r\n");
        s.open(earlier);
        const QString file = c.makeFile(s);

        s.open(file);

        ASSERT_EQ(s.ui.messages.size(), 1u);
        EXPECT_TRUE(s.ui.messages[0].text.contains(c.reason))
            << s.ui.messages[0].text.toStdString();
        EXPECT_EQ(s.ui.messages[0].style, msg::kOkOnly);
        EXPECT_FALSE(s.ui.messages[0].title.has_value());
        EXPECT_EQ(s.ui.text, QStringLiteral("earlier"));
        EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + earlier);
        EXPECT_EQ(s.state.intDocChanged, kFalse);
        EXPECT_EQ(s.state.strFilePath, file);
        EXPECT_EQ(s.ui.undoClears, 1);
        EXPECT_EQ(s.ui.busyDepth, 0);

        // The path now names a file that does not hold the shown text: Save asks where to.
        const QString target = s.path(QStringLiteral("target.txt"));
        s.ui.fileDialogAnswers.push_back(target);
        s.commands.subSave(0);
        EXPECT_EQ(s.ui.fileDialogs.back().kind, FileDialogKind::Save);
        EXPECT_EQ(ReadBytes(target), QByteArrayLiteral("earlier\r\n"));
        EXPECT_EQ(ReadBytes(earlier), QByteArrayLiteral("earlier\r\n"));
    }
}

// --- Save after New asks for a path ----------------------------------------------------------

TEST(Save, AfterNewAsksForAPathAndLeavesTheEarlierFile) {
    DocumentSession s;
    const QString earlier = s.fileWith(QStringLiteral("earlier.txt"), "earlier\r\n");
    s.open(earlier);
    s.commands.subNewDoc();
    s.type(QStringLiteral("new document"));

    s.ui.fileDialogAnswers.push_back(std::nullopt);
    s.commands.subSave(0);
    EXPECT_EQ(s.ui.fileDialogs.back().kind, FileDialogKind::Save);
    EXPECT_EQ(ReadBytes(earlier), QByteArrayLiteral("earlier\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kTrue);

    const QString fresh = s.path(QStringLiteral("new.txt"));
    s.ui.fileDialogAnswers.push_back(fresh);
    s.commands.subSave(0);
    EXPECT_EQ(ReadBytes(fresh), QByteArrayLiteral("new document\r\n"));
    EXPECT_EQ(s.state.strFilePath, fresh);
    EXPECT_EQ(s.state.intDocChanged, kFalse);

    s.type(QStringLiteral("edited"));
    s.commands.subSave(0); // now the path holds this document: no dialog
    EXPECT_EQ(s.ui.fileDialogs.size(), 3u);
    EXPECT_EQ(ReadBytes(fresh), QByteArrayLiteral("edited\r\n"));
}

// --- Failed Save As ---------------------------------------------------------------------------

TEST(SaveAsFailure, MissingFolderNamesTheReasonAndKeepsTheDocumentChanged) {
    DocumentSession s;
    s.type(QStringLiteral("typed"));
    s.ui.caption = kNewDocumentCaption;
    const QString target = s.path(QStringLiteral("missing/out.txt"));
    s.saveAs(target);

    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("out.txt")));
    EXPECT_FALSE(s.ui.messages[0].title.has_value());
    EXPECT_EQ(s.state.strFilePath, target);
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    EXPECT_EQ(s.ui.caption, kNewDocumentCaption);
    EXPECT_EQ(s.ui.text, QStringLiteral("typed"));
    EXPECT_EQ(s.files.OpenCount(), 0);
    EXPECT_TRUE(DocumentSession::entries(s.dir.path()).isEmpty());
}

TEST(SaveAsFailure, OntoAFolderLeavesItAlone) {
    DocumentSession s;
    s.type(QStringLiteral("typed"));
    QDir(s.dir.path()).mkdir(QStringLiteral("taken.txt"));
    s.saveAs(s.path(QStringLiteral("taken.txt")));
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(QFileInfo(s.path(QStringLiteral("taken.txt"))).isDir());
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("taken.txt")});
    EXPECT_EQ(s.state.intDocChanged, kTrue);
}

// --- Characters the document's code page cannot hold -----------------------------------------

TEST(Unmappable, AsksWithTheCountAndNoWritesNothing) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("a.txt"), "earlier\r\n");
    s.open(file);
    s.type(QStringLiteral("한국 ok"));
    s.ui.messageAnswers = {msg::kNo};

    s.commands.subSave(0);

    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].style, msg::kYesNoQuestion);
    EXPECT_TRUE(s.ui.messages[0].text.startsWith(QStringLiteral("2 文字は")))
        << s.ui.messages[0].text.toStdString();
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("「?」")));
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("earlier\r\n"));
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("a.txt")})
        << "the file written before the question is dropped";
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    EXPECT_EQ(s.ui.busyDepth, 0);

    s.ui.messageAnswers = {msg::kYes};
    s.commands.subSave(0);
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("?? ok\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

TEST(Unmappable, NoToTheQuestionStopsNew) {
    DocumentSession s;
    s.type(QStringLiteral("한"));
    s.ui.messageAnswers = {msg::kYes, msg::kNo};
    s.ui.fileDialogAnswers.push_back(s.path(QStringLiteral("a.txt")));

    s.commands.subNewDoc();

    EXPECT_EQ(s.ui.text, QStringLiteral("한"));
    EXPECT_FALSE(QFile::exists(s.path(QStringLiteral("a.txt"))));
    EXPECT_EQ(s.state.intDocChanged, kTrue);
}

// --- Encodings --------------------------------------------------------------------------------

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    QString text;
    TextEncoding encoding;
};

TEST(Encoding, OpenDetectsAndSaveWritesTheSameBytesBack) {
    const EncodingCase cases[] = {
        {"UTF-8", QByteArrayLiteral("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n"), kNihongo,
         TextEncoding::Utf8},
        {"UTF-8 with BOM",
         QByteArrayLiteral("\xef\xbb\xbf"
                           "abc\r\n"),
         QStringLiteral("abc"), TextEncoding::Utf8Bom},
        {"CP932", kNihongoCp932 + kCrLf, kNihongo, TextEncoding::Cp932},
        {"ASCII", QByteArrayLiteral("plain\r\n"), QStringLiteral("plain"), TextEncoding::Cp932},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSession s;
        const QString file = s.fileWith(QStringLiteral("e.txt"), c.bytes);
        s.open(file);
        EXPECT_EQ(s.ui.text, c.text);
        EXPECT_EQ(s.state.encoding, c.encoding);

        const QString copy = s.path(QStringLiteral("copy.txt"));
        s.saveAs(copy);
        EXPECT_EQ(ReadBytes(copy), c.bytes);
    }
}

// A log that is UTF-8 for megabytes and CP932 after opens as CP932, as detection on all of it
// says, with the text read again from its start.
TEST(Encoding, Utf8ForMegabytesThenCp932OpensAsCp932) {
    DocumentSession s;
    const QByteArray line = QStringLiteral("ログ\r\n").toUtf8();
    const QByteArray bytes = line.repeated(1100 * 1024 / line.size()) + kNihongoCp932 + kCrLf;
    const QString file = s.fileWith(QStringLiteral("late.txt"), bytes);
    s.open(file);
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.state.encoding, detectEncoding(bytes));
    EXPECT_EQ(s.ui.text, FieldReader(decodeText(bytes, s.state.encoding)).joinRest(u"\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

TEST(Encoding, Utf8DocumentKeepsCharactersShiftJisCannotHold) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("u.txt"), "\xc3\xa9t\xc3\xa9\r\n");
    s.open(file);
    s.type(s.ui.text + QStringLiteral("\r\n한국"));
    s.commands.subSave(0);
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(ReadBytes(file), QStringLiteral("été\r\n한국\r\n").toUtf8());

    s.commands.subNewDoc();
    EXPECT_EQ(s.state.encoding, TextEncoding::Cp932);
}

TEST(Encoding, Utf8LogSurvivesOpenReverseAndSave) {
    DocumentSession s;
    const QString file =
        s.fileWith(QStringLiteral("u.txt"), QStringLiteral("한 1\r\nαβ 2\r\n日本 3\r\n").toUtf8());
    s.open(file);

    subReverse(s.ui, s.files, s.state.encoding);
    s.commands.subSave(0);

    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(ReadBytes(file), QStringLiteral("日本 3\r\nαβ 2\r\n한 1\r\n\r\n").toUtf8());
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("u.txt")});
}

} // namespace
} // namespace quirna::test

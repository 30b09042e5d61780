// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/document_session.h"

#include "core/files/document_decoder.h"
#include "document/files/file_changes.h"

#include <QFile>

#include <xxhash.h>

namespace quirna::test {
namespace {

QByteArray hashOf(const QByteArray& bytes) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.constData(), size_t(bytes.size())));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), 16);
}

void expectMatchesFile(const FileIdentity& identity, const QString& path) {
    const QByteArray bytes = ReadBytes(path);
    const FileIdentity stat = StatFileIdentity(path);
    ASSERT_TRUE(identity.known);
    EXPECT_EQ(identity.device, stat.device);
    EXPECT_EQ(identity.inode, stat.inode);
    EXPECT_EQ(identity.mtimeNs, stat.mtimeNs);
    EXPECT_EQ(identity.size, bytes.size());
    EXPECT_EQ(identity.tail, bytes.right(kIdentityTailBytes));
    EXPECT_EQ(identity.contentHash, hashOf(bytes));
}

// --- The file's identity: what Open, Save and New leave -----------------------------------

TEST(FileIdentityOfDocument, OpenAndSaveRememberTheFileAndNewForgetsIt) {
    DocumentSession s;
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "行 " + QByteArray::number(i) + ",x\r\n";
    const QString file = s.fileWith(QStringLiteral("log.txt"), bytes);
    s.open(file);
    expectMatchesFile(s.state.fileIdentity, file);

    s.type(QStringLiteral("保存する\r\n本文"));
    s.commands.subSave(0);
    expectMatchesFile(s.state.fileIdentity, file);

    s.saveAs(s.path(QStringLiteral("other.txt")));
    expectMatchesFile(s.state.fileIdentity, s.path(QStringLiteral("other.txt")));

    s.commands.subNewDoc();
    EXPECT_FALSE(s.state.fileIdentity.known);
}

// A UTF-8 document with its mark: the mark is one of the file's bytes.
TEST(FileIdentityOfDocument, SaveHashesTheMarkAndTheLineEnd) {
    DocumentSession s;
    const QString file =
        s.fileWith(QStringLiteral("u.txt"), QByteArrayLiteral("\xEF\xBB\xBF日本\r\n"));
    s.open(file);
    expectMatchesFile(s.state.fileIdentity, file);
    s.type(QStringLiteral("語"));
    s.commands.subSave(0);
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("\xEF\xBB\xBF語\r\n"));
    expectMatchesFile(s.state.fileIdentity, file);
}

TEST(FileIdentityOfDocument, AFailedSaveAsForgetsTheEarlierFile) {
    DocumentSession s;
    s.open(s.fileWith(QStringLiteral("a.txt"), "a\r\n"));
    s.ui.messageAnswers.push_back(msg::kOk);
    s.saveAs(s.path(QStringLiteral("no folder/b.txt")));
    EXPECT_EQ(s.ui.messages.size(), 1u);
    EXPECT_FALSE(s.state.fileIdentity.known);
}

TEST(FileIdentityOfDocument, AFailedOpenForgetsTheEarlierFile) {
    DocumentSession s;
    s.open(s.fileWith(QStringLiteral("a.txt"), "a\r\n"));
    ASSERT_TRUE(s.state.fileIdentity.known);
    s.ui.messageAnswers.push_back(msg::kOk);
    s.open(s.path(QStringLiteral("missing.txt")));
    EXPECT_FALSE(s.state.fileIdentity.known);
}

// --- Growth: what a log gains at its end -------------------------------------------------

struct GrowthSession : DocumentSession {
    FileChanges changes{ui, state, commands};
    QString log = path(QStringLiteral("log.txt"));

    void check(bool mayAsk = true) { changes.Check(mayAsk, false); }
    QString textOfWholeFile() const { return QString::fromUtf8(DecodeDocument(ReadBytes(log))); }
};

struct GrowthCase {
    const char* name;
    QByteArray before; // the file when it is opened
    QByteArray added;  // what the writer appends after
};

// `text` in the encoding, with its mark, cut `cut` bytes into the file.
GrowthCase inEncoding(const char* name, const char* text, TextEncoding encoding, qsizetype cut) {
    const QByteArray bytes =
        byteOrderMark(encoding).toByteArray() + encodeText(QString::fromUtf8(text), encoding).bytes;
    return {name, bytes.first(cut), bytes.sliced(cut)};
}

class Growth : public ::testing::TestWithParam<GrowthCase> {};

// The appended bytes come in two writes, cut at every place, each loaded when it comes: the text
// is always exactly what Open would give for the whole file.
TEST_P(Growth, TextIsAsOpenOfTheWholeFile) {
    const GrowthCase& c = GetParam();
    for (qsizetype cut = 0; cut <= c.added.size(); ++cut) {
        SCOPED_TRACE(cut);
        GrowthSession s;
        WriteBytes(s.log, c.before);
        s.open(s.log);
        AppendBytes(s.log, c.added.first(cut));
        s.check();
        // A UTF-8 character that the writer has not finished waits for the rest.
        const QByteArray bytes = ReadBytes(s.log);
        EXPECT_GE(s.state.fileIdentity.size, bytes.size() - 3);
        EXPECT_EQ(s.ui.text,
                  QString::fromUtf8(DecodeDocument(bytes.first(s.state.fileIdentity.size))));
        AppendBytes(s.log, c.added.sliced(cut));
        s.check();
        EXPECT_EQ(s.ui.text, s.textOfWholeFile());
        EXPECT_EQ(s.state.intDocChanged, kFalse);
        EXPECT_TRUE(s.ui.messages.empty());
        expectMatchesFile(s.state.fileIdentity, s.log);
        TextEncoding encoding;
        DecodeDocument(ReadBytes(s.log), &encoding);
        EXPECT_EQ(s.state.encoding, encoding);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, Growth,
    ::testing::Values(GrowthCase{"Lines", "a\r\nb\r\n", "c\r\nd\r\n"},
                      GrowthCase{"UnfinishedLineContinues", "a\r\nhal", "f line\r\nnext"},
                      GrowthCase{"CrWaitsForItsLf", "a\r", "\nb\r\n"},
                      GrowthCase{"CommaAtTheEnd", "a,", "b, c\r\n"},
                      GrowthCase{"QuoteStillOpen", "x\r\n\"a,b", "c\",d\r\n"},
                      GrowthCase{"SpacesBeforeAField", "a\r\n  ", " b\r\n"},
                      GrowthCase{"EmptyFile", "", "a\r\n"},
                      GrowthCase{"Cp932CharacterCutShort",
                                 QByteArrayLiteral("\x83\x54\x81\x5B\x83\x6F\r\n\x92\xC7"),
                                 QByteArrayLiteral("\x8B\x4C\x82\xB5\x82\xBD\x8D\x73\r\n")},
                      GrowthCase{"Cp932AfterAscii", "ascii\r\n",
                                 QByteArrayLiteral("\x93\xfa\x96\x7b\r\n")},
                      GrowthCase{"Utf8", "日本\r\n", "語,です\r\n"},
                      GrowthCase{"Utf8AfterAscii", "ascii\r\n", "日本語\r\n"},
                      GrowthCase{"Utf8WithMark",
                                 "\xEF\xBB\xBF"
                                 "a\r\n",
                                 "b,日本\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Open ends inside a character, an escape sequence, a UTF-16 unit and between the two units of a
// surrogate pair: the decoder's state there goes on with the appended bytes.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Growth,
    ::testing::Values(
        inEncoding("EucJpCharacterCutShort", "日本\r\n語,です\r\n", TextEncoding::EucJp, 7),
        inEncoding("Iso2022JpCharacterCutShort", "日本\r\n語,です\r\nab\r\n",
                   TextEncoding::Iso2022Jp, 16),
        inEncoding("Iso2022JpEscapeCutShort", "日本\r\n語,です\r\n", TextEncoding::Iso2022Jp, 13),
        inEncoding("Utf16LeWithMarkUnitCutShort", "log a,日本\r\n語,です\r\n",
                   TextEncoding::Utf16LeBom, 23),
        inEncoding("Utf16BeWithMarkSurrogatesCutApart", "log a,\U0002000B\r\n\U0002000B,です\r\n",
                   TextEncoding::Utf16BeBom, 16)),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GrowthOfADocument, KeepsTheCaretAndNeedsNoUndoStep) {
    GrowthSession s;
    WriteBytes(s.log, "a\r\nb\r\n");
    s.open(s.log);
    s.ui.Select(1, 1);
    const int undoSteps = s.ui.undoSteps;
    AppendBytes(s.log, "c\r\n");
    s.check();
    EXPECT_EQ(s.ui.text, QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(s.ui.undoSteps, undoSteps);
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

// After Save the file holds the text and a line end: what comes next are new lines after it,
// whatever Open would make of the text's own commas.
TEST(GrowthOfADocument, FollowsTheTextAsSaved) {
    GrowthSession s;
    WriteBytes(s.log, "a\r\n");
    s.open(s.log);
    s.type(QStringLiteral("x,y"));
    s.commands.subSave(0);
    AppendBytes(s.log, "z, w\r\n");
    s.check();
    EXPECT_EQ(s.ui.text, QStringLiteral("x,y\r\nz\r\nw"));
    expectMatchesFile(s.state.fileIdentity, s.log);
}

// The same in the document's encoding, which the typed text may not show: UTF-16 even for ASCII
// (its NULs tell a reader), ISO-2022-JP back in ASCII after the line end.
TEST(GrowthOfADocument, FollowsTheTextAsSavedInTheDocumentsEncoding) {
    const struct {
        TextEncoding encoding;
        const char* typed;
    } cases[] = {{TextEncoding::EucJp, "日本,x"},
                 {TextEncoding::Iso2022Jp, "日本,x"},
                 {TextEncoding::Utf16Le, "x,y"},
                 {TextEncoding::Utf16BeBom, "x,y"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(encodingName(c.encoding).toStdString());
        GrowthSession s;
        WriteBytes(s.log, "a\r\n");
        s.open(s.log);
        s.state.encoding = c.encoding;
        s.type(QString::fromUtf8(c.typed));
        s.commands.subSave(0);
        AppendBytes(s.log, encodeText(QStringLiteral("z, 語\r\n"), c.encoding).bytes);
        s.check();
        EXPECT_EQ(s.ui.text, QString::fromUtf8(c.typed) + QStringLiteral("\r\nz\r\n語"));
        EXPECT_EQ(s.state.encoding, c.encoding);
        EXPECT_TRUE(s.ui.messages.empty());
        expectMatchesFile(s.state.fileIdentity, s.log);
    }
}

// Unsaved changes are left alone when the file grows; Save then offers to take the appended lines
// in first (はい, Enter's answer: both the edit and the lines are kept), to write over them
// (いいえ), or to do nothing (キャンセル).
TEST(GrowthOfADocument, SaveOffersToTakeInTheAppendedLinesFirst) {
    const struct {
        int answer;
        QByteArray file;
        bool changed;
    } cases[] = {
        {msg::kYes, "a typed\r\nサーバが追記した行\r\n", false},
        {msg::kNo, "a typed\r\n", false},
        {msg::kCancel, "a\r\nサーバが追記した行\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        GrowthSession s;
        WriteBytes(s.log, "a\r\n");
        s.open(s.log);
        s.type(QStringLiteral("a typed"));
        AppendBytes(s.log, "サーバが追記した行\r\n");
        s.check();
        EXPECT_EQ(s.ui.text, QStringLiteral("a typed"));
        EXPECT_TRUE(s.ui.messages.empty());

        s.ui.messageAnswers.push_back(c.answer);
        s.commands.subSave(0);
        ASSERT_EQ(s.ui.messages.size(), 1u);
        EXPECT_EQ(s.ui.messages[0].style, msg::kYesNoCancelQuestion);
        EXPECT_TRUE(s.ui.messages[0].text.contains(s.log));
        EXPECT_EQ(ReadBytes(s.log), c.file);
        EXPECT_EQ(s.state.intDocChanged, c.changed ? kTrue : kFalse);
        if (!c.changed) {
            s.commands.subSave(0); // matches the file again: no question
            EXPECT_EQ(s.ui.messages.size(), 1u);
        }
    }
}

// Where the document's end is no longer the end the file left unfinished (here a character the
// writer had not finished, shown as U+FFFD and then deleted), the lines cannot simply follow it:
// Save asks only whether to write over them, and Enter (いいえ) keeps the file.
TEST(GrowthOfADocument, SaveOverAGrowthThatCannotJoinAsksWithNoAsTheDefault) {
    GrowthSession s;
    WriteBytes(s.log, "a\r\n日本\xe3\x81");
    s.open(s.log);
    ASSERT_TRUE(s.ui.text.startsWith(QStringLiteral("a\r\n日本\ufffd")));
    s.type(QStringLiteral("a\r\n日本"));
    AppendBytes(s.log, "\x82\r\n");
    s.ui.messageAnswers.push_back(msg::kNo);
    s.commands.subSave(0);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].style, msg::kYesNoQuestion | msg::kDefaultButton2);
    EXPECT_EQ(ReadBytes(s.log), QByteArray("a\r\n日本あ\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kTrue);
}

TEST(SaveOverAChangedFile, AsksForARewriteAndNotForADeletion) {
    GrowthSession s;
    WriteBytes(s.log, "a\r\n");
    s.open(s.log);
    WriteBytes(s.log, "other program\r\n");
    s.ui.messageAnswers.push_back(msg::kNo);
    s.commands.subSave(0);
    EXPECT_EQ(ReadBytes(s.log), QByteArray("other program\r\n"));

    QFile::remove(s.log);
    s.commands.subSave(0);
    EXPECT_EQ(ReadBytes(s.log), QByteArray("a\r\n"));
    EXPECT_EQ(s.ui.messages.size(), 1u);
}

TEST(ChangedFile, AsksOnceToReadItAgain) {
    GrowthSession s;
    WriteBytes(s.log, "a\r\nb\r\n");
    s.open(s.log);
    WriteBytes(s.log, "x\r\n"); // shorter: rewritten
    s.check(false);             // the window is not active: no question yet
    EXPECT_TRUE(s.ui.messages.empty());

    s.ui.messageAnswers.push_back(msg::kNo);
    s.check();
    s.check();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].style, msg::kYesNoQuestion);
    EXPECT_FALSE(s.ui.messages[0].text.contains(QStringLiteral("失われます")));
    EXPECT_EQ(s.ui.text, QStringLiteral("a\r\nb"));

    // Changed again, with unsaved changes: asked again, saying what would be lost.
    s.type(QStringLiteral("typed"));
    AppendBytes(s.log, "y\r\n");
    s.ui.messageAnswers.push_back(msg::kYes);
    s.check();
    ASSERT_EQ(s.ui.messages.size(), 2u);
    EXPECT_TRUE(s.ui.messages[1].text.contains(QStringLiteral("失われます")));
    EXPECT_EQ(s.ui.text, QStringLiteral("x\r\ny"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    expectMatchesFile(s.state.fileIdentity, s.log);
}

// A file read again after a rewrite keeps the encoding the user chose for it; a document of
// ASCII alone had none, and the rewritten file's bytes decide.
TEST(ChangedFile, ReadAgainInTheDocumentsEncoding) {
    GrowthSession s;
    const QByteArray euc = encodeText(QStringLiteral("完了\r\n"), TextEncoding::EucJp).bytes;
    WriteBytes(s.log, euc);
    s.commands.OpenDocument(s.log, TextEncoding::Cp932); // as 開き直す chose it
    const QByteArray shorter = encodeText(QStringLiteral("了\r\n"), TextEncoding::EucJp).bytes;
    WriteBytes(s.log, shorter); // rewritten
    s.ui.messageAnswers.push_back(msg::kYes);
    s.check();
    EXPECT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.state.encoding, TextEncoding::Cp932);
    EXPECT_EQ(s.ui.text, decodeText(shorter, TextEncoding::Cp932).chopped(2));

    WriteBytes(s.log, "ascii\r\n");
    s.open(s.log);
    WriteBytes(s.log, euc);
    s.ui.messageAnswers.push_back(msg::kYes);
    s.check();
    EXPECT_EQ(s.ui.messages.size(), 2u);
    EXPECT_EQ(s.state.encoding, TextEncoding::EucJp);
    EXPECT_EQ(s.ui.text, QStringLiteral("完了"));
}

TEST(ChangedFile, RotationAndDeletionAreNoGrowth) {
    GrowthSession s;
    WriteBytes(s.log, "a\r\n");
    s.open(s.log);
    ASSERT_TRUE(QFile::rename(s.log, s.log + QStringLiteral(".1")));
    s.check();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].style, msg::kInformation);
    s.check();
    EXPECT_EQ(s.ui.messages.size(), 1u);

    WriteBytes(s.log, "a\r\nnew file\r\n"); // the new log begins as the old one did
    s.ui.messageAnswers.push_back(msg::kNo);
    s.check();
    ASSERT_EQ(s.ui.messages.size(), 2u);
    EXPECT_EQ(s.ui.messages[1].style, msg::kYesNoQuestion);
    EXPECT_EQ(s.ui.text, QStringLiteral("a"));
}

// A growth that cannot be loaded says so once and stops loading, leaving the text as it was.
TEST(GrowthOfADocument, AFailureIsToldOnce) {
    GrowthSession s;
    WriteBytes(s.log, "a\r\n");
    s.open(s.log);
    AppendBytes(s.log, QByteArray("b\0c\r\n", 5));
    s.check();
    AppendBytes(s.log, "d\r\n");
    s.check();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.text, QStringLiteral("a"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

// A large growth is read as long work, which the user may stop: the text stays as it was, and
// nothing more is loaded until the document matches its file again.
TEST(GrowthOfADocument, ALargeOneRunsAsLongWorkThatCanBeStopped) {
    QByteArray large;
    while (large.size() < 5 * 1024 * 1024)
        large += "12:00 一行のログ,そのあと\r\n";
    for (const bool cancel : {false, true}) {
        GrowthSession s;
        WriteBytes(s.log, "a\r\n");
        s.open(s.log);
        s.ui.longWorkLabels.clear();
        s.ui.cancelLongWorkAfter = cancel ? 0 : -1;
        AppendBytes(s.log, large);
        s.check();
        EXPECT_EQ(s.ui.longWorkLabels,
                  QStringList{QStringLiteral("追記された行を読み込んでいます…")});
        EXPECT_TRUE(s.ui.messages.empty());
        EXPECT_EQ(s.state.intDocChanged, kFalse);
        if (!cancel) {
            EXPECT_EQ(s.ui.text, s.textOfWholeFile());
            continue;
        }
        EXPECT_EQ(s.ui.text, QStringLiteral("a"));
        s.ui.cancelLongWorkAfter = -1;
        AppendBytes(s.log, "b\r\n");
        s.check();
        EXPECT_EQ(s.ui.text, QStringLiteral("a"));
        s.ui.messageAnswers.push_back(msg::kYes); // the file changed since: overwrite it
        s.commands.subSave(0);
        AppendBytes(s.log, "c\r\n");
        s.check();
        EXPECT_EQ(s.ui.text, QStringLiteral("a\r\nc"));
    }
}

} // namespace
} // namespace quirna::test

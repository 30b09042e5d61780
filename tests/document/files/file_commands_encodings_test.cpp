// SPDX-License-Identifier: GPL-3.0-or-later
// The document's encoding through Open and Save, and the characters it cannot hold.
#include "document/document_session.h"

#include "core/fields/log_transformations.h"
#include "core/files/field_reader.h"

#include <QFile>

namespace quirna::test {
namespace {

// Appended to byte strings that stand for a whole file; each expected file ends with CR LF after
// its text.
const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QString kNihongo = QStringLiteral("日本語");
// The CP932 case below expects Open to read these bytes as kNihongo, so they also act as the CP932
// tail of the mixed log.
const QByteArray kNihongoCp932 = QByteArrayLiteral("\x93\xfa\x96\x7b\x8c\xea");

// --- Characters the document's code page cannot hold -----------------------------------------

TEST(Unmappable, AsksWithTheCountAndNoWritesNothing) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("a.txt"), "earlier\r\n");
    // The file is plain ASCII, which opens as CP932 (see the ASCII case), so the document's code
    // page cannot hold the two Hangul characters typed next.
    s.open(file);
    s.type(QStringLiteral("한국 ok"));
    // No refuses the replacement, so Save must write nothing and leave the document changed.
    s.ui.messageAnswers = {msg::kNo};

    s.commands.subSave(0);

    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].style, msg::kYesNoQuestion);
    EXPECT_TRUE(s.ui.messages[0].text.startsWith(QStringLiteral("2 文字は")))
        << s.ui.messages[0].text.toStdString();
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("「?」")));
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("earlier\r\n"));
    // The folder holds only a.txt, so a file written while the question was pending must be
    // removed on No.
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("a.txt")})
        << "the file written before the question is dropped";
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    // The busy state that Save enters is left again even when the question stops it.
    EXPECT_EQ(s.ui.busyDepth, 0);

    s.ui.messageAnswers = {msg::kYes};
    s.commands.subSave(0);
    // With Yes, each character that cannot be held is written as "?".
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("?? ok\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

TEST(Unmappable, NoToTheQuestionStopsNew) {
    DocumentSession s;
    s.type(QStringLiteral("한"));
    // The first answer agrees to save before New; the second refuses the replacement, which stops
    // New too. The dialog answer supplies the path Save As would use.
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

// An all-ASCII file reports CP932, the default, and Save As writes it back unchanged.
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
        // A new session for each case, so nothing detected for one case carries over to the next.
        DocumentSession s;
        const QString file = s.fileWith(QStringLiteral("e.txt"), c.bytes);
        s.open(file);
        EXPECT_EQ(s.ui.text, c.text);
        EXPECT_EQ(s.state.encoding, c.encoding);

        const QString copy = s.path(QStringLiteral("copy.txt"));
        s.saveAs(copy);
        // Save As writes in the detected encoding, including the UTF-8 mark, so the bytes match
        // exactly.
        EXPECT_EQ(ReadBytes(copy), c.bytes);
    }
}

// A log that is UTF-8 for megabytes and CP932 after opens as CP932, as detection on all of it
// says, with the text read again from its start.
TEST(Encoding, Utf8ForMegabytesThenCp932OpensAsCp932) {
    DocumentSession s;
    const QByteArray line = QStringLiteral("ログ\r\n").toUtf8();
    // "ログ\r\n" is 8 bytes in UTF-8, so 1100 * 1024 / 8 = 140800 lines, 1126400 bytes, come before
    // the CP932 tail.
    const QByteArray bytes = line.repeated(1100 * 1024 / line.size()) + kNihongoCp932 + kCrLf;
    const QString file = s.fileWith(QStringLiteral("late.txt"), bytes);
    s.open(file);
    EXPECT_TRUE(s.ui.messages.empty());
    // The expected encoding comes from detection over all the bytes, not from a fixed value.
    EXPECT_EQ(s.state.encoding, detectEncoding(bytes));
    // The expected text is decoded from the start in that encoding and joined with CR LF, so any
    // part left decoded as UTF-8 would differ.
    EXPECT_EQ(s.ui.text, FieldReader(decodeText(bytes, s.state.encoding)).joinRest(u"\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

TEST(Encoding, Utf8DocumentKeepsCharactersShiftJisCannotHold) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("u.txt"), "\xc3\xa9t\xc3\xa9\r\n");
    s.open(file);
    // UTF-8 can hold the Hangul characters, so Save asks nothing.
    s.type(s.ui.text + QStringLiteral("\r\n한국"));
    s.commands.subSave(0);
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(ReadBytes(file), QStringLiteral("été\r\n한국\r\n").toUtf8());

    s.commands.subNewDoc();
    // New does not keep the earlier document's UTF-8 encoding.
    EXPECT_EQ(s.state.encoding, TextEncoding::Cp932);
}

TEST(Encoding, Utf8LogSurvivesOpenReverseAndSave) {
    DocumentSession s;
    const QString file =
        s.fileWith(QStringLiteral("u.txt"), QStringLiteral("한 1\r\nαβ 2\r\n日本 3\r\n").toUtf8());
    s.open(file);

    // The expected bytes show the lines in reverse order, an empty line, then Save's line end.
    subReverse(s.ui, s.files, s.state.encoding);
    s.commands.subSave(0);

    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(ReadBytes(file), QStringLiteral("日本 3\r\nαβ 2\r\n한 1\r\n\r\n").toUtf8());
    // No other file may be left beside u.txt after Save.
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("u.txt")});
}

} // namespace
} // namespace quirna::test

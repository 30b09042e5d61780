// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields/log_transformations.h"
#include "document/files/encoding_commands.h"

#include "document/document_session.h"

using namespace quirna;
using namespace quirna::test;

namespace {

// A file's bytes: byteOrderMark for the encoding, then the encoded text, so the Bom encodings get
// their mark in front.
QByteArray encoded(const QString& text, TextEncoding encoding) {
    return byteOrderMark(encoding).toByteArray() + encodeText(text, encoding).bytes;
}

// Adds the encoding commands, built on the same window, file commands and document state as the
// session's Open and Save.
struct EncodingSession : DocumentSession {
    EncodingCommands encodingCommands{ui, commands, state};
};

} // namespace

// Characters the document's encoding cannot hold are counted and asked about in every encoding;
// No leaves the file as it was.
TEST(EncodingUnmappable, AsksInTheDocumentsEncoding) {
    for (const TextEncoding encoding : {TextEncoding::EucJp, TextEncoding::Iso2022Jp}) {
        SCOPED_TRACE(encodingName(encoding).toStdString());
        EncodingSession s;
        const QByteArray before = encoded(QStringLiteral("設定を読み込みました\r\n"), encoding);
        const QString file = s.fileWith(QStringLiteral("a.txt"), before);
        s.open(file);
        ASSERT_EQ(s.state.encoding, encoding);
        // The two Hangul characters fit neither encoding, hence the count of 2 in the question.
        s.type(s.ui.text + QStringLiteral(" 한국"));
        // The queued No answers the one question, so the save stops and the file keeps its earlier
        // bytes.
        s.ui.messageAnswers = {msg::kNo};

        s.commands.subSave(0);

        ASSERT_EQ(s.ui.messages.size(), 1u);
        EXPECT_TRUE(s.ui.messages[0].text.startsWith(QStringLiteral("2 文字は")));
        EXPECT_TRUE(s.ui.messages[0].text.contains(encodingName(encoding)));
        EXPECT_EQ(ReadBytes(file), before);

        // Yes writes anyway, each character that cannot be held becoming ?.
        s.ui.messageAnswers = {msg::kYes};
        s.commands.subSave(0);
        EXPECT_EQ(ReadBytes(file),
                  encoded(QStringLiteral("設定を読み込みました ??\r\n"), encoding));
    }
}

// UTF-16 holds every character; its line ends are UTF-16 too, whatever the file had.
TEST(EncodingUtf16, LineEndsOfEveryKindOpenAndSaveAsCrLf) {
    for (const TextEncoding encoding : {TextEncoding::Utf16LeBom, TextEncoding::Utf16Be}) {
        for (const QString& lineEnd :
             {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
            EncodingSession s;
            const QString file =
                s.fileWith(QStringLiteral("u.txt"), encoded(QStringLiteral("12:00 ログ") + lineEnd +
                                                                QStringLiteral("한국") + lineEnd,
                                                            encoding));
            s.open(file);
            EXPECT_EQ(s.state.encoding, encoding);
            // Whatever the file used, the text holds CRLF between lines and no line end after the
            // last.
            EXPECT_EQ(s.ui.text, QStringLiteral("12:00 ログ\r\n한국"));
            s.commands.subSave(0);
            EXPECT_TRUE(s.ui.messages.empty());
            // Save writes the final line end back, as CRLF in the file's encoding.
            EXPECT_EQ(ReadBytes(file), encoded(QStringLiteral("12:00 ログ\r\n한국\r\n"), encoding));
        }
    }
}

// In ISO-2022-JP and UTF-16 a byte 0x2C, 0x22 or 0x20 is often half of a Japanese character:
// the field rules must never cut or drop at it.
TEST(EncodingFields, ApplyToCharactersNotBytes) {
    const QString text = QStringLiteral("漢丬† \"a,b\"");
    // In the ISO-2022-JP bytes, ESC $ B starts two-byte characters and ESC ( B returns to ASCII,
    // so the comma in x,y is the only one that is a character.
    const std::pair<TextEncoding, QByteArray> cases[] = {
        {TextEncoding::Utf16Le, encoded(text + QStringLiteral("\r\n"), TextEncoding::Utf16Le)},
        {TextEncoding::Iso2022Jp, QByteArray("\x1B$B0,0\"0 \x1B(B x,y\r\n")},
    };
    for (const auto& [encoding, bytes] : cases) {
        EncodingSession s;
        s.open(s.fileWith(QStringLiteral("f.txt"), bytes));
        EXPECT_EQ(s.state.encoding, encoding);
        // In both cases only the comma that is a character becomes a line break; nothing is cut
        // inside the wider characters.
        const QString expected =
            encoding == TextEncoding::Utf16Le
                ? QStringLiteral("漢丬† \"a\r\nb\"")
                : decodeText("\x1B$B0,0\"0 \x1B(B x", encoding) + QStringLiteral("\r\ny");
        EXPECT_EQ(s.ui.text, expected);
    }
}

TEST(EncodingChoice, ChangesWhatSaveWritesAndMarksTheDocumentChanged) {
    EncodingSession s;
    const QString file = s.fileWith(QStringLiteral("c.txt"),
                                    encoded(QStringLiteral("日本語\r\n"), TextEncoding::Cp932));
    s.open(file);
    s.encodingCommands.ChooseEncoding(TextEncoding::Cp932);
    EXPECT_EQ(s.state.intDocChanged, kFalse) << "the same encoding changes nothing";

    // A different encoding marks the document changed though no character changed, so Save writes
    // the new bytes and clears the flag.
    s.encodingCommands.ChooseEncoding(TextEncoding::Utf16BeBom);
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    s.commands.subSave(0);
    EXPECT_EQ(ReadBytes(file), encoded(QStringLiteral("日本語\r\n"), TextEncoding::Utf16BeBom));
    EXPECT_EQ(s.state.intDocChanged, kFalse);

    s.open(file);
    EXPECT_EQ(s.state.encoding, TextEncoding::Utf16BeBom);
}

TEST(EncodingReopen, ReadsTheFileAgainInTheChosenEncoding) {
    EncodingSession s;
    const QByteArray euc = encoded(QStringLiteral("完了\r\n"), TextEncoding::EucJp);
    const QString file = s.fileWith(QStringLiteral("r.txt"), euc);
    s.open(file);
    ASSERT_EQ(s.ui.text, QStringLiteral("完了"));

    // The same bytes are read again as CP932: the four bytes of the two EUC-JP characters, the
    // line end left out.
    s.encodingCommands.Reopen(TextEncoding::Cp932);
    EXPECT_TRUE(s.ui.messages.empty()) << "nothing to ask while unchanged";
    EXPECT_EQ(s.ui.text, decodeText(euc.first(4), TextEncoding::Cp932));
    EXPECT_EQ(s.state.encoding, TextEncoding::Cp932);
    EXPECT_EQ(s.state.intDocChanged, kFalse);

    // Unsaved changes: Cancel keeps everything, No drops the changes and reads the file again.
    s.type(QStringLiteral("typed"));
    // Cancel answers the question about the typed text, and text and encoding stay.
    s.ui.messageAnswers = {msg::kCancel};
    s.encodingCommands.Reopen(TextEncoding::EucJp);
    EXPECT_EQ(s.ui.text, QStringLiteral("typed"));
    EXPECT_EQ(s.state.encoding, TextEncoding::Cp932);

    s.ui.messageAnswers = {msg::kNo};
    s.encodingCommands.Reopen(TextEncoding::EucJp);
    // One question came from the Cancel round and one from this; No discards the typed text and
    // reads the file in EUC-JP.
    EXPECT_EQ(s.ui.messages.size(), 2u);
    EXPECT_EQ(s.ui.text, QStringLiteral("完了"));
    EXPECT_EQ(s.state.encoding, TextEncoding::EucJp);
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    EXPECT_EQ(ReadBytes(file), euc);
}

// A mark chosen for a file without one takes no character; a file's own mark stays.
TEST(EncodingReopen, KeepsTheFilesByteOrderMarkAsItIs) {
    EncodingSession s;
    const QString bare = s.fileWith(QStringLiteral("b.txt"),
                                    encoded(QStringLiteral("ab\r\n"), TextEncoding::Utf16Le));
    s.open(bare);
    // The file has no mark, so choosing the marked UTF-16LE shows the same text and keeps the
    // encoding without a mark.
    s.encodingCommands.Reopen(TextEncoding::Utf16LeBom);
    EXPECT_EQ(s.ui.text, QStringLiteral("ab"));
    EXPECT_EQ(s.state.encoding, TextEncoding::Utf16Le);

    const QString marked = s.fileWith(QStringLiteral("m.txt"),
                                      encoded(QStringLiteral("ab\r\n"), TextEncoding::Utf8Bom));
    s.open(marked);
    // The other way round: the file's mark is kept, not shown as text, though plain UTF-8 was
    // chosen.
    s.encodingCommands.Reopen(TextEncoding::Utf8);
    EXPECT_EQ(s.ui.text, QStringLiteral("ab"));
    EXPECT_EQ(s.state.encoding, TextEncoding::Utf8Bom);
}

TEST(EncodingReopen, ANewDocumentHasNoFileToReadAgain) {
    EncodingSession s;
    s.type(QStringLiteral("new"));
    // With no file behind the document, Reopen shows one message and changes neither the text nor
    // the encoding, which stays CP932 as a new session starts.
    s.encodingCommands.Reopen(TextEncoding::EucJp);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.text, QStringLiteral("new"));
    EXPECT_EQ(s.state.encoding, TextEncoding::Cp932);
}

// The work file of a transformation holds the text of a document in the new encodings as UTF-8,
// so a rewrite never loses a character; Save then writes the document's own encoding.
TEST(EncodingWorkFile, HoldsTheNewEncodingsLosslessly) {
    for (const TextEncoding encoding :
         {TextEncoding::EucJp, TextEncoding::Iso2022Jp, TextEncoding::Utf16Le}) {
        SCOPED_TRACE(encodingName(encoding).toStdString());
        EncodingSession s;
        const QString file = s.fileWith(QStringLiteral("w.txt"),
                                        encoded(QStringLiteral("接続 1\r\n切断 2\r\n"), encoding));
        s.open(file);
        s.type(s.ui.text + QStringLiteral("\r\n한국 3"));

        // The transformation works through work.dat in the program folder, which the session set
        // to its temporary folder.
        subLineins(s.ui, s.files, s.state.encoding);

        // Each line, the typed Hangul line too, is followed by a line of 20 dashes, and the last
        // line gains a line end.
        const QString lines = QStringLiteral("接続 1\r\n%1\r\n切断 2\r\n%1\r\n한국 3\r\n%1\r\n")
                                  .arg(QString(20, u'-'));
        EXPECT_EQ(s.ui.text, lines);
        // The work file keeps the original lines, Hangul included, as UTF-8, though EUC-JP and
        // ISO-2022-JP cannot hold it.
        EXPECT_EQ(ReadBytes(s.path(QStringLiteral("work.dat"))),
                  QStringLiteral("接続 1\r\n切断 2\r\n한국 3\r\n").toUtf8());
        EXPECT_EQ(s.state.encoding, encoding);
    }
}

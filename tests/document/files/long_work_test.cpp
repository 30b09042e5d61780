// SPDX-License-Identifier: GPL-3.0-or-later
// Open, Save and the transformations as long work: chunked reading, the memory check and the
// user's cancel.
#include "document/document_session.h"

#include "core/fields/log_transformations.h"
#include "core/files/field_reader.h"
#include "core/platform/program_folder.h"

#include <QFile>

namespace quirna::test {
namespace {

// What Open showed before it read in chunks: the fields of the decoded text joined with CR LF.
QString oldOpenText(const QByteArray& bytes) {
    const TextEncoding encoding = detectEncoding(bytes);
    return FieldReader(
               decodeText(QByteArrayView(bytes).sliced(byteOrderMark(encoding).size()), encoding))
        .joinRest(u"\r\n");
}

// A log of more than two 4 MiB chunks with every kind of field, `tail` at its end.
QByteArray bigLog(const QByteArray& line, const QByteArray& tail) {
    QByteArray log;
    while (log.size() < 9 * 1024 * 1024)
        log += line;
    return log + tail;
}

struct ChunkedCase {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
};

TEST(ChunkedOpen, GivesWhatTheWholeFileGaveBefore) {
    const QByteArray cp932Line = "12:00 \x93\xfa\x96\x7b,\"a,b\"c  , x\r\n\x82\xa0\xb1\rz\n";
    const QByteArray utf8Line = "12:00 \xe6\x97\xa5, \"q\" \r\n";
    const ChunkedCase cases[] = {
        // an odd line length puts lead|trail and CR|LF on chunk boundaries somewhere
        {"CP932", bigLog(cp932Line, "\x81"), TextEncoding::Cp932},
        {"UTF-8", bigLog(utf8Line, "end"), TextEncoding::Utf8},
        // valid UTF-8 for two chunks, then a byte that is not
        {"UTF-8 until the end", bigLog(utf8Line, "\x82\xa0"), TextEncoding::Cp932},
        // ASCII for more than a chunk before the first Japanese
        {"ASCII first", bigLog("plain line, two\r\n", "\x93\xfa\r\n"), TextEncoding::Cp932},
        {"ASCII only", bigLog("plain line\r\n", ""), TextEncoding::Cp932},
        {"UTF-8 with BOM", "\xef\xbb\xbf" + bigLog(utf8Line, "\xff"), TextEncoding::Utf8Bom},
    };
    for (const ChunkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSession s;
        s.open(s.fileWith(QStringLiteral("big.txt"), c.bytes));
        EXPECT_TRUE(s.ui.messages.empty());
        EXPECT_EQ(s.state.encoding, c.encoding);
        EXPECT_TRUE(s.ui.text == oldOpenText(c.bytes)); // no dump of megabytes on failure
        EXPECT_EQ(s.ui.longWorkLabels.back(), QStringLiteral("読み込んでいます…"));
    }
}

TEST(OpenMemory, RefusesALogThatWouldNotFitAndSaysHowMuch) {
    DocumentSession s;
    const QString earlier = s.fileWith(QStringLiteral("earlier.txt"), "earlier\r\n");
    s.open(earlier);
    s.commands.SetAvailableMemoryProbe([] { return qint64(50) * 1000 * 1000; });
    const QString big = s.fileWith(QStringLiteral("big.txt"), bigLog("\x93\xfa\x96\x7b\r\n", ""));

    s.open(big);

    ASSERT_EQ(s.ui.messages.size(), 1u);
    const QString& message = s.ui.messages[0].text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("ファイルを開くにはメモリが約 ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(" MB 必要ですが、使えるのは約 50 MB です: ") + big))
        << message.toStdString();
    EXPECT_EQ(s.ui.text, QStringLiteral("earlier"));
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + earlier);

    s.commands.SetAvailableMemoryProbe([] { return qint64(-1); }); // unknown: no limit
    s.open(big);
    EXPECT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + big);
}

// --- The user's cancel changes nothing and tells nothing ------------------------------------

TEST(Cancel, OpenLeavesTheDocument) {
    DocumentSession s;
    const QString earlier = s.fileWith(QStringLiteral("earlier.txt"), "earlier\r\n");
    s.open(earlier);
    s.ui.cancelLongWorkAfter = 0;

    s.open(s.fileWith(QStringLiteral("other.txt"), "other\r\n"));

    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.ui.text, QStringLiteral("earlier"));
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + earlier);
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    EXPECT_EQ(s.ui.undoClears, 1);
    EXPECT_EQ(s.ui.busyDepth, 0);
}

TEST(Cancel, SaveLeavesTheFile) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("a.txt"), "earlier\r\n");
    s.open(file);
    s.type(QStringLiteral("edited"));
    s.ui.cancelLongWorkAfter = 0;

    s.commands.subSave(0);

    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("earlier\r\n"));
    EXPECT_EQ(s.ui.text, QStringLiteral("edited"));
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    EXPECT_EQ(s.files.OpenCount(), 0);
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(s.ui.longWorkLabels.back(), QStringLiteral("保存しています…"));
}

TEST(Cancel, TransformationsLeaveTheTextAndTheWorkFile) {
    for (const auto command : {&subReverse, &subTailcut, &subLineins}) {
        DocumentSession s;
        const QString workFile = JoinProgramFolder(s.dir.path(), kWorkFileName);
        WriteBytes(workFile, "old\r\n");
        s.ui.PresetText(QStringLiteral("b\r\na(1)"));
        if (command == &subTailcut)
            s.ui.promptAnswers.push_back(QStringLiteral("("));
        s.ui.cancelLongWorkAfter = 0;

        command(s.ui, s.files, TextEncoding::Cp932, {});

        EXPECT_EQ(s.ui.text, QStringLiteral("b\r\na(1)"));
        EXPECT_EQ(s.ui.changeCount, 0);
        EXPECT_EQ(s.ui.undoSteps, 0);
        EXPECT_EQ(s.ui.busyDepth, 0);
        EXPECT_EQ(s.files.OpenCount(), 0);
        EXPECT_EQ(ReadBytes(workFile), QByteArrayLiteral("old\r\n"));
        EXPECT_EQ(s.ui.longWorkLabels, QStringList{QStringLiteral("ログを編集しています…")});
    }
}

} // namespace
} // namespace quirna::test

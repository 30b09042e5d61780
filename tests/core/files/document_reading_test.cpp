// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/document_reading.h"

#include "core/files/field_reader.h"
#include "core/platform/failure.h"
#include "support/test_files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

class Uncancelled : public WorkProgress {
  public:
    void Report(qint64 done, qint64 total) override {
        EXPECT_LE(done, total);
        EXPECT_GE(done, last);
        last = done;
    }
    bool CancelRequested() const override { return false; }
    qint64 last = 0;
};

// Every corpus file read in chunks of a few bytes, so that the look ahead of the encoding
// detection reads from the file across many chunks, against what Open showed before; with the
// sink on the caller's thread and on a second one.
TEST(ReadDocument, SmallChunksGiveTheOldTextOfEveryCorpusFile) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir corpora(QStringLiteral(QUIRNA_SOURCE_DIR "/fuzz/corpus"));
    for (const QString& corpus : corpora.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(corpora.filePath(corpus));
        for (const QString& name : folder.entryList(QDir::Files)) {
            const QString path = folder.filePath(name);
            const QByteArray bytes = test::ReadBytes(path);
            const TextEncoding expected = detectEncoding(bytes);
            const QByteArrayView body =
                QByteArrayView(bytes).sliced(byteOrderMark(expected).size());
            const QByteArray oldText =
                FieldReader(decodeText(body, expected)).joinRest(u"\r\n").toUtf8();
            for (const qsizetype chunk : {1, 3, 4096}) {
                for (const qint64 overlapFrom : {kOverlapFromBytes, qint64(0)}) {
                    SCOPED_TRACE(corpus.toStdString() + '/' + name.toStdString() + " chunk " +
                                 std::to_string(chunk) + " overlap from " +
                                 std::to_string(overlapFrom));
                    ChunkedFileReader file(path, false);
                    QByteArray text;
                    Uncancelled progress;
                    EXPECT_EQ(ReadDocument(
                                  file, [&text](QByteArrayView piece) { text += piece; }, progress,
                                  chunk, overlapFrom),
                              expected);
                    EXPECT_EQ(text, oldText);
                    EXPECT_EQ(progress.last, bytes.size());
                }
            }
        }
    }
}

// Log-like texts long enough for the codecs' and the joiner's blocks of sixteen bytes, with
// every field rule's delimiter and Japanese among the ASCII, in every encoding and in pieces of
// every size up to a few blocks: the same text as FieldReader gives on the whole decoded text.
TEST(DocumentDecoder, LongTextsJoinInEveryEncodingAsFieldReaderDoes) {
    const QString tokens[] = {
        QStringLiteral("2024-05-01 12:00:00 [INFO] "),
        QStringLiteral("接続を開始します"),
        QStringLiteral("\r\n"),
        QStringLiteral(", "),
        QStringLiteral(","),
        QStringLiteral("\""),
        QStringLiteral(" "),
        QStringLiteral("\n"),
        QStringLiteral("\r"),
        QStringLiteral("ok"),
        QStringLiteral("ｱｲｳ"),
        QStringLiteral("é"),
        QStringLiteral("abcdefghijklmnopq"),
    };
    QRandomGenerator random(15);
    for (int round = 0; round < 40; ++round) {
        QString text;
        while (text.size() < 600)
            text += tokens[random.bounded(int(std::size(tokens)))];
        for (const TextEncoding encoding :
             {TextEncoding::Cp932, TextEncoding::Utf8, TextEncoding::EucJp, TextEncoding::Iso2022Jp,
              TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
            const QByteArray bytes = encodeText(text, encoding).bytes;
            const QByteArray expected =
                FieldReader(decodeText(bytes, encoding)).joinRest(u"\r\n").toUtf8();
            const qsizetype pieceBytes = 1 + random.bounded(80);
            QByteArray joined;
            DocumentDecoder decoder(
                {}, [&joined](QByteArrayView piece) { joined += piece; }, encoding);
            for (qsizetype at = 0; at < bytes.size(); at += pieceBytes)
                decoder.decode(QByteArrayView(bytes).sliced(at).first(
                    std::min(pieceBytes, bytes.size() - at)));
            decoder.finish();
            ASSERT_EQ(joined, expected) << encodingName(encoding).toStdString() << " in pieces of "
                                        << pieceBytes << ": " << text.toStdString();
        }
    }
}

// The look ahead grows from a few kilobytes: a UTF-8 character cut where one look ends, and a
// byte that is not UTF-8 far beyond the first look, decide as over the whole file.
TEST(DetectEncodingAhead, DecidesAsTheWholeFileBeyondTheFirstLook) {
    QTemporaryDir scratch;
    const QByteArray kana = "\xE3\x81\x82"; // あ in UTF-8
    const QByteArray cut = QByteArray(4095, 'a') + kana + QByteArray(30000, 'b');
    const QByteArray lateCp932 = "x" + kana + QByteArray(50000, 'c') + "\x82\xA0";
    const QByteArray cutAtTheEnd = "y" + kana + QByteArray(9000, 'd') + kana.first(2);
    const QByteArray onlyACut = QByteArray(9000, 'e') + kana.first(2);
    const std::pair<QByteArray, TextEncoding> cases[] = {
        {cut, TextEncoding::Utf8},
        {lateCp932, TextEncoding::Cp932},
        {cutAtTheEnd, TextEncoding::Utf8}, // a character cut by the end, as in a growing log
        {onlyACut, TextEncoding::Cp932},
    };
    for (const auto& [bytes, expected] : cases) {
        const QString path = scratch.filePath(QStringLiteral("ahead.txt"));
        test::WriteBytes(path, bytes);
        ChunkedFileReader file(path, false);
        const qsizetype firstNonAscii = bytes.indexOf(kana.first(1));
        EXPECT_EQ(DetectEncodingAhead(file, firstNonAscii), expected);
        EXPECT_EQ(detectEncoding(bytes), expected);
    }
}

// Open takes UTF-8 after a megabyte of it and reads each byte once; bytes further on that are
// not UTF-8 (a CP932 line, a sequence cut by the file's end) make ReadDocument give up with the
// encoding detectEncoding finds, the one time the file is read again.
TEST(ReadDocument, Utf8ForAMegabyteIsCheckedToTheEnd) {
    QTemporaryDir scratch;
    const QByteArray utf8 = QStringLiteral("10:00 設定を読み込みました\r\n").toUtf8();
    const QByteArray megabytes = "start\r\n" + utf8.repeated(1200 * 1024 / utf8.size());
    const QByteArray cases[] = {
        megabytes,
        megabytes + encodeText(QStringLiteral("完了\r\n"), TextEncoding::Cp932).bytes,
        megabytes + encodeText(QStringLiteral("完了\r\n"), TextEncoding::EucJp).bytes,
        megabytes + utf8.first(utf8.indexOf('\xE8') + 2),
    };
    for (const QByteArray& bytes : cases) {
        const QString path = scratch.filePath(QStringLiteral("log.txt"));
        test::WriteBytes(path, bytes);
        ChunkedFileReader file(path, true);
        Uncancelled progress;
        const TextEncoding expected = detectEncoding(bytes);
        try {
            EXPECT_EQ(ReadDocument(
                          file, [](QByteArrayView) {}, progress),
                      TextEncoding::Utf8);
            EXPECT_EQ(expected, TextEncoding::Utf8);
        } catch (const NotUtf8AfterAll& notUtf8) {
            EXPECT_EQ(notUtf8.encoding, expected);
            EXPECT_NE(expected, TextEncoding::Utf8);
        }
    }
}

TEST(ReadDocument, RefusesANulByteInALaterChunk) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("nul.txt"));
    test::WriteBytes(path, QByteArray(100, 'a') + QByteArray(1, '\0'));
    ChunkedFileReader file(path, true);
    Uncancelled progress;
    try {
        ReadDocument(
            file, [](QByteArrayView) {}, progress, 16);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), Failure::kBinaryFile);
        EXPECT_TRUE(failure.description().contains(path));
    }
}

class CancelledAfter : public WorkProgress {
  public:
    explicit CancelledAfter(int reports) : left(reports) {}
    void Report(qint64, qint64) override { --left; }
    bool CancelRequested() const override { return left <= 0; }
    int left;
};

// With the sink on a second thread: a cancel on the reading side stops both, and the sink's
// failure comes out of ReadDocument.
TEST(ReadDocument, OverlappedStopsOnACancelOrASinkFailure) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("log.txt"));
    test::WriteBytes(path, QByteArray(64 * 1024, 'a'));

    ChunkedFileReader cancelledFile(path, false);
    CancelledAfter cancelled(2);
    try {
        ReadDocument(
            cancelledFile, [](QByteArrayView) {}, cancelled, 1024, 0);
        FAIL() << "no cancel";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), Failure::kCancelled);
    }

    ChunkedFileReader failingFile(path, false);
    Uncancelled progress;
    EXPECT_THROW(
        ReadDocument(
            failingFile, [](QByteArrayView) { throw std::bad_alloc(); }, progress, 1024, 0),
        std::bad_alloc);
}

} // namespace

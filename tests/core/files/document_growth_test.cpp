// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/document_growth.h"

#include "core/encoding/utf8_decoding.h"
#include "core/files/document_decoder.h"
#include "core/platform/failure.h"
#include "core/platform/ui_services.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

// What Open shows for the file now, with how its reading ended.
QByteArray openFile(const QString& path, DocumentFileEnd& end) {
    ChunkedFileReader file(path, true);
    QByteArray text;
    NeverCancelled progress;
    ReadDocument(
        file, [&text](QByteArrayView piece) { text += piece; }, progress, 7, kOverlapFromBytes,
        &end);
    return text;
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Every corpus file cut in three places: the first part opened, the rest appended and loaded
// as growth. Where the first part decides the encoding as the whole file does (or leaves it
// open, all ASCII), the text is exactly what Open gives for the whole file.
TEST(ReadGrowth, EveryCorpusFileGrownGivesTheTextOfTheWhole) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString path = scratch.filePath(QStringLiteral("grown.txt"));
    const QDir corpora(QStringLiteral(QUIRNA_SOURCE_DIR "/fuzz/corpus"));
    int compared = 0;
    int cases = 0;
    for (const QString& corpus : corpora.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(corpora.filePath(corpus));
        for (const QString& name : folder.entryList(QDir::Files)) {
            const QByteArray bytes = test::ReadBytes(folder.filePath(name));
            for (const qsizetype cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
                // Open and the growth refuse a NUL byte but in UTF-16.
                if (cut < 0 || (bytes.contains('\0') && !isUtf16(detectEncoding(bytes.first(cut)))))
                    continue;
                SCOPED_TRACE(corpus.toStdString() + '/' + name.toStdString() + " cut at " +
                             std::to_string(cut));
                ++cases;
                test::WriteBytes(path, bytes.first(cut));
                DocumentFileEnd end;
                QByteArray text = openFile(path, end);
                ASSERT_TRUE(text.endsWith(end.continuation.unfinished));
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write(bytes.sliced(cut));
                file.close();

                NeverCancelled progress;
                const std::optional<DocumentGrowth> growth =
                    ReadGrowth(path, end.identity, end.continuation, progress);
                ASSERT_TRUE(growth.has_value());
                text.chop(end.continuation.unfinished.size());
                text += growth->text;
                EXPECT_GE(growth->identity.size, bytes.size() - 3);
                EXPECT_EQ(growth->continuation.hasher.size(), growth->identity.size);

                const QByteArray first = bytes.first(cut);
                const bool sameDecision =
                    isAscii(first) || detectEncoding(first) == detectEncoding(bytes);
                if (!sameDecision || growth->identity.size != bytes.size())
                    continue;
                ++compared;
                EXPECT_EQ(text, DecodeDocument(bytes));
            }
        }
    }
    EXPECT_GT(compared, cases / 2);
}

TEST(ReadGrowth, AnotherFileUnderTheNameIsNoGrowth) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("log.txt"));
    test::WriteBytes(path, "a\r\nb\r\n");
    DocumentFileEnd end;
    openFile(path, end);
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".1")));
    test::WriteBytes(path, "a\r\nb\r\nc\r\n");
    NeverCancelled progress;
    EXPECT_FALSE(ReadGrowth(path, end.identity, end.continuation, progress).has_value());
}

} // namespace

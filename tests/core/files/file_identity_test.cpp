// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/file_identity.h"

#include "support/test_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xxhash.h>

#include <sys/stat.h>
#include <utime.h>

using namespace quirna;
using quirna::test::ReadBytes;
using quirna::test::WriteBytes;

namespace {

// Reference digest: XXH3 128-bit over the whole array at once, in canonical byte order as 16
// bytes, to compare with the incremental FileHasher.
QByteArray oneShotHash(const QByteArray& bytes) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.constData(), size_t(bytes.size())));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), 16);
}

// The expression groups as (i * 7) % 91, so the pattern repeats every 13 bytes; with seed 'a', i =
// 13 gives 'a' again.
QByteArray bytesOf(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 % 91);
    return bytes;
}

// Pieces of every size around the tail's length, and a copy that goes on from the middle.
TEST(FileHasher, PiecesAndCopiesHashAsTheWholeDoes) {
    // Three tails plus 123 bytes, so the data spans several tail lengths and most runs end on a
    // partial piece.
    const QByteArray whole = bytesOf(3 * kIdentityTailBytes + 123, 'a');
    // Pieces just under, at and just over kIdentityTailBytes make the tail fall inside one piece,
    // match one exactly, or span two.
    for (const qsizetype piece : {qsizetype(1), qsizetype(100), kIdentityTailBytes - 1,
                                  kIdentityTailBytes, kIdentityTailBytes + 1, whole.size()}) {
        FileHasher hasher;
        std::optional<FileHasher> copy;
        for (qsizetype at = 0; at < whole.size(); at += piece) {
            hasher.add(QByteArrayView(whole).sliced(at, std::min(piece, whole.size() - at)));
            // The copy is taken once, after the first piece that starts at or past the middle. It
            // is then given the rest from its own size, so it shows that a copy carries the
            // running state.
            if (!copy && at >= whole.size() / 2)
                copy.emplace(hasher);
        }
        EXPECT_EQ(hasher.digest(), oneShotHash(whole)) << piece;
        EXPECT_EQ(hasher.size(), whole.size());
        EXPECT_EQ(hasher.tail(), whole.right(kIdentityTailBytes)) << piece;
        if (copy) {
            copy->add(QByteArrayView(whole).sliced(copy->size()));
            EXPECT_EQ(copy->digest(), oneShotHash(whole)) << piece;
        }
    }
    // An empty hasher gives the digest of empty input, and a tail shorter than kIdentityTailBytes
    // holds every byte so far, here "abc" from two adds.
    EXPECT_EQ(FileHasher().digest(), oneShotHash({}));
    FileHasher small;
    small.add("ab");
    small.add("c");
    EXPECT_EQ(small.tail(), QByteArray("abc"));

    // What a move leaves behind starts afresh.
    FileHasher moved = std::move(small);
    EXPECT_EQ(moved.digest(), oneShotHash("abc"));
    // After the move the source hashes as empty and stays usable for new input.
    EXPECT_EQ(small.digest(), oneShotHash({}));
    small.add("x");
    EXPECT_EQ(small.digest(), oneShotHash("x"));
    EXPECT_EQ(small.tail(), QByteArray("x"));
}

class CompareWithFileTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("log.txt"));
    QByteArray original = bytesOf(10000, 'A');

    // The identity of the file as it was written: what Open or Save remembers.
    FileIdentity written() {
        WriteBytes(path, original);
        FileHasher hasher;
        hasher.add(original);
        // The identity pairs the file's stat data with the size, hash and tail of the bytes just
        // written.
        return IdentityOfHashedFile(StatFileIdentity(path), hasher);
    }
    // Moves the modification time away, as a later write would.
    void touchLater() {
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Only the modification time moves, by five seconds, while size and content stay the same,
        // so only the stat data can reveal the change.
        struct utimbuf times {
            info.st_atime, info.st_mtime + 5
        };
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
    void appendBytes(const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }
};

TEST_F(CompareWithFileTest, TellsEachKindOfChange) {
    const FileIdentity known = written();
    EXPECT_EQ(known.size, original.size());
    EXPECT_EQ(known.contentHash, oneShotHash(original));
    EXPECT_EQ(known.tail, original.right(kIdentityTailBytes));
    EXPECT_EQ(CompareWithFile(known, path), FileChange::Unchanged);
    // A default FileIdentity compares as Unchanged against an existing file.
    EXPECT_EQ(CompareWithFile(FileIdentity(), path), FileChange::Unchanged);

    appendBytes("more\r\n");
    // The file grew and its old bytes stayed intact.
    EXPECT_EQ(CompareWithFile(known, path), FileChange::Appended);

    // Longer, but its old end changed: rewritten in place.
    QByteArray rewritten = original + "more";
    // The last old byte changes, so the old tail no longer matches even though the file grew.
    rewritten[original.size() - 1] = '#';
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(rewritten);
    }
    EXPECT_EQ(CompareWithFile(known, path), FileChange::Rewritten);

    // Shrinking to ten bytes is also Rewritten, not Deleted.
    ASSERT_TRUE(QFile::resize(path, 10));
    EXPECT_EQ(CompareWithFile(known, path), FileChange::Rewritten);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(CompareWithFile(known, path), FileChange::Deleted);
}

TEST_F(CompareWithFileTest, SameSizeWithAnotherTimeIsARewrite) {
    const FileIdentity known = written();
    touchLater();
    EXPECT_EQ(CompareWithFile(known, path), FileChange::Rewritten);
}

// logrotate: the log moves away and a new file, longer and beginning as the old one did,
// takes its name.
TEST_F(CompareWithFileTest, AnotherFileUnderTheNameIsARewrite) {
    const FileIdentity known = written();
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".1")));
    WriteBytes(path, original + "new");
    // The new content begins with the old bytes, yet it is another file, and SameStat shows its
    // stat data differs.
    EXPECT_EQ(CompareWithFile(known, path), FileChange::Rewritten);
    EXPECT_FALSE(SameStat(known, StatFileIdentity(path)));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of unsaved work: its records, the reader's handling of a damaged end, the writer,
// the edited text that replays edits, and the lock files.
#include "core/journal/content_hash.h"
#include "core/journal/edited_text.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recovery_files.h"
#include "core/platform/failure.h"
#include "core/platform/program_folder.h"
#include "support/processes.h"
#include "support/test_files.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace quirna::test {
namespace {

// A journal with one record of every kind, and the frames' ends.
struct SampleJournal {
    // The header followed by each encoded record, exactly as they would lie in a journal file.
    QByteArray bytes;
    std::vector<qsizetype> ends; // where each record ends, the header first
};

// Builds the header and then calls add after each encoder call. So ends[0] is where the header
// ends and ends[i] is where the i-th record ends, which gives 10 entries for 9 records. The tests
// below slice and cut the bytes at these offsets.
SampleJournal sampleJournal() {
    SampleJournal sample;
    sample.bytes = QByteArray(kJournalMagic, kJournalHeaderBytes);
    sample.ends.push_back(sample.bytes.size());
    JournalEncoder encoder;
    FileIdentity identity;
    identity.known = true;
    identity.device = 7;
    identity.inode = 12345;
    identity.size = 99;
    identity.mtimeNs = 1234567890123;
    identity.contentHash = ContentHash("file");
    // Appends what record() gives after the latest encoder call and notes the new end. It must run
    // after each call, before the next one.
    const auto add = [&] {
        sample.bytes += encoder.record().toByteArray();
        sample.ends.push_back(sample.bytes.size());
    };
    // The non-ASCII path here, and the inserted bytes below, show that multibyte text comes back
    // unchanged.
    encoder.base(JournalOrigin::Opened, TextEncoding::Utf8, QStringLiteral("/ログ/a.txt"), identity,
                 ContentHash("text"), 2, 1700000000000);
    add();
    encoder.insert(3, "日本語");
    add();
    encoder.erase(1, 4);
    add();
    encoder.rewrite(JournalRewrite::Tailcut, ContentHash("result"), "(");
    add();
    encoder.show(1);
    add();
    encoder.snapshot(0, "whole\r\ntext");
    add();
    encoder.collapse();
    add();
    encoder.saving(ContentHash("saved"), TextEncoding::Utf8Bom, QStringLiteral("/b.txt"));
    add();
    encoder.encoding(TextEncoding::EucJp);
    add();
    return sample;
}

// Every field set in sampleJournal is read back from its record, in order. goodBytes equal to the
// full size means no byte was set aside as damage.
TEST(Journal, RecordsComeBackAsWritten) {
    const SampleJournal sample = sampleJournal();
    const JournalContents contents = ReadJournal(sample.bytes);
    ASSERT_TRUE(contents.valid);
    EXPECT_FALSE(contents.damaged);
    EXPECT_EQ(contents.goodBytes, sample.bytes.size());
    ASSERT_EQ(contents.records.size(), 9u);
    const JournalRecord& base = contents.records[0];
    EXPECT_EQ(base.origin, JournalOrigin::Opened);
    EXPECT_EQ(base.encoding, TextEncoding::Utf8);
    EXPECT_EQ(base.path, QStringLiteral("/ログ/a.txt"));
    EXPECT_EQ(base.index, 2u);
    EXPECT_EQ(base.lastEditMs, 1700000000000);
    EXPECT_TRUE(base.identity.known);
    EXPECT_EQ(base.identity.inode, 12345u);
    EXPECT_EQ(base.identity.mtimeNs, 1234567890123);
    EXPECT_EQ(base.identity.contentHash, ContentHash("file"));
    EXPECT_EQ(base.textHash, ContentHash("text"));
    EXPECT_EQ(contents.records[1].kind, JournalKind::Insert);
    EXPECT_EQ(contents.records[1].position, 3);
    EXPECT_EQ(contents.records[1].bytes, QByteArrayView("日本語"));
    EXPECT_EQ(contents.records[2].kind, JournalKind::Delete);
    EXPECT_EQ(contents.records[2].length, 4);
    EXPECT_EQ(contents.records[3].rewrite, JournalRewrite::Tailcut);
    EXPECT_EQ(contents.records[3].resultHash, ContentHash("result"));
    EXPECT_EQ(contents.records[3].bytes, QByteArrayView("("));
    EXPECT_EQ(contents.records[4].index, 1u);
    EXPECT_EQ(contents.records[5].bytes, QByteArrayView("whole\r\ntext"));
    EXPECT_EQ(contents.records[6].kind, JournalKind::Collapse);
    EXPECT_EQ(contents.records[7].textHash, ContentHash("saved"));
    EXPECT_EQ(contents.records[7].encoding, TextEncoding::Utf8Bom);
    EXPECT_EQ(contents.records[7].path, QStringLiteral("/b.txt"));
    EXPECT_EQ(contents.records[8].kind, JournalKind::Encoding);
    EXPECT_EQ(contents.records[8].encoding, TextEncoding::EucJp);
}

// One three-byte character inserted at position 2^30 must encode in at most 64 bytes, even with a
// large position to store.
TEST(Journal, TypedCharacterTakesFewBytes) {
    JournalEncoder encoder;
    encoder.insert(qint64(1) << 30, "あ");
    EXPECT_LE(encoder.record().size(), 64);
}

// Cut anywhere, a journal gives every record that ended before the cut, and nothing more.
TEST(Journal, CutAtEveryByteGivesTheWholeRecordsBeforeIt) {
    const SampleJournal sample = sampleJournal();
    for (qsizetype cut = 0; cut <= sample.bytes.size(); ++cut) {
        const JournalContents contents = ReadJournal(QByteArrayView(sample.bytes).first(cut));
        std::size_t whole = 0;
        // whole counts the records whose end lies at or before the cut. Because ends[0] is the
        // header, ends[whole] is where the last whole frame ends. For example, a cut between
        // ends[2] and ends[3] gives whole = 2.
        while (whole + 1 < sample.ends.size() && sample.ends[whole + 1] <= cut)
            ++whole;
        ASSERT_EQ(contents.records.size(), whole) << "cut at " << cut;
        // A header alone is not a valid journal. At least one whole record is needed.
        EXPECT_EQ(contents.valid, whole > 0);
        // Damage means there are bytes after the last whole frame. Below the header size, every
        // cut except 0 counts as damaged. From the header on, a cut exactly at ends[whole] is
        // clean, and a cut at ends[3] + 1 is damaged.
        EXPECT_EQ(contents.damaged, cut > (cut < kJournalHeaderBytes ? 0 : sample.ends[whole]));
    }
}

// A flipped bit ends the journal at the record that holds it; the records before it are
// read as written.
TEST(Journal, FlippedBitEndsTheJournalAtItsRecord) {
    const SampleJournal sample = sampleJournal();
    const JournalContents whole = ReadJournal(sample.bytes);
    // The fixed seed keeps the 2000 flips the same on every run.
    QRandomGenerator random(42);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = sample.bytes;
        // The flip position is drawn from the whole journal, header included.
        const qsizetype at = random.bounded(int(bytes.size()));
        bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
        const JournalContents contents = ReadJournal(bytes);
        std::size_t before = 0; // records that end at or before the flipped byte
        while (before + 1 < sample.ends.size() && sample.ends[before + 1] <= at)
            ++before;
        // ends[before] <= at < ends[before + 1], so the flipped byte lies in record before + 1 and
        // only the records ahead of it survive. A flip inside the header leaves no records at all.
        ASSERT_EQ(contents.records.size(), at < kJournalHeaderBytes ? 0 : before)
            << "bit flipped at " << at;
        // Surviving records must match the unflipped read byte for byte, not just in count.
        for (std::size_t i = 0; i < contents.records.size(); ++i)
            EXPECT_EQ(contents.records[i].bytes, whole.records[i].bytes);
        // Any flip, wherever it falls, leaves bytes that are not read and so counts as damage.
        EXPECT_TRUE(contents.damaged);
    }
}

TEST(Journal, WriterAppendsAndResumeCutsTheDamagedEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.journal"));
    const SampleJournal sample = sampleJournal();
    {
        // The slices start at ends[0], so the header in the file comes from create alone.
        const auto writer = JournalWriter::create(path);
        for (std::size_t i = 1; i < sample.ends.size(); ++i)
            EXPECT_TRUE(writer->append(QByteArrayView(sample.bytes)
                                           .sliced(sample.ends[i - 1])
                                           .first(sample.ends[i] - sample.ends[i - 1])));
        writer->sync();
        // As a kill would leave it: the records, then room allocated for more.
        EXPECT_EQ(ReadJournal(ReadBytes(path)).goodBytes, sample.bytes.size());
        // size() counts the bytes appended, header included, and not the room allocated beyond
        // them.
        EXPECT_EQ(writer->size(), sample.bytes.size());
    }
    // Once the writer is gone, the file holds exactly the sample and nothing past it.
    EXPECT_EQ(ReadBytes(path), sample.bytes);
    // Keeps three whole records plus the first five bytes of the fourth.
    QFile::resize(path, sample.ends[3] + 5); // a record cut short by a crash
    {
        const JournalContents read = ReadJournal(ReadBytes(path));
        EXPECT_TRUE(read.damaged);
        // Resuming at goodBytes puts the new record where the partial one began. The read
        // afterwards therefore shows the three kept records and then the collapse, with nothing
        // damaged.
        const auto writer = JournalWriter::resume(path, read.goodBytes);
        JournalEncoder encoder;
        encoder.collapse();
        writer->append(encoder.record());
    }
    const JournalContents after = ReadJournal(ReadBytes(path));
    EXPECT_FALSE(after.damaged);
    ASSERT_EQ(after.records.size(), 4u);
    EXPECT_EQ(after.records[3].kind, JournalKind::Collapse);
}

// Records shorter than the mapped room, longer than half of it (written, not copied), and
// runs of them across the room's end, all read back in order, while the writer lives and after.
TEST(Journal, WriterKeepsRecordsOfEverySizeInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.journal"));
    constexpr qint64 room = JournalWriter::kMappedBytes;
    // Small records, one just over half the room, one larger than the whole room, and three thirds
    // in a row whose total with their neighbours crosses the room's end.
    const std::vector<qint64> sizes = {20,       room / 2 + 1, 20,       room + 7, 3,
                                       room / 3, room / 3,     room / 3, 5};
    QByteArray expected(kJournalMagic, kJournalHeaderBytes);
    {
        const auto writer = JournalWriter::create(path);
        JournalEncoder encoder;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // Each record repeats its own letter, so any reordering, overlap or loss shows up in
            // the byte comparison.
            encoder.insert(qint64(i), QByteArray(sizes[i], char('a' + i)));
            ASSERT_TRUE(writer->append(encoder.record()));
            expected += encoder.record().toByteArray();
        }
        // While the writer lives, only the first expected.size() bytes are compared, since the
        // file may run on past them. After it is destroyed, the whole file must match.
        EXPECT_EQ(ReadBytes(path).first(expected.size()), expected);
        EXPECT_EQ(writer->size(), expected.size());
    }
    EXPECT_EQ(ReadBytes(path), expected);
}

// A journal cut short by another program under the mapping: the writer stops and says so, and
// the program goes on.
TEST(Journal, WriterStopsWhenItsFileIsCutShortUnderIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.journal"));
    const auto writer = JournalWriter::create(path);
    JournalEncoder encoder;
    encoder.insert(0, "a");
    ASSERT_TRUE(writer->append(encoder.record()));
    // Cuts the file to nothing while the writer still has it open and mapped.
    ASSERT_TRUE(QFile::resize(path, 0));
    // The append reports false and the test process goes on running.
    EXPECT_FALSE(writer->append(QByteArray(5000, 'x')));
    EXPECT_TRUE(writer->failed());
    // A failed writer stays failed: even a small record like the one that succeeded before is
    // refused.
    EXPECT_FALSE(writer->append(encoder.record()));
}

TEST(Journal, WriterFailsWithAMessageWhereItCannotWrite) {
    // create throws Failure for an unwritable path, so FAIL() is reached only if it returns. The
    // message must name the folder involved.
    try {
        JournalWriter::create(QStringLiteral("/nonexistent-folder/a.journal"));
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("/nonexistent-folder")));
    }
}

// Random edits against a plain byte array: typing on at a caret and deleting back, jumps, and
// inserts and deletes across many pieces, the whole text asked for now and then and after more
// pieces than are kept unapplied.
TEST(EditedTextTest, EditsMatchAPlainArray) {
    // The fixed seed makes the 30000 steps repeatable. model is the plain array that every
    // operation is also applied to.
    QRandomGenerator random(7);
    QByteArray model(QByteArray("start\r\n").repeated(4096));
    EditedText text(model);
    qint64 caret = 0;
    for (int i = 0; i < 30000; ++i) {
        // kind is 0 to 19. Out of 20 draws, 8 type 1 to 3 bytes at the caret, 3 delete back up to
        // 2 bytes, 4 move the caret, 3 insert up to 299 bytes anywhere, and 2 delete up to 499
        // bytes anywhere.
        const int kind = random.bounded(20);
        if (kind < 8) {
            const QByteArray typed(random.bounded(1, 4), char('a' + i % 26));
            ASSERT_TRUE(text.insert(caret, typed));
            model.insert(caret, typed);
            caret += typed.size();
        } else if (kind < 11) {
            // Clamped to the caret so deleting back from position 0 erases nothing. For example,
            // with the caret at 1 and a draw of 2, back is 1.
            const qint64 back = std::min<qint64>(caret, random.bounded(1, 3));
            ASSERT_TRUE(text.erase(caret - back, back));
            model.remove(caret - back, back);
            caret -= back;
        } else if (kind < 15) {
            caret = random.bounded(int(model.size()) + 1);
        } else if (kind < 18) {
            const qint64 at = random.bounded(int(model.size()) + 1);
            const QByteArray piece(random.bounded(1, 300), char('A' + i % 26));
            ASSERT_TRUE(text.insert(at, piece));
            model.insert(at, piece);
        } else {
            const qint64 at = random.bounded(int(model.size()) + 1);
            // Clamped to the text's end, so with at equal to the size the erase has length 0 and
            // must still succeed.
            const qint64 length = std::min<qint64>(random.bounded(500), model.size() - at);
            ASSERT_TRUE(text.erase(at, length));
            model.remove(at, length);
        }
        // A delete elsewhere can shrink the text below the caret, so the caret is pulled back
        // inside it.
        caret = std::min<qint64>(caret, model.size());
        ASSERT_EQ(text.size(), model.size());
        // The size is checked at every step, while the full text is compared only at these three
        // steps.
        if (i == 0 || i == 777 || i == 20000) {
            ASSERT_EQ(text.view(), model);
        }
    }
    // Out-of-range edits return false: an insert past the end, an erase of one byte starting at
    // the end, and a negative position even with length 0.
    EXPECT_FALSE(text.insert(model.size() + 1, "x"));
    EXPECT_FALSE(text.erase(model.size(), 1));
    EXPECT_FALSE(text.erase(-1, 0));
    EXPECT_EQ(text.take(), model);
}

// Deleting everything, then building the text again by appends and inserts.
TEST(EditedTextTest, EmptiedAndFilledAgain) {
    EditedText text(QByteArray("abcdef"));
    ASSERT_TRUE(text.insert(3, "X"));
    // Seven bytes, the six original ones plus the inserted one, leave the text empty.
    ASSERT_TRUE(text.erase(0, 7));
    EXPECT_EQ(text.size(), 0);
    // Appending and inserting still work after the text has been emptied.
    text.append("12");
    ASSERT_TRUE(text.insert(0, "0"));
    text.append("3");
    EXPECT_EQ(text.view(), QByteArrayView("0123"));
    ASSERT_TRUE(text.erase(1, 2));
    EXPECT_EQ(text.take(), QByteArray("03"));
    // take hands over the text and leaves the object empty.
    EXPECT_EQ(text.size(), 0);
}

TEST(JournalLockTest, LiveOnlyWhileItsProcessRuns) {
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("a.journal"));
    // The second argument is stored as the replaying flag that is read back below.
    ASSERT_TRUE(WriteOwnLock(journal, true));
    const std::optional<JournalLock> own = ReadLock(journal);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->pid, ::getpid());
    EXPECT_TRUE(own->replaying);
    EXPECT_TRUE(LockIsLive(*own));

    JournalLock dead = *own;
    dead.pid = test::DeadProcessId();
    EXPECT_FALSE(LockIsLive(dead));
    JournalLock reused = *own; // this process's id, but another process's start
    reused.startTicks = own->startTicks + 1;
    EXPECT_FALSE(LockIsLive(reused));
    // A lock written on another host counts as live even though its pid is dead here.
    JournalLock elsewhere = dead;
    elsewhere.host = QStringLiteral("another-host.example");
    EXPECT_TRUE(LockIsLive(elsewhere));

    // An unparseable lock file gives no lock at all.
    WriteBytes(LockPathOf(journal), "garbage");
    EXPECT_FALSE(ReadLock(journal));
}

TEST(JournalLockTest, RecoveryFolderLiesBesideTheProgramOrInTheStateFolder) {
    QTemporaryDir dir;
    EXPECT_EQ(RecoveryFolder(dir.path()), dir.filePath(QStringLiteral("recovery")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("recovery")))); // made when used
    EXPECT_TRUE(MakeRecoveryFolder(RecoveryFolder(dir.path())));
    // The folder is created with no permission bits for group or others.
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("recovery"))) & 0x0077, 0);
    // A program folder that does not exist gives an empty path.
    EXPECT_EQ(RecoveryFolder(dir.filePath(QStringLiteral("missing"))), QString());

    // The probe now reports EACCES for every folder, so the folder beside the program is refused
    // and XDG_STATE_HOME/quirna/recovery is used. SetFolderProbe returns the previous probe, which
    // is restored afterwards together with the environment variable.
    const FolderProbe real = SetFolderProbe([](const QString&) { return EACCES; });
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    EXPECT_EQ(RecoveryFolder(dir.path()), dir.filePath(QStringLiteral("state/quirna/recovery")));
    SetFolderProbe(real);
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", stateHome);
}

} // namespace
} // namespace quirna::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of unsaved work as the document keeps it, and its replay.
#include "document/journal/journal_session.h"

#include "core/fields/log_transformations.h"
#include "core/journal/content_hash.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recovery_files.h"
#include "document/files/encoding_commands.h"
#include "document/journal/journal_replay.h"
#include "document/journal/journaled_rewrite.h"
#include "document/journal/unsaved_work.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

#include <sys/wait.h>
#include <unistd.h>

namespace quirna::test {
namespace {

TEST(JournalReplay, EveryKindOfRecordComesBack) {
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"CP932", cp932(QStringLiteral("12:00 日本(1)\r\n  b,c\r\nｶﾅ(x)\r\n"))},
        {"UTF-8", QStringLiteral("12:00 日本(1)\r\n  b,c\r\n𠮷(x)\r\n").toUtf8()},
        {"EUC-JP",
         fileIn(TextEncoding::EucJp, QStringLiteral("12:00 日本(1)\r\n  b,c\r\nｶﾅ(x)\r\n"))},
        {"ISO-2022-JP",
         fileIn(TextEncoding::Iso2022Jp, QStringLiteral("12:00 日本(1)\r\n  b,c\r\nカナ(x)\r\n"))},
        {"UTF-16LE",
         fileIn(TextEncoding::Utf16LeBom, QStringLiteral("12:00 日本(1)\r\n  b,c\r\n𠮷(x)\r\n"))},
        {"UTF-16BE",
         fileIn(TextEncoding::Utf16Be, QStringLiteral("12:00 日本(1)\r\n  b,c\r\n𠮷(x)\r\n"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalSession s;
        s.opened(QStringLiteral("log.txt"), c.file);
        s.insert(0, "あい");
        s.erase(3, 3); // "い"
        s.insert(s.text().size(), "\r\nend(9)");
        s.rewrite(JournalRewrite::Reverse);
        s.insert(2, "x");
        s.showDocument(0); // undo across the Reverse
        s.erase(0, 3);     // an undo within the first document
        s.showDocument(1); // redo
        s.rewrite(JournalRewrite::Tailcut, QStringLiteral("("));
        s.rewrite(JournalRewrite::Lineins);
        s.work.OtherDocumentsForgotten();
        s.documents = {s.text()};
        s.shown = 0;
        s.insert(0, "最後");
        EXPECT_EQ(s.replay(), s.text());
    }
}

// An edit the text area could not place goes in as the whole text after it, in whichever
// document of the history is shown; the records after it replay on that text.
TEST(JournalReplay, AnEditNotPlacedComesBackAsTheWholeText) {
    JournalSession s;
    s.opened(QStringLiteral("log.txt"), cp932(QStringLiteral("b\r\na\r\n")));
    s.insert(0, "x");
    s.text().insert(2, "unplaced");
    s.work.EditNotPlaced([&s] { return QByteArrayView(s.text()); });
    EXPECT_EQ(s.journal().records.back().kind, JournalKind::Snapshot);
    s.insert(1, "y");
    EXPECT_EQ(s.replay(), s.text());
    s.rewrite(JournalRewrite::Reverse);
    s.showDocument(0);
    s.text().remove(0, 1);
    s.work.EditNotPlaced([&s] { return QByteArrayView(s.text()); });
    s.showDocument(1);
    s.showDocument(0);
    EXPECT_EQ(s.replay(), s.text());
}

// After a Save the journal starts again from the saved file's bytes (not Open's reading of them:
// commas and leading spaces stay), and a document from before the Save goes in whole.
TEST(JournalReplay, SavedBaseAndADocumentFromBeforeIt) {
    JournalSession s;
    s.opened(QStringLiteral("log.txt"), cp932(QStringLiteral("b\r\na\r\n")));
    s.rewrite(JournalRewrite::Reverse);
    s.insert(0, "  x,y ");
    s.saved(QStringLiteral("saved.txt"));
    EXPECT_EQ(s.work.journalPath(), QString());
    s.insert(0, "z");
    const JournalContents journal = s.journal();
    EXPECT_EQ(journal.records.front().origin, JournalOrigin::Saved);
    EXPECT_EQ(s.replay(), s.text());
    s.showDocument(0);
    EXPECT_EQ(s.journal().records.back().kind, JournalKind::Snapshot);
    EXPECT_EQ(s.replay(), s.text());
    s.showDocument(1);
    EXPECT_EQ(s.journal().records.back().kind, JournalKind::Show);
    EXPECT_EQ(s.replay(), s.text());
}

// A document read again in a chosen encoding comes back in that one, not in the one Open would
// have chosen.
TEST(JournalReplay, OpenedBaseIsReadInTheEncodingItNames) {
    JournalSession s;
    const QString file = s.fileWith(QStringLiteral("log.txt"),
                                    fileIn(TextEncoding::EucJp, QStringLiteral("日本語\r\n")));
    s.commands.OpenDocument(file, TextEncoding::Cp932);
    ASSERT_EQ(s.state.encoding, TextEncoding::Cp932);
    s.documents = {s.ui.TextUtf8().toByteArray()};
    s.work.DocumentOpened(s.state);
    s.insert(0, "x");
    EXPECT_EQ(s.replay(), s.text());
}

TEST(JournalReplay, NewDocumentAndDiscard) {
    JournalSession s;
    s.work.DocumentNew();
    EXPECT_EQ(s.work.journalPath(), QString()); // nothing unsaved yet
    s.insert(0, "新しい");
    s.insert(9, "文書");
    const QString path = s.work.journalPath();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(LockPathOf(path)));
    EXPECT_EQ(s.replay(), QByteArray("新しい文書"));
    s.work.Discard();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(LockPathOf(path)));
}

TEST(JournalReplay, ChangedBaseFileIsAMismatch) {
    JournalSession s;
    s.opened(QStringLiteral("log.txt"), "one\r\ntwo\r\n");
    s.insert(0, "typed");
    WriteBytes(s.path(QStringLiteral("log.txt")), "one\r\nTWO\r\n"); // same size
    EXPECT_THROW(s.replay(), JournalMismatch);
    WriteBytes(s.path(QStringLiteral("log.txt")), QByteArray("one\r\nT\0O\r\n", 10)); // unreadable
    EXPECT_THROW(s.replay(), JournalMismatch);
    // Longer, but not by growth alone; and shorter.
    WriteBytes(s.path(QStringLiteral("log.txt")), "one\r\nTWO\r\nthree\r\n");
    EXPECT_THROW(s.replay(), JournalMismatch);
    WriteBytes(s.path(QStringLiteral("log.txt")), QByteArray("one\r\nT\0O\r\nthree\r\n", 17));
    EXPECT_THROW(s.replay(), JournalMismatch);
    WriteBytes(s.path(QStringLiteral("log.txt")), "one\r\n");
    EXPECT_THROW(s.replay(), JournalMismatch);
    QFile::remove(s.path(QStringLiteral("log.txt")));
    EXPECT_THROW(s.replay(), JournalMismatch);
}

// A journal that cannot be written: editing goes on, and the user hears of it once for the
// document, after the edit's notice has returned. Where the folder cannot be made, and where
// the disk fills up (a file size limit here) after the journal began.
TEST(UnsavedWorkTest, UnwrittenJournalIsToldOnceADocument) {
    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "disk full" : "folder not made");
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath(QStringLiteral("file"));
        WriteBytes(notAFolder, "x");
        FakeUiServices ui;
        UnsavedWork work(diskFull ? dir.filePath(QStringLiteral("recovery"))
                                  : notAFolder + QStringLiteral("/recovery"),
                         &ui);
        work.DocumentNew();
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (diskFull) {
            work.TextInserted(0, "a");
            ASSERT_FALSE(work.journalPath().isEmpty());
            rlimit full = before;
            full.rlim_cur = rlim_t(QFileInfo(work.journalPath()).size());
            ::setrlimit(RLIMIT_FSIZE, &full);
        }
        // On a full disk the journal fails once the room it had allocated is used up: here the
        // fourth quarter of it.
        const QByteArray typed =
            diskFull ? QByteArray(JournalWriter::kMappedBytes / 4, 'b') : QByteArray("b");
        for (int i = 0; i < (diskFull ? 4 : 1); ++i)
            work.TextInserted(0, typed);
        EXPECT_TRUE(ui.messages.empty()); // not within the text area's notice
        work.TextInserted(0, "c");
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QCoreApplication::processEvents();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("異常終了すると失われる")));
        work.TextDeleted(0, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(ui.messages.size(), 1u);
        if (diskFull)
            work.Discard();
        else {
            work.DocumentNew(); // another document: told again
            work.TextInserted(0, "d");
            QCoreApplication::processEvents();
            EXPECT_EQ(ui.messages.size(), 2u);
        }
    }
}

TEST(JournalReplay, InsertedTextsJoinTypingIntoLines) {
    JournalSession s;
    s.work.DocumentNew();
    s.insert(0, "ab");
    s.insert(2, "c");
    s.insert(0, "x");
    EXPECT_EQ(InsertedTexts(s.journal()), QByteArray("abc\r\nx"));
}

} // namespace
} // namespace quirna::test

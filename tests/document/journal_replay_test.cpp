// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of unsaved work as the document keeps it, its replay, and the offer at start.
#include "document/document_session.h"

#include "core/content_hash.h"
#include "core/journal_format.h"
#include "core/journal_writer.h"
#include "core/log_transformations.h"
#include "core/recovery_files.h"
#include "document/encoding_commands.h"
#include "document/journal_recovery.h"
#include "document/journal_replay.h"
#include "document/journaled_rewrite.h"
#include "document/unsaved_work.h"
#include "support/processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

#include <sys/wait.h>
#include <unistd.h>

namespace quirna::test {
namespace {

QByteArray cp932(const QString& text) {
    return encodeText(text, TextEncoding::Cp932).bytes;
}

// The file of the text in the encoding, with its mark.
QByteArray fileIn(TextEncoding encoding, const QString& text) {
    return byteOrderMark(encoding).toByteArray() + encodeText(text, encoding).bytes;
}

// The text the journal's replay shows, on services with a text area of their own.
QByteArray replayed(const QString& programFolder, RecordFiles& files,
                    const JournalContents& journal) {
    FakeUiServices ui;
    ui.programFolder = programFolder;
    ReplayJournal(ui, files, journal).text->Commit();
    return ui.TextUtf8().toByteArray();
}

// An editor whose journal the test drives as the text area would, with a model of the history's
// documents to say what the text must be.
struct JournalSession : DocumentSession {
    QString folder = RecoveryFolder(dir.path());
    UnsavedWork work{folder};
    std::vector<QByteArray> documents{QByteArray()};
    std::size_t shown = 0;

    QByteArray& text() { return documents[shown]; }

    void opened(const QString& name, const QByteArray& bytes) {
        open(fileWith(name, bytes));
        ASSERT_TRUE(ui.messages.empty());
        documents = {ui.TextUtf8().toByteArray()};
        shown = 0;
        work.DocumentOpened(state);
    }
    void insert(qint64 position, const QByteArray& bytes) {
        text().insert(position, bytes);
        work.TextInserted(position, bytes);
    }
    void erase(qint64 position, qint64 length) {
        text().remove(position, length);
        work.TextDeleted(position, length);
    }
    void rewrite(JournalRewrite which, const QString& argument = QString()) {
        ui.PresetText(QString::fromUtf8(text()));
        if (which == JournalRewrite::Tailcut)
            ui.promptAnswers.push_back(argument);
        RunJournaledRewrite(ui, work, which, [this, which](UiServices& services) {
            if (which == JournalRewrite::Reverse)
                subReverse(services, files, state.encoding);
            else if (which == JournalRewrite::Tailcut)
                subTailcut(services, files, state.encoding);
            else
                subLineins(services, files, state.encoding);
        });
        documents.resize(shown + 1);
        documents.push_back(ui.TextUtf8().toByteArray());
        ++shown;
    }
    void showDocument(std::size_t index) {
        shown = index;
        work.DocumentShown(int(index), [this] { return QByteArrayView(text()); });
    }
    void saved(const QString& name) {
        ui.PresetText(QString::fromUtf8(text()));
        saveAs(path(name));
        ASSERT_TRUE(ui.messages.empty());
        work.DocumentSaved(state, text());
    }

    JournalContents journal() {
        journalBytes = ReadBytes(work.journalPath());
        return ReadJournal(journalBytes);
    }
    QByteArray replay() { return replayed(dir.path(), files, journal()); }
    QByteArray journalBytes;
};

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

// A journal left by a process that is gone.
void leaveBehind(const QString& journal, bool replaying = false) {
    WriteBytes(LockPathOf(journal), QStringLiteral("%1\n%2\n-1\n%3\n")
                                        .arg(test::DeadProcessId())
                                        .arg(OwnLock().host)
                                        .arg(replaying ? QStringLiteral("replaying") : QString())
                                        .toUtf8());
}

// A later start of the program: its own state and journal, the same folders.
struct NextStart {
    explicit NextStart(JournalSession& earlier) : work(earlier.folder) {
        ui.programFolder = earlier.dir.path();
        ui.SetChangeHandler([this] { state.intDocChanged = kTrue; });
    }
    bool offer() { return OfferLeftJournals(ui, files, state, work); }

    FakeUiServices ui;
    RecordFiles files;
    mdl_Function state;
    UnsavedWork work;
};

TEST(JournalRecovery, LiveJournalIsNotOffered) {
    JournalSession s;
    s.work.DocumentNew();
    s.insert(0, "typing");
    NextStart next(s);
    EXPECT_FALSE(next.offer());
    EXPECT_TRUE(next.ui.messages.empty());
}

TEST(JournalRecovery, YesRebuildsTheDocumentChangedAndUnsaved) {
    JournalSession s;
    const QByteArray file = cp932(QStringLiteral("b\r\na\r\n"));
    s.opened(QStringLiteral("log.txt"), file);
    s.insert(0, "日本");
    s.rewrite(JournalRewrite::Reverse);
    const QString journal = s.work.journalPath();
    leaveBehind(journal);

    NextStart next(s);
    next.ui.messageAnswers.push_back(msg::kYes);
    EXPECT_TRUE(next.offer());
    ASSERT_EQ(next.ui.messages.size(), 1u);
    EXPECT_TRUE(next.ui.messages[0].text.contains(s.path(QStringLiteral("log.txt"))));
    EXPECT_TRUE(next.ui.messages[0].text.contains(QStringLiteral("最後の編集")));
    EXPECT_EQ(next.ui.TextUtf8(), s.text());
    EXPECT_EQ(next.state.intDocChanged, kTrue);
    EXPECT_EQ(next.state.strFilePath, s.path(QStringLiteral("log.txt")));
    EXPECT_EQ(next.state.encoding, TextEncoding::Cp932);
    EXPECT_EQ(next.ui.caption, kPathCaptionPrefix + s.path(QStringLiteral("log.txt")));
    EXPECT_EQ(ReadBytes(s.path(QStringLiteral("log.txt"))), file);
    // The journal goes on, now held by this run.
    EXPECT_EQ(next.work.journalPath(), journal);
    EXPECT_EQ(ReadLock(journal)->pid, ::getpid());
    EXPECT_FALSE(ReadLock(journal)->replaying);
    next.work.TextInserted(0, "!");
    const QByteArray bytes = ReadBytes(journal);
    EXPECT_EQ(replayed(s.dir.path(), next.files, ReadJournal(bytes)), "!" + s.text());
}

// An encoding chosen for the next Save comes back with the text: chosen alone, and with edits
// and a Reverse after it, which runs in that encoding as it did.
TEST(JournalRecovery, ChosenEncodingComesBack) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited after" : "alone");
        JournalSession s;
        s.opened(QStringLiteral("log.txt"), cp932(QStringLiteral("b\r\na\r\n")));
        EncodingCommands(s.ui, s.commands, s.state).ChooseEncoding(TextEncoding::Utf16LeBom);
        s.work.EncodingChosen(s.state.encoding);
        if (edited) {
            s.insert(0, "日本 ");
            s.rewrite(JournalRewrite::Reverse);
        }
        leaveBehind(s.work.journalPath());
        NextStart next(s);
        next.ui.messageAnswers.push_back(msg::kYes);
        EXPECT_TRUE(next.offer());
        EXPECT_EQ(next.ui.TextUtf8(), s.text());
        EXPECT_EQ(next.state.encoding, TextEncoding::Utf16LeBom);
        EXPECT_EQ(next.state.intDocChanged, kTrue);
    }
}

TEST(JournalRecovery, NoRemovesAndCancelKeeps) {
    for (const int answer : {msg::kNo, msg::kCancel}) {
        JournalSession s;
        s.work.DocumentNew();
        s.insert(0, "typed");
        const QString journal = s.work.journalPath();
        leaveBehind(journal);
        NextStart next(s);
        next.ui.messageAnswers.push_back(answer);
        EXPECT_FALSE(next.offer());
        EXPECT_EQ(QFile::exists(journal), answer == msg::kCancel);
        EXPECT_EQ(next.ui.text, QString());
        EXPECT_EQ(next.state.intDocChanged, kFalse);
    }
}

// The base file changed since: the typed texts can go to a file; the journal stays until the
// user decides.
TEST(JournalRecovery, MismatchedBaseOffersTheTypedTexts) {
    JournalSession s;
    s.opened(QStringLiteral("log.txt"), "one\r\n");
    s.insert(0, "typed ");
    s.insert(0, "x");
    const QString journal = s.work.journalPath();
    leaveBehind(journal);
    WriteBytes(s.path(QStringLiteral("log.txt")), "changed elsewhere\r\n");

    NextStart next(s);
    next.ui.messageAnswers = {msg::kYes, msg::kCancel};
    EXPECT_FALSE(next.offer());
    ASSERT_EQ(next.ui.messages.size(), 2u);
    EXPECT_TRUE(next.ui.messages[1].text.contains(QStringLiteral("変更されています")));
    EXPECT_TRUE(QFile::exists(journal));
    EXPECT_EQ(ReadBytes(s.path(QStringLiteral("log.txt"))), "changed elsewhere\r\n");

    // Next start: saved to a file of the user's choice, then removed.
    leaveBehind(journal); // the second run has ended too
    NextStart third(s);
    third.ui.messageAnswers = {msg::kYes, msg::kYes};
    third.ui.fileDialogAnswers.push_back(s.path(QStringLiteral("typed.txt")));
    EXPECT_FALSE(third.offer());
    EXPECT_EQ(ReadBytes(s.path(QStringLiteral("typed.txt"))), "typed \r\nx\r\n");
    EXPECT_FALSE(QFile::exists(journal));
}

// Killed after Save replaced the file and before the journal started again: the file holds the
// work, so there is nothing to offer. Had the file not been replaced, the offer comes.
TEST(JournalRecovery, WorkThatReachedItsFileIsNotOffered) {
    for (const bool replaced : {true, false}) {
        JournalSession s;
        s.opened(QStringLiteral("log.txt"), cp932(QStringLiteral("a,b\r\n")));
        s.insert(0, "日本 ");
        s.work.DocumentSaving(s.state, s.text());
        if (replaced)
            WriteBytes(s.state.strFilePath, cp932(QString::fromUtf8(s.text())) + "\r\n");
        const QString journal = s.work.journalPath();
        EXPECT_EQ(s.journal().records.back().kind, JournalKind::Saving);
        leaveBehind(journal);
        NextStart next(s);
        next.ui.messageAnswers.push_back(msg::kCancel);
        EXPECT_FALSE(next.offer());
        EXPECT_EQ(next.ui.messages.size(), replaced ? 0u : 1u);
        EXPECT_EQ(QFile::exists(journal), !replaced);
    }
}

TEST(JournalRecovery, JournalThatFailedInReplayIsNotReplayedAgain) {
    JournalSession s;
    s.work.DocumentNew();
    s.insert(0, "typed");
    const QString journal = s.work.journalPath();
    leaveBehind(journal, true);
    NextStart next(s);
    next.ui.messageAnswers.push_back(msg::kNo);
    EXPECT_FALSE(next.offer());
    ASSERT_EQ(next.ui.messages.size(), 1u);
    EXPECT_TRUE(next.ui.messages[0].text.contains(QStringLiteral("入力された文字")));
    EXPECT_EQ(next.ui.text, QString());
    EXPECT_FALSE(QFile::exists(journal));
}

} // namespace
} // namespace quirna::test

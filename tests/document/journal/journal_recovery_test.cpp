// SPDX-License-Identifier: GPL-3.0-or-later
// The offer at start of the journals that earlier runs left behind.
#include "document/journal/journal_session.h"

#include "document/files/encoding_commands.h"
#include "document/files/file_changes.h"
#include "document/journal/journal_recovery.h"
#include "support/processes.h"

#include <QFile>

namespace quirna::test {
namespace {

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
    FileCommands commands{ui, files, state};
    FileChanges changes{ui, state, commands};
};

void append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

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

// A log another program went on writing after the crash: the edits come back on the bytes the
// journal began from, and what the log gained is growth, which Save offers to take in first.
// From Open's reading, whose unfinished last line the growth completes, and from Save's bytes.
TEST(JournalRecovery, BaseThatGrewComesBackAndSaveTakesTheGrowthIn) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved base" : "opened base");
        JournalSession s;
        const QString log = s.path(QStringLiteral("log.txt"));
        s.opened(QStringLiteral("log.txt"), cp932(QStringLiteral("一行目\r\n二行")));
        if (saved)
            s.saved(QStringLiteral("log.txt"));
        s.insert(0, "直した ");
        leaveBehind(s.work.journalPath());
        append(log,
               cp932(saved ? QStringLiteral("三行目\r\n") : QStringLiteral("目\r\n三行目\r\n")));

        NextStart next(s);
        next.ui.messageAnswers = {msg::kYes, msg::kYes};
        EXPECT_TRUE(next.offer());
        EXPECT_EQ(next.ui.TextUtf8(), s.text());
        EXPECT_EQ(next.state.intDocChanged, kTrue);
        // The file grew: no question while the work is unsaved, Save asks as for any grown log.
        next.changes.Check(true, false);
        ASSERT_EQ(next.ui.messages.size(), 1u);
        next.commands.subSave(0);
        ASSERT_EQ(next.ui.messages.size(), 2u);
        EXPECT_TRUE(next.ui.messages[1].text.contains(QStringLiteral("追記されています")));
        const QString expected = saved ? QStringLiteral("直した 一行目\r\n二行\r\n三行目\r\n")
                                       : QStringLiteral("直した 一行目\r\n二行目\r\n三行目\r\n");
        EXPECT_EQ(ReadBytes(log), cp932(expected));
    }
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

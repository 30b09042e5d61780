// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/document_session.h"

#include "core/encoding/text_encoding.h"
#include "core/files/remote/remote_sessions.h"
#include "core/journal/recovery_files.h"
#include "document/files/file_changes.h"
#include "document/journal/journal_recovery.h"
#include "document/journal/unsaved_work.h"
#include "support/processes.h"
#include "support/sshd_server.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quirna::test {
namespace {

const QString kNihongo = QStringLiteral("日本語のログ");

class RemoteDocument : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new SshdServer;
        SetRemoteSshCommand(server_->command());
    }
    static void TearDownTestSuite() {
        CloseRemoteSessions();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->error().isEmpty()) << server_->error().toStdString();
    }

    // The file on the server's side, and the remote name of it.
    static QString local(const QString& name) { return server_->files() + u'/' + name; }
    static QString remote(const QString& name) {
        return QString::fromLatin1(SshdServer::kHost) + u':' + local(name);
    }
    static QByteArray cp932(const QString& text) {
        return encodeText(text, TextEncoding::Cp932).bytes;
    }

    static SshdServer* server_;
    DocumentSession s;
};

SshdServer* RemoteDocument::server_ = nullptr;

TEST_F(RemoteDocument, OpensAndSavesALogInItsEncoding) {
    const QString name = QStringLiteral("app 'ログ'.log");
    WriteBytes(local(name), cp932(kNihongo + QStringLiteral("\r\n二行目\r\n")));
    for (const QString& typed :
         {remote(name),
          QStringLiteral("sftp://%1%2").arg(QString::fromLatin1(SshdServer::kHost), local(name))}) {
        SCOPED_TRACE(typed.toStdString());
        s.open(typed);
        ASSERT_TRUE(s.ui.messages.empty()) << s.ui.messages.front().text.toStdString();
        EXPECT_EQ(s.ui.text, kNihongo + QStringLiteral("\r\n二行目"));
        EXPECT_EQ(s.state.strFilePath, remote(name));
        EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + remote(name));
        EXPECT_EQ(s.state.encoding, TextEncoding::Cp932);
    }
    s.type(QStringLiteral("書き換えた\r\n本文"));
    s.commands.subSave(0);
    ASSERT_TRUE(s.ui.messages.empty()) << s.ui.messages.front().text.toStdString();
    EXPECT_EQ(ReadBytes(local(name)), cp932(QStringLiteral("書き換えた\r\n本文\r\n")));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    EXPECT_EQ(s.entries(server_->files()).filter(QStringLiteral(".quirna-")), QStringList());
}

TEST_F(RemoteDocument, ALargeLogReadsAsALocalOne) {
    QByteArray bytes;
    const QByteArray line = cp932(QStringLiteral("サーバーの行 ")) + "0123456789\r\n";
    while (bytes.size() < 9 * 1024 * 1024)
        bytes += line;
    WriteBytes(local(QStringLiteral("big.log")), bytes);
    s.open(remote(QStringLiteral("big.log")));
    ASSERT_TRUE(s.ui.messages.empty()) << s.ui.messages.front().text.toStdString();
    const QByteArray utf8 = s.ui.TextUtf8().toByteArray();
    EXPECT_EQ(utf8.size(), bytes.size() / line.size() * (line.size() + 6) - 2);
    EXPECT_TRUE(utf8.startsWith(QStringLiteral("サーバーの行 0123456789\r\n").toUtf8()));
    EXPECT_EQ(s.state.fileIdentity.size, bytes.size());
}

TEST_F(RemoteDocument, SaveAsksBeforeWritingOverALogThatGrewAndGrowthIsTakenIn) {
    WriteBytes(local(QStringLiteral("grow.log")), "first\r\n");
    s.open(remote(QStringLiteral("grow.log")));
    {
        QFile file(local(QStringLiteral("grow.log")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("second\r\n");
    }
    // Unchanged: the growth comes in at its end.
    FileChanges changes(s.ui, s.state, s.commands);
    changes.Check(true, false);
    EXPECT_EQ(s.ui.text, QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);

    {
        QFile file(local(QStringLiteral("grow.log")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("third\r\n");
    }
    // With unsaved changes Save asks first: キャンセル writes nothing, はい takes the new line in
    // at the end and saves both.
    s.type(QStringLiteral("first\r\nsecond mine"));
    s.ui.messageAnswers = {msg::kCancel, msg::kYes};
    s.commands.subSave(0);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("追記されています")));
    EXPECT_EQ(ReadBytes(local(QStringLiteral("grow.log"))), "first\r\nsecond\r\nthird\r\n");
    s.commands.subSave(0);
    ASSERT_EQ(s.ui.messages.size(), 2u);
    EXPECT_EQ(ReadBytes(local(QStringLiteral("grow.log"))), "first\r\nsecond mine\r\nthird\r\n");
}

TEST_F(RemoteDocument, AWrongPathOrHostIsToldAndTheTextStays) {
    s.ui.PresetText(QStringLiteral("kept"));
    s.open(remote(QStringLiteral("missing.log")));
    s.open(QString::fromLatin1(SshdServer::kUnreachable) + QStringLiteral(":/x.log"));
    ASSERT_EQ(s.ui.messages.size(), 2u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("そのようなファイル")));
    EXPECT_TRUE(s.ui.messages[0].text.contains(remote(QStringLiteral("missing.log"))));
    EXPECT_TRUE(s.ui.messages[1].text.contains(QStringLiteral("接続できません")));
    EXPECT_EQ(s.ui.text, QStringLiteral("kept"));
}

// A followed log whose host goes out of reach: each look tries again, quietly, the user is told
// once it stays down, and the lines it gained come in once it is back.
TEST_F(RemoteDocument, AHostThatStaysDownIsToldOnceAndFollowingGoesOnWhenItIsBack) {
    using namespace std::chrono_literals;
    const QString log = local(QStringLiteral("followed.log"));
    WriteBytes(log, "first\r\n");
    s.open(remote(QStringLiteral("followed.log")));
    FileChanges changes(s.ui, s.state, s.commands);
    changes.SetOutageToldAfter(0ms);
    SshCommand down = server_->command();
    down.options = {QStringLiteral("-F"), s.path(QStringLiteral("no such config"))};
    const auto cutAndLook = [&](int looks) {
        CloseRemoteSessions(); // the kept connection drops
        SetRemoteSshCommand(down);
        for (int i = 0; i < looks; ++i)
            changes.Check(false, true);
        SetRemoteSshCommand(server_->command());
    };

    cutAndLook(RemoteOutage::kFailedLooks - 1);
    EXPECT_TRUE(s.ui.messages.empty());
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("second\r\n");
    }
    changes.Check(false, true); // back: nothing to tell, the new line comes in
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.ui.text, QStringLiteral("first\r\nsecond"));

    cutAndLook(RemoteOutage::kFailedLooks + 2);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(remote(QStringLiteral("followed.log"))))
        << s.ui.messages[0].text.toStdString();
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("接続できない")));
    changes.Check(false, true);
    cutAndLook(RemoteOutage::kFailedLooks);
    EXPECT_EQ(s.ui.messages.size(), 2u); // back and down again: told again
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

// A log the server holds up (a pipe nobody writes to): キャンセル ends Open while it waits for
// the server, not only between pieces; the text stays and the next Open works.
TEST_F(RemoteDocument, CancelEndsAnOpenThatTheServerHoldsUp) {
    WriteBytes(local(QStringLiteral("ready.log")), "ready\r\n");
    s.open(remote(QStringLiteral("ready.log"))); // the connection is made and kept
    const QByteArray fifo = QFile::encodeName(local(QStringLiteral("held.log")));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    s.ui.cancelLongWorkAfter = 0;
    s.open(remote(QStringLiteral("held.log")));
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.ui.text, QStringLiteral("ready"));
    EXPECT_FALSE(s.state.filePathHoldsDocument);
    // The server's side still waits for a writer: one comes and goes, so it can end.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);

    s.ui.cancelLongWorkAfter = -1;
    s.open(remote(QStringLiteral("ready.log")));
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_TRUE(s.state.filePathHoldsDocument);
}

// The unsaved work on a remote log survives a kill: the journal's base names the remote log,
// and recovery reads it again over SSH before the edits go on it, up to where the journal knew it
// when the log grew meanwhile.
TEST_F(RemoteDocument, UnsavedWorkComesBackAfterAKill) {
    WriteBytes(local(QStringLiteral("journal.log")), cp932(QStringLiteral("一行目\r\n")));
    const QString folder = RecoveryFolder(s.dir.path());
    UnsavedWork killed(folder);
    s.open(remote(QStringLiteral("journal.log")));
    ASSERT_TRUE(s.ui.messages.empty()) << s.ui.messages.front().text.toStdString();
    killed.DocumentOpened(s.state);
    killed.TextInserted(0, QStringLiteral("追記:").toUtf8());
    // Killed: the journal stays, its lock naming a process that is gone.
    WriteBytes(LockPathOf(killed.journalPath()),
               QStringLiteral("%1\n%2\n-1\n\n").arg(DeadProcessId()).arg(OwnLock().host).toUtf8());

    // The host out of reach: the typed texts may be saved here instead; キャンセル keeps it all.
    {
        SshCommand broken = server_->command();
        broken.options = {QStringLiteral("-F"), s.path(QStringLiteral("no such config"))};
        CloseRemoteSessions();
        SetRemoteSshCommand(broken);
        FakeUiServices ui;
        ui.programFolder = s.dir.path();
        RecordFiles files;
        mdl_Function state;
        UnsavedWork work(folder);
        ui.messageAnswers = {msg::kYes, msg::kCancel};
        EXPECT_FALSE(OfferLeftJournals(ui, files, state, work));
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("ホストに接続できない")))
            << ui.messages[1].text.toStdString();
        SetRemoteSshCommand(server_->command());
        WriteBytes(
            LockPathOf(killed.journalPath()),
            QStringLiteral("%1\n%2\n-1\n\n").arg(DeadProcessId()).arg(OwnLock().host).toUtf8());
    }
    // The log grew meanwhile: the work comes back on its first bytes, and the rest is growth.
    {
        QFile file(local(QStringLiteral("journal.log")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(cp932(QStringLiteral("二行目\r\n")));
    }
    FakeUiServices ui;
    ui.programFolder = s.dir.path();
    RecordFiles files;
    mdl_Function state;
    UnsavedWork work(folder);
    ui.messageAnswers.push_back(msg::kYes);
    EXPECT_TRUE(OfferLeftJournals(ui, files, state, work));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains(remote(QStringLiteral("journal.log"))));
    EXPECT_EQ(ui.TextUtf8(), QStringLiteral("追記:一行目").toUtf8());
    EXPECT_EQ(state.strFilePath, remote(QStringLiteral("journal.log")));
    EXPECT_EQ(state.intDocChanged, kTrue);
    EXPECT_EQ(CompareWithFile(state.fileIdentity, state.strFilePath), FileChange::Appended);
}

} // namespace
} // namespace quirna::test

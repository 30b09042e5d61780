// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/sftp_file_reader.h"
#include "core/files/remote/sftp_file_writer.h"

#include "support/qt_printers.h"
#include "support/sshd_server.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace quirna {
namespace {

// One sshd server is started for the whole suite and shared by every test. Remote paths name files
// in the server's folder on this machine, so each test writes and checks those files directly.
class SftpSessionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = new test::SshdServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // If the server failed to start, every test stops here with the server's report.
        ASSERT_TRUE(server_->error().isEmpty()) << server_->error().toStdString();
    }

    // The host defaults to the one the server accepts; the other tests pass hosts that must fail.
    static RemoteLocation at(const QString& name, const char* host = test::SshdServer::kHost) {
        return server_->location(name, host);
    }
    static std::unique_ptr<SftpSession> connect(const char* host = test::SshdServer::kHost) {
        return std::make_unique<SftpSession>(at(QString(), host), server_->command(),
                                             FileAction::Open);
    }
    static QString local(const QString& name) { return server_->files() + u'/' + name; }
    static QString local(const char* name) { return local(QString::fromUtf8(name)); }
    // Lists files containing ".quirna-", hidden ones included, so a write that leaves a temporary
    // file behind is caught.
    static QStringList leftBehind() {
        return QDir(server_->files())
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QStringLiteral(".quirna-"));
    }

    // Bytes of every value, in a length that ends inside a READ's block.
    static QByteArray sample(qsizetype size) {
        // Byte i is the low byte of (i * 7919) >> 3. For example, i = 1 gives 989, which is 0x3DD,
        // so the byte is 0xDD.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7919) >> 3);
        return bytes;
    }

    static test::SshdServer* server_;
};

test::SshdServer* SftpSessionTest::server_ = nullptr;

// The pieces add up to 1185113 bytes, well under the file's size, so each next() must return the
// whole amount asked for. After seeking 10 bytes before the end, asking for 100 gives the last 10,
// and a further call gives nothing.
TEST_F(SftpSessionTest, ReadsAFileWholeAndInPieces) {
    const QByteArray bytes = sample(3 * 1024 * 1024 + 12345);
    test::WriteBytes(local("read.bin"), bytes);
    auto session = connect();
    EXPECT_TRUE(session->offers("posix-rename@openssh.com"));
    EXPECT_EQ(readRemoteFile(*session, local("read.bin")), bytes);

    SftpFileReader reader(*session, local("read.bin"));
    EXPECT_EQ(reader.size(), bytes.size());
    QByteArray buffer;
    QByteArray gathered;
    for (qsizetype piece : {1, 1000, 65536, 70000, 1 << 20}) {
        const QByteArrayView bytesRead = reader.next(buffer, piece);
        EXPECT_EQ(bytesRead.size(), piece);
        gathered.append(bytesRead);
    }
    EXPECT_EQ(reader.position(), gathered.size());
    reader.seek(bytes.size() - 10);
    EXPECT_EQ(reader.next(buffer, 100), bytes.right(10));
    EXPECT_TRUE(reader.next(buffer, 100).isEmpty());
    EXPECT_EQ(gathered, bytes.left(gathered.size()));

    test::WriteBytes(local("empty"), {});
    EXPECT_TRUE(readRemoteFile(*session, local("empty")).isEmpty());
}

// stat and fstat must both report the grown size after the append. A stat of a missing file gives
// an empty result rather than a throw.
TEST_F(SftpSessionTest, StatSeesAFileGrow) {
    test::WriteBytes(local("grow.log"), "one\n");
    auto session = connect();
    EXPECT_EQ(session->stat(local("grow.log"), FileAction::Read)->size, 4u);
    SftpFileReader reader(*session, local("grow.log"));
    QByteArray buffer;
    EXPECT_EQ(reader.next(buffer, 100), "one\n");
    EXPECT_TRUE(reader.next(buffer, 100).isEmpty());
    {
        QFile file(local("grow.log"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("two\n");
    }
    EXPECT_EQ(session->stat(local("grow.log"), FileAction::Read)->size, 8u);
    EXPECT_EQ(reader.fstat().size, 8u);
    reader.seek(4);
    EXPECT_EQ(reader.next(buffer, 100), "two\n");
    EXPECT_FALSE(session->stat(local("no such.log"), FileAction::Read));
}

// The old file's mode 0640 must carry over to the new content. A writer destroyed without commit
// leaves the old bytes and no temporary file.
TEST_F(SftpSessionTest, WritesThroughANewFileRenamedOverTheOld) {
    test::WriteBytes(local("save.log"), "old\n");
    QFile::setPermissions(local("save.log"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QByteArray bytes = sample(2 * 1024 * 1024 + 7);
    auto session = connect();
    writeRemoteFile(*session, local("save.log"), bytes);
    EXPECT_EQ(test::ReadBytes(local("save.log")), bytes);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(local("save.log")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    writeRemoteFile(*session, local("new.log"), "new\n");
    EXPECT_EQ(test::ReadBytes(local("new.log")), "new\n");
    // No new file is left beside them.
    EXPECT_EQ(leftBehind(), QStringList());
    {
        SftpFileWriter dropped(*session, local("save.log"));
        dropped.write("never");
    }
    EXPECT_EQ(test::ReadBytes(local("save.log")), bytes);
    EXPECT_EQ(leftBehind(), QStringList());
}

// A 4 MB write goes out first, so the ssh process is killed with the writer already under way. A
// later write or the commit must fail with kConnectionLost, and the file keeps its old bytes.
TEST_F(SftpSessionTest, AConnectionLostMidWriteLeavesTheFileWhole) {
    const QByteArray old = sample(100000);
    test::WriteBytes(local("cut.log"), old);
    auto session = connect();
    SftpFileWriter writer(*session, local("cut.log"));
    writer.write(sample(4 * 1024 * 1024));
    ::kill(pid_t(session->sshProcessId()), SIGKILL);
    try {
        writer.write(sample(4 * 1024 * 1024));
        writer.commit();
        FAIL() << "the write went on without its connection";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), Failure::kConnectionLost);
        EXPECT_TRUE(failure.description().contains(u"接続が切れました")) << failure.what();
    }
    EXPECT_EQ(test::ReadBytes(local("cut.log")), old);
    // Once the connection is gone, stat throws instead of reporting a missing file.
    EXPECT_THROW(session->stat(local("cut.log"), FileAction::Read), Failure);
}

// Spaces, quotes, shell characters and Japanese reach the server and come back unchanged, both
// when writing and when reading.
TEST_F(SftpSessionTest, NamesWithSpacesQuotesAndJapaneseAreTakenAsTheyAre) {
    const QString name = QStringLiteral("a b 'c' \"d\" $(e) `f` ; ログ 日本語.log");
    auto session = connect();
    writeRemoteFile(*session, local(name), "ログ\n");
    EXPECT_EQ(test::ReadBytes(local(name)), "ログ\n");
    EXPECT_EQ(readRemoteFile(*session, local(name)), "ログ\n");
}

// A path inside a missing folder gives kFileNotFound here, where a local open gives kPathNotFound.
// Every message holds the reason and the path.
TEST_F(SftpSessionTest, FailuresSayWhatAndWhereInJapanese) {
    auto session = connect();
    struct Case {
        QString path;
        int number;
        const char16_t* reason;
    } const cases[] = {
        {local("missing.log"), Failure::kFileNotFound,
         u"そのようなファイルやディレクトリはありません"},
        {local("no folder/x.log"), Failure::kFileNotFound, u"そのようなファイル"},
        {server_->files(), Failure::kPathFileAccess, u"フォルダーです"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            readRemoteFile(*session, c.path);
            FAIL() << "read";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), c.number);
            EXPECT_TRUE(failure.description().contains(QStringView(c.reason))) << failure.what();
            EXPECT_TRUE(failure.description().contains(QStringLiteral("quirna-test:") + c.path))
                << failure.what();
        }
    }
    // Saving into a missing folder fails before anything is written.
    EXPECT_THROW(writeRemoteFile(*session, local("no folder/x.log"), "x"), Failure);
    // The session is still good after a failure.
    test::WriteBytes(local("after.log"), "ok");
    // The same session is reused after the failures above.
    EXPECT_EQ(readRemoteFile(*session, local("after.log")), "ok");
}

// A host key the server does not know and a refused connection both give kConnectionLost, and the
// message carries ssh's own report.
TEST_F(SftpSessionTest, HostsThatCannotBeUsedAreRefusedAsSshSays) {
    struct Case {
        const char* host;
        const char* report;
    } const cases[] = {
        {test::SshdServer::kUnknownKey, "Host key verification failed"},
        {test::SshdServer::kUnreachable, "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        try {
            connect(c.host);
            FAIL() << "connected";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), Failure::kConnectionLost);
            EXPECT_TRUE(failure.description().contains(u"接続できません")) << failure.what();
            EXPECT_TRUE(failure.description().contains(QString::fromLatin1(c.report)))
                << failure.what();
        }
    }
    // A host that ssh would take for an option never reaches ssh.
    RemoteLocation option = at(QStringLiteral("x"));
    // This host would make ssh run a command that creates the file "ran". The session must refuse
    // it before ssh runs, so the file must not exist.
    option.host = QStringLiteral("-oProxyCommand=touch ") + local("ran");
    EXPECT_THROW(SftpSession(option, server_->command(), FileAction::Open), Failure);
    EXPECT_FALSE(QFile::exists(local("ran")));
}

} // namespace
} // namespace quirna

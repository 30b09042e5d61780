// SPDX-License-Identifier: GPL-3.0-or-later
// Remote logs from the window's side: the command line, a dropped sftp:// URL, and the
// リモートのログを開く command with its list of the last remote logs.

#include "core/files/remote/remote_sessions.h"
#include "document/document_session.h"
#include "support/sshd_server.h"
#include "ui/main_window/command_line.h"
#include "ui/main_window/file_drop.h"
#include "ui/remote/recent_remote_logs.h"
#include "ui/remote/remote_log_command.h"

#include <QMimeData>
#include <QUrl>

namespace quirna::test {
namespace {

TEST(RemoteNamesFromOutside, CommandLineAndDropTakeThemAsTheyAre) {
    const QString here = QStringLiteral("/home/user");
    for (const char* name :
         {"user@host:/var/log/app.log", "host:app.log", "sftp://user@host:2222/var/log/app.log"}) {
        const CommandLine command =
            ParseCommandLine({QStringLiteral("quirna"), QString::fromUtf8(name)}, here);
        EXPECT_EQ(command.action, CommandLine::Action::Run);
        EXPECT_EQ(command.file, QString::fromUtf8(name));
    }
    EXPECT_EQ(ParseCommandLine({QStringLiteral("quirna"), QStringLiteral("./a:b")}, here).file,
              QStringLiteral("/home/user/a:b"));

    QMimeData dropped;
    dropped.setUrls({QUrl(QStringLiteral("sftp://user@host/var/log/ログ.log")),
                     QUrl(QStringLiteral("https://example.org/x.log"))});
    EXPECT_EQ(DroppedFiles(&dropped),
              QStringList{QStringLiteral("sftp://user@host/var/log/ログ.log")});
}

TEST(RemoteLogCommand, OpensWhatIsTypedAndOffersItNextTime) {
    SshdServer server;
    ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
    SetRemoteSshCommand(server.command());
    DocumentSession s;
    const QString file = server.files() + QStringLiteral("/app.log");
    WriteBytes(file, "remote line\r\n");
    const QString name = QString::fromLatin1(SshdServer::kHost) + u':' + file;

    QStringList offered;
    const auto typed = [&](std::optional<QString> answer) {
        return [&offered, answer](const QStringList& recent) {
            offered = recent;
            return answer;
        };
    };
    OpenRemoteLog(s.commands, s.state, typed(std::nullopt), s.dir.path());
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(s.ui.text.isEmpty());

    OpenRemoteLog(s.commands, s.state, typed(name), s.dir.path());
    EXPECT_EQ(s.ui.text, QStringLiteral("remote line"));
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + name);

    // A log that could not be opened is not offered again.
    OpenRemoteLog(s.commands, s.state, typed(name + QStringLiteral(".missing")), s.dir.path());
    ASSERT_EQ(s.ui.messages.size(), 1u);
    OpenRemoteLog(s.commands, s.state, typed(std::nullopt), s.dir.path());
    EXPECT_EQ(offered, QStringList{name});
    CloseRemoteSessions();
}

TEST(RecentRemoteLogs, KeepsTheLastOnesNewestFirst) {
    QTemporaryDir dir;
    RecentRemoteLogs recent(dir.path());
    for (int i = 0; i < 12; ++i)
        recent.remember(QStringLiteral("h:/log%1").arg(i));
    recent.remember(QStringLiteral("h:/log5"));
    const QStringList names = recent.names();
    ASSERT_EQ(names.size(), RecentRemoteLogs::kKept);
    EXPECT_EQ(names.front(), QStringLiteral("h:/log5"));
    EXPECT_EQ(names[1], QStringLiteral("h:/log11"));
    EXPECT_EQ(names.count(QStringLiteral("h:/log5")), 1);
}

} // namespace
} // namespace quirna::test

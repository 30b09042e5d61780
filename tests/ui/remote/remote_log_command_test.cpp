// SPDX-License-Identifier: GPL-3.0-or-later
// Remote logs from the window's side: the command line, a dropped sftp:// URL, and the
// リモートのログを開く command, which offers the remote logs among the recent files.

#include "core/files/remote/remote_sessions.h"
#include "support/sshd_server.h"
#include "support/test_files.h"
#include "ui/main_window/command_line.h"
#include "ui/main_window/file_drop.h"
#include "ui/main_window/frm_main_fixture.h"
#include "ui/main_window/view_settings_keeper.h"

#include <QComboBox>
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

// The prompt, the recent files and Open are one memory: what opened over SSH is on the list
// and offered by the next prompt; a remote entry opens over SSH and leaves the list only when
// the server says there is no such file.
TEST(RemoteLogCommand, RemoteLogsAreRecentFilesAndThePromptOffersThem) {
    SshdServer server;
    ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
    SetRemoteSshCommand(server.command());
    const QString file = server.files() + QStringLiteral("/app.log");
    WriteBytes(file, "remote line\r\n");
    const QString name = QString::fromLatin1(SshdServer::kHost) + u':' + file;
    RealWindow real;
    real.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(real.window.get()));
    frm_Main& window = *real.window;

    QStringList offered;
    const auto prompt = [&](ModalAnswers& answers, std::optional<QString> typed) {
        answers.then([&offered, typed](QWidget& widget) {
            auto* names = widget.findChild<QComboBox*>();
            ASSERT_NE(names, nullptr);
            offered.clear();
            for (int i = 0; i < names->count(); ++i)
                offered << names->itemText(i);
            auto* dialog = qobject_cast<QDialog*>(&widget);
            if (!typed)
                return dialog->reject();
            names->setEditText(*typed);
            dialog->accept();
        });
    };
    {
        ModalAnswers answers;
        prompt(answers, name);
        MenuItem(window, 0, 7)->trigger(); // リモートのログを開く
        EXPECT_TRUE(answers.done());
    }
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("remote line"));
    EXPECT_EQ(window.viewSettings().recentFiles(), QStringList{name});

    const QString local = real.dir.filePath(QStringLiteral("local.log"));
    WriteBytes(local, "local\r\n");
    window.openFile(local);
    {
        ModalAnswers answers;
        prompt(answers, std::nullopt);
        MenuItem(window, 0, 7)->trigger();
        EXPECT_TRUE(answers.done());
    }
    EXPECT_EQ(offered, QStringList{name}); // the remote ones only

    // From the list, over SSH, the unsaved-changes question first.
    real.text().setText(QStringLiteral("edited"));
    {
        ModalAnswers answers;
        answers.thenPress(QMessageBox::No);
        window.recentFilesMenu()->actions().value(1)->trigger();
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(answers.unexpected, 0);
    }
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("remote line"));
    EXPECT_EQ(window.windowTitle(), kPathCaptionPrefix + name);
    EXPECT_EQ(window.viewSettings().recentFiles(), (QStringList{name, local}));

    // A log gone from its server leaves the list; a host out of reach says nothing of the log.
    const QString gone = name + QStringLiteral(".gone");
    const QString unreachable =
        QString::fromLatin1(SshdServer::kUnreachable) + QStringLiteral(":/var/log/app.log");
    window.viewSettings().addRecent(unreachable);
    window.viewSettings().addRecent(gone);
    for (const QString& entry : {gone, unreachable}) {
        ModalAnswers answers;
        answers.thenPress(QMessageBox::Ok);
        window.mnu_recent_sub_Click(qint16(window.viewSettings().recentFiles().indexOf(entry)));
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_TRUE(answers.boxes[0].text.contains(entry)) << answers.boxes[0].text.toStdString();
    }
    EXPECT_EQ(window.viewSettings().recentFiles(), (QStringList{unreachable, name, local}));
    CloseRemoteSessions();
}

} // namespace
} // namespace quirna::test

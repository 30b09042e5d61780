// SPDX-License-Identifier: GPL-3.0-or-later
// A remote log in the window: 追従 brings the lines the server's log gains, asking the server for
// its size once a second, and the window made active again takes in its growth.

#include "ui/main_window/frm_main_fixture.h"

#include "core/files/document_decoder.h"
#include "core/files/remote/remote_sessions.h"
#include "support/qt_printers.h"
#include "support/sshd_server.h"
#include "support/test_files.h"

#include <QElapsedTimer>
#include <QFile>

namespace quirna::test {
namespace {

TEST(RemoteFollow, NewLinesOnTheServerComeWithinASecondOrSo) {
    SshdServer server;
    ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
    SetRemoteSshCommand(server.command());
    const QString log = server.files() + QStringLiteral("/app.log");
    WriteBytes(log, "12:00:00 起動\r\n");
    RealWindow real;
    real.showWithFocusInText();
    const QString name = QString::fromLatin1(SshdServer::kHost) + u':' + log;
    real.window->openFile(name);
    const auto text = [&] { return real.text().wholeText(); };
    const auto wholeFile = [&] { return QString::fromUtf8(DecodeDocument(ReadBytes(log))); };
    ASSERT_EQ(text(), wholeFile());
    EXPECT_EQ(real.window->windowTitle(), kPathCaptionPrefix + name);

    MenuItem(*real.window, 0, 6)->trigger(); // 追従
    ASSERT_TRUE(real.window->following());
    real.text().setCursorPosition(0, 0);
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer shown;
        shown.start();
        AppendBytes(log, "12:00:0" + QByteArray::number(round + 1) + " サーバが追記した行\r\n");
        // Once a second, and the transfer: 3 s leaves room for a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(text(), wholeFile(), 3000);
        RecordProperty("shown_ms_" + std::to_string(round), int(shown.elapsed()));
    }
    EXPECT_EQ(real.window->state().intDocChanged, kFalse);
    MenuItem(*real.window, 0, 6)->trigger(); // off
    CloseRemoteSessions();
}

} // namespace
} // namespace quirna::test

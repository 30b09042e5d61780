// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/remote/remote_location.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace quirna {
namespace {

// An empty user or a port of 0 means the name gave none; display is what displayName() must
// return.
struct Case {
    const char* text;
    const char* user;
    const char* host;
    int port;
    const char* path;
    const char* display;
};

TEST(RemoteLocation, NamesAreParsed) {
    const Case cases[] = {
        {"user@host:/var/log/app.log", "user", "host", 0, "/var/log/app.log",
         "user@host:/var/log/app.log"},
        {"host:app.log", "", "host", 0, "app.log", "host:app.log"},
        {"[::1]:/a b", "", "::1", 0, "/a b", "[::1]:/a b"},
        {"sftp://user@host/var/log/app.log", "user", "host", 0, "/var/log/app.log",
         "user@host:/var/log/app.log"},
        {"sftp://host:2222/var/log/%E3%83%AD%E3%82%B0%20x.log", "", "host", 2222,
         "/var/log/ログ x.log", "sftp://host:2222/var/log/ログ x.log"},
        {"sftp://host/~/app.log", "", "host", 0, "app.log", "host:app.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto where = parseRemoteLocation(QString::fromUtf8(c.text));
        ASSERT_TRUE(where);
        EXPECT_EQ(where->user, QString::fromUtf8(c.user));
        EXPECT_EQ(where->host, QString::fromUtf8(c.host));
        EXPECT_EQ(where->port, c.port);
        EXPECT_EQ(where->path, QString::fromUtf8(c.path));
        EXPECT_EQ(where->displayName(), QString::fromUtf8(c.display));
        // Parsing a display name must give back the same location, so displayed names can be
        // reopened.
        EXPECT_EQ(parseRemoteLocation(where->displayName()), where);
    }
}

// These are local because of a slash before the colon, a missing host, or another URL scheme.
TEST(RemoteLocation, LocalPathsAndBadNamesAreNotRemote) {
    for (const char* local :
         {"/var/log/a:b", "./a:b", "plain.log", "", ":x", "file:///a:b", "ftp://host/p"}) {
        SCOPED_TRACE(local);
        EXPECT_FALSE(parseRemoteLocation(QString::fromUtf8(local)));
        EXPECT_FALSE(isRemoteName(QString::fromUtf8(local)));
    }
    // Written as remote names, but no host ssh could be given: never a local file either.
    for (const char* bad : {"-oProxyCommand=x:/p", "host:", "@host:/p", "sftp://host/",
                            "sftp://-oProxyCommand=x/p"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseRemoteLocation(QString::fromUtf8(bad)));
    }
}

// Options come first, then -T, -s and the port. The destination follows "--", so ssh cannot read
// it as an option.
TEST(RemoteLocation, DestinationComesAfterTheEndOfOptions) {
    SshCommand command;
    command.options = {QStringLiteral("-F"), QStringLiteral("/cfg")};
    RemoteLocation where{QStringLiteral("u"), QStringLiteral("h"), 2222, QStringLiteral("/p")};
    EXPECT_EQ(command.sftpArguments(where).join(u' '),
              QStringLiteral("-F /cfg -T -s -p 2222 -- u@h sftp"));
}

} // namespace
} // namespace quirna

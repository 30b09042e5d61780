// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/program_folder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

using namespace quirna;

TEST(JoinProgramFolder, PutsExactlyOneSeparatorBeforeTheName) {
    struct Case {
        QString folder;
        QString path;
    };
    const Case cases[] = {
        {QStringLiteral("/"), QStringLiteral("/work.dat")},
        {QStringLiteral("/opt/quirna"), QStringLiteral("/opt/quirna/work.dat")},
        {QStringLiteral("/opt/quirna/"), QStringLiteral("/opt/quirna/work.dat")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinProgramFolder(c.folder, kWorkFileName), c.path) << c.folder.toStdString();
    EXPECT_EQ(JoinProgramFolder(QStringLiteral("/usr/bin"), kSettingsFileName),
              QStringLiteral("/usr/bin/QUIRNA.INI"));
}

// The probe makes a file and removes it again; a folder that is not there says so.
TEST(ProbeFolder, AnswersByMakingAFileAndLeavesNone) {
    QTemporaryDir folder;
    EXPECT_EQ(ProbeFolder(folder.path()), 0);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(ProbeFolder(folder.filePath(QStringLiteral("missing"))), ENOENT);
}

// Only a folder that refuses files sends them elsewhere; a missing, full or failing one stays
// the choice, so that the fault is named and the settings do not wander for a passing fault.
TEST(ProgramFolderTakesFiles, FollowsWhatTheProbeSays) {
    static int answer = 0;
    const FolderProbe saved = SetFolderProbe([](const QString&) { return answer; });
    const std::pair<int, bool> cases[] = {{0, true},      {EROFS, false}, {EACCES, false},
                                          {EPERM, false}, {ENOENT, true}, {ENOSPC, true},
                                          {EDQUOT, true}, {EIO, true},    {ENOTDIR, true}};
    for (const auto& [error, takes] : cases) {
        answer = error;
        EXPECT_EQ(ProgramFolderTakesFiles(QStringLiteral("/usr/bin")), takes) << error;
    }
    SetFolderProbe(saved);
}

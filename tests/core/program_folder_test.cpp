/*
 * Checks that JoinProgramFolder puts exactly one separator between a folder and a file name,
 * whether the folder is the root, lacks a trailing slash or already ends in one.
 */
#include "core/program_folder.h"

#include <gtest/gtest.h>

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

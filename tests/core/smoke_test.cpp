/*
 * Checks that joining the root folder with a name gives one slash.
 */
#include "core/program_folder.h"

#include <gtest/gtest.h>

TEST(Smoke, JoinsProgramFolder) {
    EXPECT_EQ(quirna::JoinProgramFolder(QStringLiteral("/"), QStringLiteral("work.dat")),
              QStringLiteral("/work.dat"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The recent-files list and the program's own settings file: order, limit, a file opened again,
// removal; writing and reading back, damaged files, and the folder the file lives in.

#include "core/platform/program_folder.h"
#include "document/settings/recent_files.h"
#include "document/settings/view_settings.h"
#include "support/test_files.h"
#include "support/user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace quirna {
namespace {

QStringList numbered(int from, int to) {
    QStringList paths;
    for (int i = from; i >= to; --i)
        paths << QStringLiteral("/logs/%1.log").arg(i);
    return paths;
}

TEST(RecentFiles, NewestFirstTenAtMostAndAFileOpenedAgainMovesToTheTop) {
    RecentFiles recent;
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(recent.add(QStringLiteral("/logs/%1.log").arg(i)));
    EXPECT_EQ(recent.paths(), numbered(12, 3)); // 1 and 2 fell off the end

    EXPECT_TRUE(recent.add(QStringLiteral("/logs/5.log")));
    EXPECT_EQ(recent.paths().front(), QStringLiteral("/logs/5.log"));
    EXPECT_EQ(recent.paths().size(), 10);
    EXPECT_EQ(recent.paths().count(QStringLiteral("/logs/5.log")), 1);
    // The same file reached another way is the same entry; the top again changes nothing.
    EXPECT_FALSE(recent.add(QStringLiteral("/logs/../logs/./5.log")));
    EXPECT_FALSE(recent.add(QString()));

    EXPECT_TRUE(recent.remove(QStringLiteral("/logs/12.log")));
    EXPECT_FALSE(recent.remove(QStringLiteral("/logs/12.log")));
    EXPECT_EQ(recent.paths().size(), 9);
    EXPECT_TRUE(recent.clear());
    EXPECT_FALSE(recent.clear());
    EXPECT_TRUE(recent.paths().isEmpty());

    // A remote name is no local path to clean.
    EXPECT_TRUE(recent.add(QStringLiteral("user@host:logs/../app.log")));
    EXPECT_EQ(recent.paths(), QStringList{QStringLiteral("user@host:logs/../app.log")});
}

TEST(RecentFiles, AStoredListIsCleanedRepeatsDroppedAndCutToTen) {
    QStringList stored = numbered(12, 1);
    stored.insert(1, QStringLiteral("/logs/12.log")); // a repeat, older: the newer one stays
    stored.insert(2, QString());
    const RecentFiles recent(stored);
    EXPECT_EQ(recent.paths(), numbered(12, 3));
}

class ViewSettingsFile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path() const { return folder.filePath(kViewSettingsFileName); }

    QTemporaryDir folder;
};

TEST_F(ViewSettingsFile, WrittenAndReadBackWithAnyPath) {
    ViewSettings settings;
    settings.lineNumbers = true;
    settings.zoom = -3;
    settings.font = QStringLiteral("IPAゴシック,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1");
    settings.recentFiles = {QStringLiteral("/home/u/ログ \"a\",b\n.txt"), QStringLiteral("/x")};
    ASSERT_EQ(WriteViewSettings(path(), settings), QString());
    EXPECT_EQ(ReadViewSettings(path()), settings);
    // Written whole, with no temporary file left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{kViewSettingsFileName});
}

struct DamagedCase {
    const char* name;
    QByteArray content;
    ViewSettings expected;
};

TEST_F(ViewSettingsFile, AMissingOrDamagedFileGivesTheDefaultsAndABadFieldItsDefault) {
    ViewSettings zoomOnly;
    zoomOnly.zoom = ViewSettings::kMaxZoom;
    ViewSettings oneFile;
    oneFile.recentFiles = {QStringLiteral("/a")};
    const DamagedCase cases[] = {
        {"empty", "", {}},
        {"not JSON", "\x89PNG\r\n\x1a\n\0\0garbage", {}},
        {"cut short", "{\"lineNumbers\": true, \"zoom\": 3, \"recentFi", {}},
        {"an array", "[1, 2, 3]", {}},
        {"wrong kinds", "{\"lineNumbers\": \"yes\", \"zoom\": [], \"font\": 7}", {}},
        {"zoom out of range", "{\"zoom\": 1000}", zoomOnly},
        {"bad entries", "{\"recentFiles\": [\"/a\", 3, \"\", null]}", oneFile},
    };
    EXPECT_EQ(ReadViewSettings(path()), ViewSettings{}); // missing
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(path(), c.content);
        EXPECT_EQ(ReadViewSettings(path()), c.expected);
    }
    // A folder where the file should be cannot be read, nor written over.
    QDir(folder.path()).remove(kViewSettingsFileName);
    ASSERT_TRUE(QDir(folder.path()).mkdir(kViewSettingsFileName));
    EXPECT_EQ(ReadViewSettings(path()), ViewSettings{});
    EXPECT_NE(WriteViewSettings(path(), oneFile), QString());
}

// Beside QUIRNA.INI: the program folder, or the user's config folder where the program folder
// takes no files; a read-only program folder's own file serves until the user has one.
TEST_F(ViewSettingsFile, LivesWhereQuirnaIniLives) {
    EXPECT_EQ(ViewSettingsFileToWrite(folder.path()), path());
    EXPECT_EQ(ViewSettingsFileToRead(folder.path()), path());

    test::ScopedUserFolders xdg;
    ASSERT_TRUE(xdg.isValid());
    const FolderProbe saved = SetFolderProbe([](const QString&) { return EROFS; });
    const QString own = xdg.path(QStringLiteral("config/quirna/")) + kViewSettingsFileName;
    test::WriteBytes(path(), "{\"zoom\": 2}");
    test::WriteBytes(folder.filePath(kSettingsFileName), "/save\r\n");
    EXPECT_EQ(ViewSettingsFileToWrite(folder.path()), own);
    EXPECT_EQ(ViewSettingsFileToRead(folder.path()), path());
    test::WriteBytes(own, "{}");
    EXPECT_EQ(ViewSettingsFileToRead(folder.path()), own);
    SetFolderProbe(saved);
}

} // namespace
} // namespace quirna

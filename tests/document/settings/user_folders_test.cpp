// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own files where the program folder refuses new files, as it does for a system
// install: the settings file goes to $XDG_CONFIG_HOME/quirna, the work file to
// $XDG_CACHE_HOME/quirna, and the program folder is never written. The tests run as root, whom
// no permission bit stops, so the folder's refusal is injected through the folder probe; the
// mounted fault suite shows the same with a read-only mount.

#include "core/fields/log_transformations.h"
#include "core/platform/failure.h"
#include "core/platform/program_folder.h"
#include "document/document_session.h"
#include "document/settings/settings_file.h"
#include "support/user_folders.h"

#include <QFileInfo>

#include <cerrno>

namespace quirna::test {
namespace {

// The folder the probe refuses; every other folder takes files.
QString refusedFolder;

int refusingProbe(const QString& folder) {
    return folder == refusedFolder ? EROFS : 0;
}

class UserFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xdg.isValid());
        refusedFolder = program();
        savedProbe = SetFolderProbe(&refusingProbe);
    }
    void TearDown() override { SetFolderProbe(savedProbe); }

    QString program() const { return session.dir.path(); }
    QString configFile() const { return xdg.settingsFile(); }
    QString cacheFolder() const { return xdg.cacheFolder(); }

    ScopedUserFolders xdg;
    DocumentSession session;
    FolderProbe savedProbe = nullptr;
};

void expectPrivateFolder(const QString& folder) {
    ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(QFileInfo(folder).permissions() &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        << folder.toStdString();
}

using Command = void (*)(UiServices&, RecordFiles&, TextEncoding, const MemoryProbe&);

// Each transformation gives the same text as it does beside a writable program folder.
TEST_F(UserFolders, TransformationsWorkAndLeaveTheProgramFolderAlone) {
    const QString log = QStringLiteral("b(2),first\r\na(1) 日本語\r\nc(3) last");
    for (const Command command : {&subReverse, &subTailcut, &subLineins}) {
        QString expected;
        {
            DocumentSession writable;
            writable.ui.PresetText(log);
            writable.ui.promptAnswers = {QStringLiteral("(")};
            command(writable.ui, writable.files, TextEncoding::Cp932, {});
            expected = writable.ui.text;
        }
        session.ui.PresetText(log);
        session.ui.promptAnswers = {QStringLiteral("(")};
        command(session.ui, session.files, TextEncoding::Cp932, {});
        EXPECT_EQ(session.ui.text, expected);
        EXPECT_EQ(session.files.OpenCount(), 0);
    }
    EXPECT_EQ(DocumentSession::entries(program()), QStringList());
    expectPrivateFolder(cacheFolder());
    // Line insert, the last, keeps its work file.
    EXPECT_TRUE(QFileInfo::exists(QDir(cacheFolder()).filePath(kWorkFileName)));
}

TEST_F(UserFolders, SettingsGoToTheUsersConfigFolderAndComeBack) {
    session.state.strSaveDir = QStringLiteral("/home/ログ");
    UnloadSettings(session.ui, session.files, session.state);
    EXPECT_TRUE(session.ui.messages.empty());
    EXPECT_EQ(ReadBytes(configFile()), QByteArray("/home/\x83\x8d\x83\x4f\r\n"));
    expectPrivateFolder(QFileInfo(configFile()).path());
    EXPECT_EQ(DocumentSession::entries(program()), QStringList());

    mdl_Function next;
    LoadSettings(session.ui, session.files, next);
    EXPECT_EQ(next.strSaveDir, QStringLiteral("/home/ログ"));
    EXPECT_EQ(DocumentSession::entries(program()), QStringList());
}

// A settings file beside a read-only program (an administrator's default, or the user's own
// from before) is read while the user has none; the user's own wins once written, and the one
// beside the program keeps its bytes.
TEST_F(UserFolders, SettingsBesideTheProgramAreReadUntilTheUserHasTheirOwn) {
    const QString beside = session.fileWith(kSettingsFileName, "/srv/shared/logs\r\n");
    LoadSettings(session.ui, session.files, session.state);
    EXPECT_EQ(session.state.strSaveDir, QStringLiteral("/srv/shared/logs"));

    session.state.strSaveDir = QStringLiteral("/home/me/logs");
    UnloadSettings(session.ui, session.files, session.state);
    mdl_Function next;
    LoadSettings(session.ui, session.files, next);
    EXPECT_EQ(next.strSaveDir, QStringLiteral("/home/me/logs"));
    EXPECT_EQ(ReadBytes(beside), QByteArray("/srv/shared/logs\r\n"));
    EXPECT_TRUE(session.ui.messages.empty());
}

// The file dialogs start in the home folder, never in /usr/bin.
TEST_F(UserFolders, EmptySaveFolderBecomesTheHomeFolder) {
    session.type(QStringLiteral("x"));
    session.saveAs(std::nullopt);
    EXPECT_EQ(session.state.strSaveDir, QDir::homePath());
    ASSERT_EQ(session.ui.fileDialogs.size(), 1u);
    EXPECT_EQ(session.ui.fileDialogs[0].initDir, QDir::homePath());
}

// A program folder that takes files keeps them beside the program, as a portable copy wants.
TEST_F(UserFolders, WritableProgramFolderKeepsEverything) {
    refusedFolder.clear();
    session.ui.PresetText(QStringLiteral("a\r\nb"));
    subLineins(session.ui, session.files, TextEncoding::Cp932);
    session.state.strSaveDir = QStringLiteral("/data");
    UnloadSettings(session.ui, session.files, session.state);
    EXPECT_EQ(DocumentSession::entries(program()), (QStringList{kSettingsFileName, kWorkFileName}));
    EXPECT_FALSE(QFileInfo::exists(xdg.path(QStringLiteral("config"))));
    EXPECT_FALSE(QFileInfo::exists(xdg.path(QStringLiteral("cache"))));
}

// The user's folder cannot be made (a file stands where it would be): the command names the
// path it could not write, in the user's folder.
TEST_F(UserFolders, UnmakeableUserFolderIsReportedWithItsPath) {
    WriteBytes(xdg.path(QStringLiteral("cache")), "a file, not a folder");
    session.ui.PresetText(QStringLiteral("a\r\nb"));
    try {
        subReverse(session.ui, session.files, TextEncoding::Cp932);
        ADD_FAILURE() << "no Failure thrown";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QDir(cacheFolder()).filePath(kWorkFileName)))
            << failure.description().toStdString();
    }
    EXPECT_EQ(session.ui.text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(DocumentSession::entries(program()), QStringList());
}

} // namespace
} // namespace quirna::test

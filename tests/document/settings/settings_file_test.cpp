// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/settings/settings_file.h"

#include "core/platform/program_folder.h"
#include "document/files/file_commands.h"
#include "support/fake_ui_services.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "ui/main_window/frm_main.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace quirna {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// A fresh temporary folder serves as the program folder, so QUIRNA.INI is read and written there
// and every test starts without one.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ui.programFolder = folder.path();
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("QUIRNA.INI")); }
    void load() { LoadSettings(ui, files, state); }
    void unload() { UnloadSettings(ui, files, state); }

    // Setting the new-document caption must be the last UI call that load makes, even after a
    // failure.
    void expectCaptionSetLast() {
        ASSERT_FALSE(ui.calls.isEmpty());
        EXPECT_EQ(ui.calls.last(), QStringLiteral("SetCaption"));
        EXPECT_EQ(ui.caption, kNewDocumentCaption);
    }

    QTemporaryDir folder;
    test::FakeUiServices ui;
    RecordFiles files;
    // Its strSaveDir is what load fills and unload writes.
    mdl_Function state;
};

TEST_F(SettingsFileTest, NoSettingsFileLeavesSaveFolderEmptyAndSetsCaption) {
    load();
    EXPECT_EQ(state.strSaveDir, QString());
    EXPECT_TRUE(ui.messages.empty());
    expectCaptionSetLast();
}

struct LoadCase {
    const char* name;
    QByteArray content;
    QString expected;
};

class SettingsLoadTest : public SettingsFileTest, public ::testing::WithParamInterface<LoadCase> {};

// Presetting "/before" shows that load replaces the folder even when the file yields an empty one.
TEST_P(SettingsLoadTest, TakesTheFirstFieldOfTheFile) {
    WriteBytes(settingsPath(), GetParam().content);
    state.strSaveDir = QStringLiteral("/before");
    load();
    EXPECT_EQ(state.strSaveDir, GetParam().expected);
    EXPECT_TRUE(ui.messages.empty());
    // An OpenCount of 0 shows that loading settings opened nothing through RecordFiles.
    EXPECT_EQ(files.OpenCount(), 0);
    expectCaptionSetLast();
}

// Only the first line's text up to its first comma counts. The bytes are read as CP932, and a file
// with no line end, or an empty file, still loads.
INSTANTIATE_TEST_SUITE_P(
    Contents, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"CrLfAlone", "\r\n", QString()},
        // A file the program never writes: no bytes at all reads as no save folder.
        LoadCase{"EmptyFile", "", QString()},
        LoadCase{"FurtherLinesIgnored", "/home/logs\r\n/other\r\nthird\r\n",
                 QStringLiteral("/home/logs")},
        LoadCase{"CutAtFirstComma", "/home/logs,2001\r\n", QStringLiteral("/home/logs")},
        LoadCase{"NoLineEnd", "/srv/logs", QStringLiteral("/srv/logs")},
        // "ログ" in CP932.
        LoadCase{"Cp932Name", "/home/\x83\x8d\x83\x4f\r\n", QStringLiteral("/home/ログ")}),
    [](const auto& info) { return std::string(info.param.name); });

// /proc/self/mem opens as an ordinary file, but reading it from its start fails, even for root.
TEST_F(SettingsFileTest, UnreadableFileGivesEmptySaveFolderWithMessageAndStartGoesOn) {
    // A symlink named QUIRNA.INI makes the file exist for the check, so load tries to read it and
    // meets the failure.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), settingsPath()));
    ASSERT_TRUE(RecordFiles::FileExists(settingsPath()));
    state.strSaveDir = QStringLiteral("/before");
    load();
    EXPECT_EQ(state.strSaveDir, QString());
    // The failure shows as one OK-only message naming the path. The save folder is cleared and
    // start-up still sets the caption.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].style, msg::kOkOnly);
    EXPECT_TRUE(ui.messages[0].text.contains(settingsPath())) << ui.messages[0].text.toStdString();
    EXPECT_EQ(files.OpenCount(), 0);
    expectCaptionSetLast();
}

TEST_F(SettingsFileTest, UnloadWritesTheSaveFolderAsOneCp932Line) {
    state.strSaveDir = QStringLiteral("/home/ログ");
    unload();
    // The folder is encoded as CP932 and ended with CRLF.
    EXPECT_EQ(ReadBytes(settingsPath()), QByteArray("/home/\x83\x8d\x83\x4f\r\n"));
    EXPECT_EQ(files.OpenCount(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SettingsFileTest, UnloadWithEmptySaveFolderWritesCrLfAloneOverAnOldFile) {
    WriteBytes(settingsPath(), "/old/folder\r\n");
    unload();
    // An empty folder still writes a line, replacing the old contents rather than leaving them.
    EXPECT_EQ(ReadBytes(settingsPath()), QByteArray("\r\n"));
}

TEST_F(SettingsFileTest, MissingFolderIsKeptAndWrittenBackUnchanged) {
    const QByteArray line = "/no/such/folder/anywhere\r\n";
    WriteBytes(settingsPath(), line);
    // Load keeps the folder without checking that it exists, so the close writes the same bytes
    // back.
    load();
    EXPECT_EQ(state.strSaveDir, QStringLiteral("/no/such/folder/anywhere"));
    QFile::remove(settingsPath());
    unload();
    EXPECT_EQ(ReadBytes(settingsPath()), line);
}

// Unload writes the comma as it is and load cuts at the first comma, so "/home/logs,2001" comes
// back as "/home/logs".
TEST_F(SettingsFileTest, ChosenFolderWithCommaComesBackCutOnNextStart) {
    state.strSaveDir = QStringLiteral("/home/logs,2001");
    unload();
    mdl_Function next;
    LoadSettings(ui, files, next);
    EXPECT_EQ(next.strSaveDir, QStringLiteral("/home/logs"));
}

// The root is the one program folder that already ends in the separator.
TEST_F(SettingsFileTest, FolderEndingInSeparatorGetsNoSecondOne) {
    // A program folder given with its trailing '/' must still join with one separator, both when
    // writing and when reading back.
    ui.programFolder = folder.path() + QLatin1Char('/');
    state.strSaveDir = QStringLiteral("/data");
    unload();
    EXPECT_EQ(ReadBytes(settingsPath()), QByteArray("/data\r\n"));
    mdl_Function next;
    LoadSettings(ui, files, next);
    EXPECT_EQ(next.strSaveDir, QStringLiteral("/data"));
    EXPECT_EQ(JoinProgramFolder(QStringLiteral("/"), kSettingsFileName),
              QStringLiteral("/QUIRNA.INI"));
}

TEST_F(SettingsFileTest, UnloadFailureShowsMessageAndReturns) {
    // The folder does not exist: unload reports this in one untitled OK-only message and creates
    // neither the folder nor the file.
    ui.programFolder = folder.filePath(QStringLiteral("gone"));
    state.strSaveDir = QStringLiteral("/home/logs");
    unload();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].style, msg::kOkOnly);
    EXPECT_FALSE(ui.messages[0].title.has_value());
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("保存できませんでした")));
    EXPECT_EQ(files.OpenCount(), 0);
    EXPECT_FALSE(QFile::exists(ui.programFolder));
}

TEST_F(SettingsFileTest, FolderNameOutsideCp932LeavesOldFileAndSaysSo) {
    WriteBytes(settingsPath(), "/old\r\n");
    // U+1F600 has no CP932 form, so unload leaves the old file's bytes and the message names the
    // folder.
    state.strSaveDir = QStringLiteral("/home/\U0001F600");
    unload();
    EXPECT_EQ(ReadBytes(settingsPath()), QByteArray("/old\r\n"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains(state.strSaveDir));
}

// The file commands store the program folder as the save folder when a dialog finds it empty;
// the close then writes it.
TEST_F(SettingsFileTest, FileDialogWithEmptySaveFolderLeadsToProgramFolderBeingWritten) {
    load();
    FileCommands commands(ui, files, state);
    // nullopt cancels the open dialog. The save folder is set anyway, and unload writes the
    // program folder's path.
    ui.fileDialogAnswers.push_back(std::nullopt);
    commands.subOpen();
    unload();
    EXPECT_EQ(ReadBytes(settingsPath()), folder.path().toUtf8() + "\r\n");
}

// A folder chosen with "決定" reaches the settings file only through closing the window; Exit
// leaves the file as the run found it.
class ChosenFolderTest : public SettingsFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChosenFolderTest, IsStoredByCloseButNotByExit) {
    const bool closeWindow = GetParam();
    WriteBytes(settingsPath(), "/before\r\n");
    // The test expects the chooser, when decided at once, to give the current folder.
    const QString chosen = QDir::currentPath();
    // Every modal window shown is answered by clicking its cmdDecide button.
    ui.onModalWindow = [](QDialog& chooser) {
        chooser.findChild<QPushButton*>(QStringLiteral("cmdDecide"))->click();
    };
    frm_Main window(frm_Main::Setup{&ui, folder.path(), {}});
    // Calling it with 1 must show exactly one modal window, the chooser, and store its folder in
    // the window's state.
    window.mnu_extra_sub_Click(1);
    ASSERT_EQ(ui.modalWindowsShown, 1);
    EXPECT_EQ(window.state().strSaveDir, chosen);

    if (closeWindow)
        window.close();
    else
        window.subExit();

    // Close writes the chosen folder as one line, while Exit leaves "/before". Reading back into a
    // fresh state shows what the next start would get.
    const QByteArray stored = closeWindow ? chosen.toUtf8() + "\r\n" : QByteArray("/before\r\n");
    EXPECT_EQ(ReadBytes(settingsPath()), stored);
    mdl_Function next;
    LoadSettings(ui, files, next);
    EXPECT_EQ(next.strSaveDir, closeWindow ? chosen : QStringLiteral("/before"));
}

// Names the two runs Close and Exit after the parameter.
INSTANTIATE_TEST_SUITE_P(Ending, ChosenFolderTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Close" : "Exit");
});

} // namespace
} // namespace quirna

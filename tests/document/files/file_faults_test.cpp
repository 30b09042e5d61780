// SPDX-License-Identifier: GPL-3.0-or-later
// Every command that writes a file, against real file systems that refuse the write:
//   full disk          a tmpfs of a few kilobytes, filled up   (QUIRNA_FULL_DIR)
//   read-only folder   a read-only bind mount                  (QUIRNA_RO_DIR, seen writable at
//                                                               QUIRNA_RO_SOURCE)
//   file-size limit    RLIMIT_FSIZE in this process, SIGXFSZ ignored (always available)
//   locked folder      a folder the process may not write while the file is writable; needs a
//                      process without cap_dac_override (an ordinary user, or root after
//                      setpriv --bounding-set=-dac_override). The file is then rewritten in
//                      place, so the table takes it together with the file-size limit, and a
//                      test of its own shows the rewrite.
// tests/document/files/file_faults.sh makes the mounts as root in a private mount namespace and
// drops the capabilities; a fault that is not available here skips its cases.
//
// Whatever the command, the user is told in Japanese why, the text in the window stays as it
// was, every earlier file keeps its bytes and the folder holds no new (temporary) file.
// A program folder that refuses new files (read-only or locked) is no fault for the commands
// that keep files there: they use the user's folders instead, and the program folder stays as it
// was.

#include "core/fields/log_transformations.h"
#include "core/platform/failure.h"
#include "core/platform/program_folder.h"
#include "document/document_session.h"
#include "document/files/faulty_folders.h"
#include "document/settings/settings_file.h"
#include "support/user_folders.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace quirna::test {
namespace {

enum class Command { Save, SaveAsOver, SaveAsNew, Reverse, Tailcut, Lineins, SettingsAtClose };

const QString kEdit = QStringLiteral("編集した文書,edited log\r\nline two (longer than 16 bytes)");
const QString kLogText = QStringLiteral("b(2),first\r\na(1) entry\r\nc(3) last entry of the log");
const QString kSaveDir = QStringLiteral("/home/ユーザー/ログ/保存先フォルダ");

// The earlier files each command may replace, with the bytes they must keep.
std::map<QString, QByteArray> earlierFiles() {
    return {
        {QStringLiteral("earlier.txt"), QByteArrayLiteral("earlier,log\r\n")},
        {kWorkFileName, QByteArrayLiteral("earlier work\r\n")},
        {kSettingsFileName, QByteArrayLiteral("/earlier/save/folder\r\n")},
    };
}

// The Japanese reason each fault must be reported with.
QString reasonFor(Fault fault) {
    switch (fault) {
    case Fault::FullDisk:
        return QStringLiteral("空き容量");
    case Fault::ReadOnlyFolder:
        return QStringLiteral("読み取り専用");
    case Fault::FileSizeLimit:
        return QStringLiteral("大きすぎ");
    case Fault::LockedFolder:
        return QStringLiteral("アクセス権");
    case Fault::LockedFolderAndSizeLimit:
        return QStringLiteral("大きすぎ");
    }
    return QString();
}

// What the user was told: the message box of a document command, or the description of the
// Failure a transformation throws, which the window shows.
struct Outcome {
    std::optional<QString> told;
    QString error; // why the outcome cannot be checked, if it cannot
};

class FileFaults : public ::testing::TestWithParam<std::tuple<Command, Fault>> {
  protected:
    Command command() const { return std::get<0>(GetParam()); }
    Fault fault() const { return std::get<1>(GetParam()); }
    bool isTransformation() const {
        return command() == Command::Reverse || command() == Command::Tailcut ||
               command() == Command::Lineins;
    }
    QString earlierFile(const QString& name) const { return QDir(folder->path()).filePath(name); }

    // The document as the user has it when the command runs.
    void prepareSession() {
        if (command() == Command::Save)
            session.open(earlierFile(QStringLiteral("earlier.txt")));
        if (isTransformation() || command() == Command::SettingsAtClose)
            session.ui.programFolder = folder->path();
        session.type(isTransformation() ? kLogText : kEdit);
        session.state.strSaveDir = kSaveDir;
        ASSERT_TRUE(session.ui.messages.empty()) << session.ui.messages[0].text.toStdString();
    }

    Outcome run() {
        switch (command()) {
        case Command::Save:
            session.commands.subSave(0);
            break;
        case Command::SaveAsOver:
            session.saveAs(earlierFile(QStringLiteral("earlier.txt")));
            break;
        case Command::SaveAsNew:
            session.saveAs(earlierFile(QStringLiteral("new.txt")));
            break;
        case Command::SettingsAtClose:
            UnloadSettings(session.ui, session.files, session.state);
            break;
        default:
            return runTransformation();
        }
        if (session.ui.messages.size() != 1)
            return {std::nullopt, QStringLiteral("%1 messages").arg(session.ui.messages.size())};
        EXPECT_EQ(session.ui.messages[0].style, msg::kOkOnly);
        return {session.ui.messages[0].text, QString()};
    }

    Outcome runTransformation() {
        try {
            if (command() == Command::Reverse)
                subReverse(session.ui, session.files, TextEncoding::Cp932);
            if (command() == Command::Tailcut) {
                session.ui.promptAnswers = {QStringLiteral("(")};
                subTailcut(session.ui, session.files, TextEncoding::Cp932);
            }
            if (command() == Command::Lineins)
                subLineins(session.ui, session.files, TextEncoding::Cp932);
        } catch (const Failure& failure) {
            return {failure.description(), QString()};
        }
        return {std::nullopt, QStringLiteral("no Failure thrown")};
    }

    // The file the command writes, which the message must name.
    QString target() const {
        switch (command()) {
        case Command::SaveAsNew:
            return QStringLiteral("new.txt");
        case Command::SettingsAtClose:
            return kSettingsFileName;
        case Command::Reverse:
        case Command::Tailcut:
        case Command::Lineins:
            return kWorkFileName;
        default:
            return QStringLiteral("earlier.txt");
        }
    }

    std::unique_ptr<FaultyFolder> folder = makeFolder(fault());
    DocumentSession session;
};

TEST_P(FileFaults, TellsWhyAndKeepsTextAndFiles) {
    if (const QString why = folder->unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    for (const auto& [name, bytes] : earlierFiles())
        folder->put(name, bytes);
    ASSERT_NO_FATAL_FAILURE(prepareSession());
    const QString textBefore = session.ui.text;
    const int changesBefore = session.ui.changeCount;

    ASSERT_NO_FATAL_FAILURE(folder->arm());
    const QStringList entriesBefore = DocumentSession::entries(folder->path());
    const Outcome outcome = run();
    folder->disarm();

    ASSERT_TRUE(outcome.told) << outcome.error.toStdString();
    // A new file cannot be made in a locked folder at all; an existing one is refused by the
    // size check before its rewrite in place.
    const QString reason =
        command() == Command::SaveAsNew && fault() == Fault::LockedFolderAndSizeLimit
            ? reasonFor(Fault::LockedFolder)
            : reasonFor(fault());
    EXPECT_TRUE(outcome.told->contains(reason)) << outcome.told->toStdString();
    EXPECT_TRUE(outcome.told->contains(target())) << outcome.told->toStdString();
    EXPECT_EQ(session.ui.text, textBefore);
    EXPECT_EQ(session.ui.changeCount, changesBefore);
    if (!isTransformation() && command() != Command::SettingsAtClose) {
        EXPECT_EQ(session.state.intDocChanged, kTrue);
    }
    for (const auto& [name, bytes] : earlierFiles())
        EXPECT_EQ(ReadBytes(earlierFile(name)), bytes) << name.toStdString();
    EXPECT_EQ(DocumentSession::entries(folder->path()), entriesBefore);
    EXPECT_EQ(session.files.OpenCount(), 0);
    EXPECT_EQ(session.ui.busyDepth, 0);
}

const char* commandName(Command command) {
    constexpr const char* kNames[] = {"Save",    "SaveAsOver", "SaveAsNew",      "Reverse",
                                      "Tailcut", "Lineins",    "SettingsAtClose"};
    return kNames[static_cast<int>(command)];
}

const char* faultName(Fault fault) {
    constexpr const char* kNames[] = {"FullDisk", "ReadOnlyFolder", "FileSizeLimit", "LockedFolder",
                                      "LockedFolderAndSizeLimit"};
    return kNames[static_cast<int>(fault)];
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Command, Fault>>& info) {
    return std::string(commandName(std::get<0>(info.param))) + "_" +
           faultName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    CommandTimesFault, FileFaults,
    ::testing::Combine(::testing::Values(Command::Save, Command::SaveAsOver, Command::SaveAsNew),
                       ::testing::Values(Fault::FullDisk, Fault::ReadOnlyFolder,
                                         Fault::FileSizeLimit, Fault::LockedFolderAndSizeLimit)),
    caseName);

// A full or size-limited program folder still takes new files, so the work file and the
// settings file stay there, and the fault is reported.
INSTANTIATE_TEST_SUITE_P(
    ProgramFolderTimesFault, FileFaults,
    ::testing::Combine(::testing::Values(Command::Reverse, Command::Tailcut, Command::Lineins,
                                         Command::SettingsAtClose),
                       ::testing::Values(Fault::FullDisk, Fault::FileSizeLimit)),
    caseName);

// A program folder that refuses new files, as /usr/bin does: the transformations and the
// settings file use the user's folders, and the program folder keeps every byte. The settings
// file beside the program is read at the start while the user has none.
// Reverse, Tail cut and Line insert run on kLogText beside a program folder that takes files.
QString transformedLog() {
    DocumentSession s;
    s.ui.PresetText(kLogText);
    subReverse(s.ui, s.files, TextEncoding::Cp932);
    s.ui.promptAnswers = {QStringLiteral("(")};
    subTailcut(s.ui, s.files, TextEncoding::Cp932);
    subLineins(s.ui, s.files, TextEncoding::Cp932);
    return s.ui.text;
}

class RefusingProgramFolder : public ::testing::TestWithParam<Fault> {};

TEST_P(RefusingProgramFolder, TransformationsAndSettingsUseTheUsersFolders) {
    const std::unique_ptr<FaultyFolder> folder = makeFolder(GetParam());
    if (const QString why = folder->unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    ScopedUserFolders user;
    for (const auto& [name, bytes] : earlierFiles())
        folder->put(name, bytes);
    DocumentSession s;
    s.ui.programFolder = folder->path();
    ASSERT_NO_FATAL_FAILURE(folder->arm());
    const QStringList entries = DocumentSession::entries(folder->path());

    LoadSettings(s.ui, s.files, s.state);
    EXPECT_EQ(s.state.strSaveDir, QStringLiteral("/earlier/save/folder"));
    s.ui.PresetText(kLogText);
    try {
        subReverse(s.ui, s.files, TextEncoding::Cp932);
        s.ui.promptAnswers = {QStringLiteral("(")};
        subTailcut(s.ui, s.files, TextEncoding::Cp932);
        subLineins(s.ui, s.files, TextEncoding::Cp932);
    } catch (const Failure& failure) {
        ADD_FAILURE() << failure.description().toStdString();
    }
    s.state.strSaveDir = kSaveDir;
    UnloadSettings(s.ui, s.files, s.state);
    folder->disarm();

    EXPECT_TRUE(s.ui.messages.empty()) << s.ui.messages[0].text.toStdString();
    EXPECT_EQ(s.ui.text, transformedLog());
    EXPECT_EQ(ReadBytes(user.settingsFile()),
              encodeText(kSaveDir + QStringLiteral("\r\n"), TextEncoding::Cp932).bytes);
    EXPECT_TRUE(QFileInfo::exists(QDir(user.cacheFolder()).filePath(kWorkFileName)));
    for (const auto& [name, bytes] : earlierFiles())
        EXPECT_EQ(ReadBytes(QDir(folder->path()).filePath(name)), bytes) << name.toStdString();
    EXPECT_EQ(DocumentSession::entries(folder->path()), entries);
    EXPECT_EQ(s.files.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusingProgramFolder,
                         ::testing::Values(Fault::ReadOnlyFolder, Fault::LockedFolder),
                         [](const auto& info) { return std::string(faultName(info.param)); });

// --- Faults outside the table ---

// A folder that takes no temporary file: an existing, writable file is rewritten in place, and
// nothing else appears in the folder; a new file cannot be made there. As the program folder it
// refuses new files, so the settings go to the user's folder and the file there keeps its bytes.
TEST(FileFaultsMore, LockedFolderRewritesExistingFilesInPlace) {
    LockedFolder folder(false);
    if (!folder.unavailable().isEmpty()) {
        GTEST_SKIP() << folder.unavailable().toStdString();
    }
    ScopedUserFolders user;
    for (const auto& [name, bytes] : earlierFiles())
        folder.put(name, bytes);
    const QString earlier = QDir(folder.path()).filePath(QStringLiteral("earlier.txt"));
    DocumentSession s;
    s.open(earlier);
    s.type(kEdit);
    s.state.strSaveDir = kSaveDir;
    s.ui.programFolder = folder.path();
    ASSERT_NO_FATAL_FAILURE(folder.arm());
    const QStringList entries = DocumentSession::entries(folder.path());

    s.commands.subSave(0);
    UnloadSettings(s.ui, s.files, s.state);
    s.saveAs(QDir(folder.path()).filePath(QStringLiteral("new.txt")));
    folder.disarm();

    EXPECT_EQ(ReadBytes(earlier),
              encodeText(kEdit + QStringLiteral("\r\n"), TextEncoding::Cp932).bytes);
    EXPECT_EQ(ReadBytes(QDir(folder.path()).filePath(kSettingsFileName)),
              earlierFiles()[kSettingsFileName]);
    EXPECT_EQ(ReadBytes(user.settingsFile()),
              encodeText(kSaveDir + QStringLiteral("\r\n"), TextEncoding::Cp932).bytes);
    ASSERT_EQ(s.ui.messages.size(), 1u) << "only the new file is refused";
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("アクセス権")));
    EXPECT_EQ(DocumentSession::entries(folder.path()), entries);
}

void expectOneMessage(const DocumentSession& s, const QString& reason, const QString& name) {
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(reason)) << s.ui.messages[0].text.toStdString();
    EXPECT_TRUE(s.ui.messages[0].text.contains(name)) << s.ui.messages[0].text.toStdString();
}

// Exit's "save?" answered Yes, and the Save As fails: the program must not end.
TEST(FileFaultsMore, FullDiskKeepsExitFromDiscardingTheDocument) {
    FullDisk folder;
    if (!folder.unavailable().isEmpty()) {
        GTEST_SKIP() << folder.unavailable().toStdString();
    }
    DocumentSession s;
    s.type(kEdit);
    s.ui.messageAnswers = {msg::kYes};
    s.ui.fileDialogAnswers.push_back(QDir(folder.path()).filePath(QStringLiteral("new.txt")));
    ASSERT_NO_FATAL_FAILURE(folder.arm());

    s.commands.subExit();

    EXPECT_FALSE(s.ui.programEnded);
    ASSERT_EQ(s.ui.messages.size(), 2u);
    EXPECT_TRUE(s.ui.messages[1].text.contains(QStringLiteral("空き容量")));
    EXPECT_EQ(DocumentSession::entries(folder.path()), QStringList{QStringLiteral("filler")});
    EXPECT_EQ(s.ui.text, kEdit);
}

// A read-only bind mount of the file alone: the folder takes the temporary file, but it cannot
// take the earlier file's place.
TEST(FileFaultsMore, ReadOnlyFileInWritableFolderKeepsItsContent) {
    const QString file = qEnvironmentVariable("QUIRNA_RO_FILE");
    if (file.isEmpty()) {
        GTEST_SKIP() << "QUIRNA_RO_FILE is not set: run through file_faults.sh";
    }
    const QByteArray before = ReadBytes(file);
    const QStringList entries = DocumentSession::entries(QFileInfo(file).path());
    DocumentSession s;
    s.open(file);
    s.type(kEdit);
    s.commands.subSave(0);
    expectOneMessage(s, QStringLiteral("読み取り専用"), QFileInfo(file).fileName());
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(DocumentSession::entries(QFileInfo(file).path()), entries);
    EXPECT_EQ(s.ui.text, kEdit);
}

// Mode 444 in a writable folder: the save would succeed by replacing the file, which the user
// has protected.
TEST(FileFaultsMore, FileWithoutWritePermissionKeepsItsContent) {
    if (overridesFolderPermissions()) {
        GTEST_SKIP() << "this process may write any file (cap_dac_override)";
    }
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("protected.txt"), "protected\r\n");
    QFile::setPermissions(file, QFile::ReadOwner);
    s.open(file);
    s.type(kEdit);
    s.commands.subSave(0);
    expectOneMessage(s, QStringLiteral("アクセス権"), QStringLiteral("protected.txt"));
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("protected\r\n"));
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("protected.txt")});
    EXPECT_EQ(s.ui.text, kEdit);
}

TEST(FileFaultsMore, UnreadableFileLeavesTheDocument) {
    DocumentSession s;
    const QString file = s.fileWith(QStringLiteral("unreadable.txt"), "unreadable\r\n");
    QFile::setPermissions(file, QFile::Permissions());
    if (QFile(file).open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "this process may read any file (cap_dac_read_search)";
    }
    s.type(QStringLiteral("shown"));
    s.state.intDocChanged = kFalse;
    s.open(file);
    expectOneMessage(s, QStringLiteral("アクセス権"), QStringLiteral("unreadable.txt"));
    EXPECT_EQ(s.ui.text, QStringLiteral("shown"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
}

} // namespace
} // namespace quirna::test

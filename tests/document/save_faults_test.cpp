// Save on real file systems that refuse it. tests/document/save_faults.sh prepares them as root
// in a private mount namespace and names them in these variables; without it the tests skip.
//   QUIRNA_FULL_DIR          an empty tmpfs of a few kilobytes
//   QUIRNA_RO_DIR            a read-only bind mount of a folder holding earlier.txt
//   QUIRNA_RO_FILE           a read-only bind mount of one file inside a writable folder
//   QUIRNA_LOCKED_DIR        (run as an ordinary user) a folder the user may not write, holding
//                            inplace.txt, which the user may write, readonly.txt (mode 444)
//                            and unreadable.txt (mode 000)

#include "document/document_session.h"

#include <QFileInfo>

namespace quirna::test {
namespace {

QString fromEnvironment(const char* name) {
    return qEnvironmentVariable(name);
}

#define REQUIRE_ENV(var, name)                                                                     \
    const QString var = fromEnvironment(name);                                                     \
    if (var.isEmpty())                                                                             \
        GTEST_SKIP() << name << " is not set: run through save_faults.sh";

// A document opened from `file` and then edited to `edit`, saved back with Save.
struct FailedSave {
    QByteArray before;
    QStringList entriesBefore;
};

FailedSave openEditAndSave(DocumentSession& s, const QString& file, const QString& edit) {
    const FailedSave seen{ReadBytes(file), DocumentSession::entries(QFileInfo(file).path())};
    s.open(file);
    EXPECT_TRUE(s.ui.messages.empty());
    s.type(edit);
    s.commands.subSave(0);
    return seen;
}

void expectNothingLost(DocumentSession& s, const QString& file, const FailedSave& seen,
                       const QString& edit, const QString& reason) {
    ASSERT_EQ(s.ui.messages.size(), 1u);
    const QString message = s.ui.messages[0].text;
    EXPECT_TRUE(message.contains(reason)) << message.toStdString();
    EXPECT_TRUE(message.contains(QFileInfo(file).fileName())) << message.toStdString();
    EXPECT_EQ(s.ui.messages[0].style, msg::kOkOnly);
    EXPECT_EQ(s.ui.text, edit);
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + file);
    EXPECT_EQ(ReadBytes(file), seen.before);
    EXPECT_EQ(DocumentSession::entries(QFileInfo(file).path()), seen.entriesBefore);
    EXPECT_EQ(s.files.OpenCount(), 0);
    EXPECT_EQ(s.ui.busyDepth, 0);
}

// Much more than the few kilobytes of the full folder.
QString largeEdit() {
    return QStringLiteral("行,line\r\n").repeated(8 * 1024);
}

TEST(SaveFaults, FullDiskKeepsTheEarlierFile) {
    REQUIRE_ENV(folder, "QUIRNA_FULL_DIR");
    const QString file = folder + QStringLiteral("/earlier.txt");
    WriteBytes(file, QByteArrayLiteral("earlier,log\r\n"));
    DocumentSession s;
    const QString edit = largeEdit();

    const FailedSave seen = openEditAndSave(s, file, edit);

    expectNothingLost(s, file, seen, edit, QStringLiteral("空き容量"));
    QFile::remove(file);
}

TEST(SaveFaults, FullDiskSaveAsCreatesNoFileAndKeepsExitFromDiscarding) {
    REQUIRE_ENV(folder, "QUIRNA_FULL_DIR");
    DocumentSession s;
    s.type(largeEdit());
    s.ui.messageAnswers = {msg::kYes};
    s.ui.fileDialogAnswers.push_back(folder + QStringLiteral("/new.txt"));

    s.commands.subExit();

    EXPECT_FALSE(s.ui.programEnded);
    ASSERT_EQ(s.ui.messages.size(), 2u);
    EXPECT_TRUE(s.ui.messages[1].text.contains(QStringLiteral("空き容量")));
    EXPECT_TRUE(DocumentSession::entries(folder).isEmpty());
    EXPECT_EQ(s.ui.text, largeEdit());
}

TEST(SaveFaults, ReadOnlyFolderKeepsTheEarlierFile) {
    REQUIRE_ENV(folder, "QUIRNA_RO_DIR");
    const QString file = folder + QStringLiteral("/earlier.txt");
    DocumentSession s;
    const FailedSave seen = openEditAndSave(s, file, QStringLiteral("edited"));
    expectNothingLost(s, file, seen, QStringLiteral("edited"), QStringLiteral("読み取り専用"));
}

TEST(SaveFaults, ReadOnlyFileKeepsItsContent) {
    REQUIRE_ENV(file, "QUIRNA_RO_FILE");
    DocumentSession s;
    const FailedSave seen = openEditAndSave(s, file, QStringLiteral("edited"));
    expectNothingLost(s, file, seen, QStringLiteral("edited"), QStringLiteral("読み取り専用"));
}

// A folder that takes no temporary file but holds a writable file: written in place.
TEST(SaveFaults, WritableFileInLockedFolderIsWrittenInPlace) {
    REQUIRE_ENV(folder, "QUIRNA_LOCKED_DIR");
    const QString file = folder + QStringLiteral("/inplace.txt");
    const QStringList entries = DocumentSession::entries(folder);
    DocumentSession s;
    s.open(file);
    s.type(QStringLiteral("written in place"));
    s.commands.subSave(0);
    for (const auto& m : s.ui.messages)
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("written in place\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    EXPECT_EQ(DocumentSession::entries(folder), entries);
}

TEST(SaveFaults, FileWithoutWritePermissionKeepsItsContent) {
    REQUIRE_ENV(folder, "QUIRNA_LOCKED_DIR");
    const QString file = folder + QStringLiteral("/readonly.txt");
    DocumentSession s;
    const FailedSave seen = openEditAndSave(s, file, QStringLiteral("edited"));
    expectNothingLost(s, file, seen, QStringLiteral("edited"), QStringLiteral("アクセス権"));
}

TEST(SaveFaults, LockedFolderTakesNoNewFile) {
    REQUIRE_ENV(folder, "QUIRNA_LOCKED_DIR");
    const QStringList entries = DocumentSession::entries(folder);
    DocumentSession s;
    s.type(QStringLiteral("new"));
    s.saveAs(folder + QStringLiteral("/new.txt"));
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("アクセス権")));
    EXPECT_EQ(DocumentSession::entries(folder), entries);
    EXPECT_EQ(s.state.intDocChanged, kTrue);
}

TEST(SaveFaults, UnreadableFileLeavesTheDocument) {
    REQUIRE_ENV(folder, "QUIRNA_LOCKED_DIR");
    DocumentSession s;
    s.type(QStringLiteral("shown"));
    s.state.intDocChanged = kFalse;
    const QString file = folder + QStringLiteral("/unreadable.txt");
    s.open(file);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("アクセス権")));
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("unreadable.txt")));
    EXPECT_EQ(s.ui.text, QStringLiteral("shown"));
    EXPECT_EQ(s.state.intDocChanged, kFalse);
    EXPECT_EQ(s.state.strFilePath, file);
}

} // namespace
} // namespace quirna::test

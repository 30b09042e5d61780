// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Save As that fail, and Save after New: the reason told, the document and the files
// left as they were.
#include "document/document_session.h"

#include "core/platform/failure.h"

#include <QFile>

namespace quirna::test {
namespace {

// --- Failures of Open ------------------------------------------------------------------------

struct BadOpenCase {
    const char* name;
    // Builds the failing path inside the session; it may also change the session, as the memory
    // case does.
    std::function<QString(DocumentSession&)> makeFile;
    QString reason; // part of the message that names why
};

TEST(OpenFailure, ShowsTheReasonAndLeavesTheDocument) {
    const BadOpenCase cases[] = {
        {"missing", [](DocumentSession& s) { return s.path(QStringLiteral("none.txt")); },
         QStringLiteral("none.txt")},
        {"folder",
         [](DocumentSession& s) {
             // A folder whose name looks like a text file.
             QDir(s.dir.path()).mkdir(QStringLiteral("sub.txt"));
             return s.path(QStringLiteral("sub.txt"));
         },
         QStringLiteral("sub.txt")},
        {"binary",
         [](DocumentSession& s) {
             // Bytes with NUL characters, which Open rejects as a binary file.
             return s.fileWith(QStringLiteral("b.txt"), QByteArray("MZ\0\0\x03\r\n", 7));
         },
         QStringLiteral("バイナリファイル")},
        {"more than the memory holds",
         [](DocumentSession& s) {
             // Open then sees 1000000 bytes as free, which the test expects to be too little even
             // for this small file.
             s.commands.SetAvailableMemoryProbe([] { return qint64(1000000); });
             return s.fileWith(QStringLiteral("big.txt"), "big\r\n");
         },
         QStringLiteral("メモリが約")},
    };
    for (const BadOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSession s;
        // A file that opens first, so the test can check that the failed Open leaves its text.
        const QString earlier = s.fileWith(QStringLiteral("earlier.txt"), "earlier\r\n");
        s.open(earlier);
        const QString file = c.makeFile(s);

        s.open(file);

        ASSERT_EQ(s.ui.messages.size(), 1u);
        EXPECT_TRUE(s.ui.messages[0].text.contains(c.reason))
            << s.ui.messages[0].text.toStdString();
        EXPECT_EQ(s.ui.messages[0].style, msg::kOkOnly);
        EXPECT_FALSE(s.ui.messages[0].title.has_value());
        EXPECT_EQ(s.ui.text, QStringLiteral("earlier"));
        // The text and caption still show the earlier file, while the path now names the failed
        // one.
        EXPECT_EQ(s.ui.caption, kPathCaptionPrefix + earlier);
        EXPECT_EQ(s.state.intDocChanged, kFalse);
        EXPECT_EQ(s.state.strFilePath, file);
        // Only the successful Open clears the undo steps; the failed one clears none.
        EXPECT_EQ(s.ui.undoClears, 1);
        EXPECT_EQ(s.ui.busyDepth, 0);

        // The path now names a file that does not hold the shown text: Save asks where to.
        const QString target = s.path(QStringLiteral("target.txt"));
        s.ui.fileDialogAnswers.push_back(target);
        s.commands.subSave(0);
        // The earlier file keeps its bytes, and the shown text goes to the path picked in the
        // dialog.
        EXPECT_EQ(s.ui.fileDialogs.back().kind, FileDialogKind::Save);
        EXPECT_EQ(ReadBytes(target), QByteArrayLiteral("earlier\r\n"));
        EXPECT_EQ(ReadBytes(earlier), QByteArrayLiteral("earlier\r\n"));
    }
}

// --- Save after New asks for a path ----------------------------------------------------------

TEST(Save, AfterNewAsksForAPathAndLeavesTheEarlierFile) {
    DocumentSession s;
    const QString earlier = s.fileWith(QStringLiteral("earlier.txt"), "earlier\r\n");
    s.open(earlier);
    s.commands.subNewDoc();
    s.type(QStringLiteral("new document"));

    // A cancelled dialog writes nothing and leaves the document changed.
    s.ui.fileDialogAnswers.push_back(std::nullopt);
    s.commands.subSave(0);
    EXPECT_EQ(s.ui.fileDialogs.back().kind, FileDialogKind::Save);
    EXPECT_EQ(ReadBytes(earlier), QByteArrayLiteral("earlier\r\n"));
    EXPECT_EQ(s.state.intDocChanged, kTrue);

    const QString fresh = s.path(QStringLiteral("new.txt"));
    s.ui.fileDialogAnswers.push_back(fresh);
    s.commands.subSave(0);
    EXPECT_EQ(ReadBytes(fresh), QByteArrayLiteral("new document\r\n"));
    // The chosen path becomes the document's file, so the next Save needs no dialog.
    EXPECT_EQ(s.state.strFilePath, fresh);
    EXPECT_EQ(s.state.intDocChanged, kFalse);

    s.type(QStringLiteral("edited"));
    s.commands.subSave(0); // now the path holds this document: no dialog
    EXPECT_EQ(s.ui.fileDialogs.size(), 3u);
    EXPECT_EQ(ReadBytes(fresh), QByteArrayLiteral("edited\r\n"));
}

// --- Failed Save As ---------------------------------------------------------------------------

TEST(SaveAsFailure, MissingFolderNamesTheReasonAndKeepsTheDocumentChanged) {
    DocumentSession s;
    s.type(QStringLiteral("typed"));
    // Set beforehand so the test can check that a failed Save As leaves the caption as it was.
    s.ui.caption = kNewDocumentCaption;
    const QString target = s.path(QStringLiteral("missing/out.txt"));
    s.saveAs(target);

    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(s.ui.messages[0].text.contains(QStringLiteral("out.txt")));
    EXPECT_FALSE(s.ui.messages[0].title.has_value());
    // The path takes the target even though nothing was written there.
    EXPECT_EQ(s.state.strFilePath, target);
    EXPECT_EQ(s.state.intDocChanged, kTrue);
    EXPECT_EQ(s.ui.caption, kNewDocumentCaption);
    EXPECT_EQ(s.ui.text, QStringLiteral("typed"));
    // No file is left open and nothing is created, not even the missing folder.
    EXPECT_EQ(s.files.OpenCount(), 0);
    EXPECT_TRUE(DocumentSession::entries(s.dir.path()).isEmpty());
}

TEST(SaveAsFailure, OntoAFolderLeavesItAlone) {
    DocumentSession s;
    s.type(QStringLiteral("typed"));
    // A folder already takes the target's name.
    QDir(s.dir.path()).mkdir(QStringLiteral("taken.txt"));
    s.saveAs(s.path(QStringLiteral("taken.txt")));
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_TRUE(QFileInfo(s.path(QStringLiteral("taken.txt"))).isDir());
    // The folder stays a folder, and no file is written beside it.
    EXPECT_EQ(DocumentSession::entries(s.dir.path()), QStringList{QStringLiteral("taken.txt")});
    EXPECT_EQ(s.state.intDocChanged, kTrue);
}

} // namespace
} // namespace quirna::test

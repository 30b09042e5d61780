/*
 * Checks the file identity the document state keeps: Open, Save and Save As must leave one that
 * matches the file on disk, while New and a failed Open must clear it. Each check compares it with
 * a fresh stat, the file's size, its last bytes and a 128-bit XXH3 hash of all its bytes.
 */
#include "document/document_session.h"

#include <QFile>

#include <xxhash.h>

namespace quirna::test {
namespace {

// XXH128_canonicalFromHash writes the hash as 16 bytes in a fixed big-endian order, so the result
// does not depend on the machine.
QByteArray hashOf(const QByteArray& bytes) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.constData(), size_t(bytes.size())));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), 16);
}

// Known is asserted first; device, inode and mtime are then checked against a stat taken now,
// size, tail and hash against the bytes now on disk.
void expectMatchesFile(const FileIdentity& identity, const QString& path) {
    const QByteArray bytes = ReadBytes(path);
    const FileIdentity stat = StatFileIdentity(path);
    ASSERT_TRUE(identity.known);
    EXPECT_EQ(identity.device, stat.device);
    EXPECT_EQ(identity.inode, stat.inode);
    EXPECT_EQ(identity.mtimeNs, stat.mtimeNs);
    EXPECT_EQ(identity.size, bytes.size());
    EXPECT_EQ(identity.tail, bytes.right(kIdentityTailBytes));
    EXPECT_EQ(identity.contentHash, hashOf(bytes));
}

// --- The file's identity: what Open, Save and New leave -----------------------------------

TEST(FileIdentityOfDocument, OpenAndSaveRememberTheFileAndNewForgetsIt) {
    DocumentSession s;
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "行 " + QByteArray::number(i) + ",x\r\n";
    const QString file = s.fileWith(QStringLiteral("log.txt"), bytes);
    s.open(file);
    expectMatchesFile(s.state.fileIdentity, file);

    s.type(QStringLiteral("保存する\r\n本文"));
    s.commands.subSave(0);
    expectMatchesFile(s.state.fileIdentity, file);

    s.saveAs(s.path(QStringLiteral("other.txt")));
    expectMatchesFile(s.state.fileIdentity, s.path(QStringLiteral("other.txt")));

    s.commands.subNewDoc();
    EXPECT_FALSE(s.state.fileIdentity.known);
}

// A UTF-8 document with its mark: the mark is one of the file's bytes.
TEST(FileIdentityOfDocument, SaveHashesTheMarkAndTheLineEnd) {
    DocumentSession s;
    const QString file =
        s.fileWith(QStringLiteral("u.txt"), QByteArrayLiteral("\xEF\xBB\xBF日本\r\n"));
    s.open(file);
    expectMatchesFile(s.state.fileIdentity, file);
    s.type(QStringLiteral("語"));
    s.commands.subSave(0);
    // The mark survives the save, so the hash must cover it as well as the CRLF.
    EXPECT_EQ(ReadBytes(file), QByteArrayLiteral("\xEF\xBB\xBF語\r\n"));
    expectMatchesFile(s.state.fileIdentity, file);
}

TEST(FileIdentityOfDocument, AFailedOpenForgetsTheEarlierFile) {
    DocumentSession s;
    s.open(s.fileWith(QStringLiteral("a.txt"), "a\r\n"));
    ASSERT_TRUE(s.state.fileIdentity.known);
    // The failed open shows a message, and the queued Ok answers it.
    s.ui.messageAnswers.push_back(msg::kOk);
    s.open(s.path(QStringLiteral("missing.txt")));
    EXPECT_FALSE(s.state.fileIdentity.known);
}

} // namespace
} // namespace quirna::test

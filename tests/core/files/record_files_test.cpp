// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/record_files.h"
#include "core/platform/failure.h"

#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace quirna;

namespace {

// Each test gets a new fixture, so each gets its own temporary directory and its own RecordFiles,
// and handle numbers start afresh.
class RecordFilesTest : public ::testing::Test {
  protected:
    // Tests reuse one name across their cases, so each case overwrites the file the previous case
    // left.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Every field of the file, read as the callers do: while AtEnd is false.
    QStringList readFields(const QString& filePath,
                           std::optional<TextEncoding> encoding = TextEncoding::Cp932) {
        // Cp932 is the default; passing std::nullopt lets the reader choose the encoding, which
        // EncodingOf then reports.
        const RecordFiles::Handle handle = files_.OpenForReading(filePath, encoding);
        QStringList fields;
        // Because the loop checks AtEnd before each read, an empty file gives no fields at all,
        // not one empty field.
        while (!files_.AtEnd(handle))
            fields << files_.InputField(handle);
        // Reading past the end must give an empty string rather than throw, and must leave the
        // file at its end.
        EXPECT_EQ(files_.InputField(handle), QString()) << "a call at the end gives \"\"";
        EXPECT_TRUE(files_.AtEnd(handle));
        // Closing here frees the handle, so the next open in the same test gets number 1 again and
        // can rewrite the same file.
        files_.CloseAllFiles();
        return fields;
    }

    // Content reaches the target file only when it is closed (see
    // NewContentReplacesTheOldFileOnlyWhenClosed), so the close must come before any read.
    void writeLine(const QString& filePath, const QString& text,
                   TextEncoding encoding = TextEncoding::Cp932) {
        files_.PrintLine(files_.OpenForWriting(filePath, encoding), text);
        files_.CloseAllFiles();
    }

    // The Failure that `step` throws.
    template <typename Step> Failure failureOf(Step step) {
        // Only a Failure is caught; any other exception escapes and fails the test by itself.
        try {
            step();
        } catch (const Failure& failure) {
            return failure;
        }
        // When nothing is thrown, the test is marked failed and a Failure numbered 0 is returned,
        // so the caller's checks fail instead of reading an empty value.
        ADD_FAILURE() << "no failure";
        return Failure(0, QString());
    }

    // The directory and everything written in it are removed when the fixture is destroyed.
    QTemporaryDir dir_;
    RecordFiles files_;
};

// Builds the expected fields from UTF-16 literals without change, which the UTF-8 case needs for a
// field that begins with U+FEFF.
QStringList list(std::initializer_list<const char16_t*> items) {
    QStringList result;
    for (const char16_t* item : items)
        result << QStringView(item).toString(); // fromUtf16 would drop a leading U+FEFF
    return result;
}

// Each text goes through PrintLine, which adds CR LF, and is read back field by field. For
// example, "b\r\n\r\na" is stored as b CR LF CR LF a CR LF and gives b, "", a. The final CR LF
// that PrintLine adds ends the last field without starting another one.
TEST_F(RecordFilesTest, PrintLineThenInputFieldCutsAtCommasAndLineEnds) {
    struct Case {
        const char16_t* text;
        QStringList fields;
    };
    // These cases show the rules: leading spaces are dropped but trailing ones are kept. Only the
    // ASCII comma cuts a field, so full-width and ideographic commas stay text. A quote starts a
    // quoted field only at the field's first non-space character.
    const Case cases[] = {
        {u"b\r\n\r\na", list({u"b", u"", u"a"})},
        {u"a,\r\nb", list({u"a", u"", u"b"})},
        {u"a,b", list({u"a", u"b"})},
        {u"12:00 hello, world", list({u"12:00 hello", u"world"})},
        {u"a,,b", list({u"a", u"", u"b"})},
        {u"   x", list({u"x"})},
        {u"\"a,b\"", list({u"a,b"})},
        {u"", list({u""})},
        {u"   ", list({u""})},
        {u"ログ，漢字、続き", list({u"ログ，漢字、続き"})},
        {u"ログ, 漢字", list({u"ログ", u"漢字"})},
        {u"x  ,\ty", list({u"x  ", u"\ty"})}, // trailing spaces and tabs stay
        {u"\"a\"b,c", list({u"ab", u"c"})},   // text after the closing quote is kept
        {u"\"a\" ,c", list({u"a ", u"c"})},
        {u"\"open, rest\r\nnext", list({u"open, rest", u"next"})}, // quote never closed
        {u"\"a\r\nb\"", list({u"a", u"b\""})},                     // a line end ends a quoted field
        {u"x\"y\",z", list({u"x\"y\"", u"z"})},                    // a quote inside a field is text
        {u"a\r\n", list({u"a", u""})},                             // CR LF twice at the end
        {u"a\nb\rc", list({u"a", u"b", u"c"})},
    };
    // One file serves every case, so a case's line must fully replace the one written before it.
    for (const Case& c : cases) {
        const QString text = QStringView(c.text).toString();
        writeLine(path(QStringLiteral("t.txt")), text);
        EXPECT_EQ(readFields(path(QStringLiteral("t.txt"))), c.fields) << text.toStdString();
    }
}

// The bytes are checked exactly: no quoting or escaping is added, and the line gets CR LF. Without
// an encoding argument the text is written as Cp932.
TEST_F(RecordFilesTest, PrintLineWritesTheTextUnchangedThenCrLf) {
    struct Case {
        QString text;
        QByteArray bytes;
        QStringList fields;
    };
    // An empty QString still writes a line end, and that line reads back as one empty field.
    const Case cases[] = {
        {QString(), QByteArrayLiteral("\r\n"), list({u""})},
        {QStringLiteral("a,\"b\" c"), QByteArrayLiteral("a,\"b\" c\r\n"), list({u"a", u"b c"})},
        {QStringLiteral("あ漢①～―＼"),
         QByteArrayLiteral("\x82\xA0\x8A\xBF\x87\x40\x81\x60\x81\x5C\x81\x5F\r\n"),
         list({u"あ漢①～―＼"})},
    };
    for (const Case& c : cases) {
        writeLine(path(QStringLiteral("w.txt")), c.text);
        EXPECT_EQ(test::ReadBytes(path(QStringLiteral("w.txt"))), c.bytes);
        EXPECT_EQ(readFields(path(QStringLiteral("w.txt"))), c.fields);
    }
}

// A character that Cp932 lacks is written as '?', and PrintLine returns how many were replaced.
// Here the Hangul syllable and the emoji give 2, and the emoji becomes a single '?' although it
// takes two UTF-16 units. PrintEncodedLine writes its bytes as given and then CR LF.
TEST_F(RecordFilesTest, PrintLineWritesQuestionMarksAndCountsThem) {
    const RecordFiles::Handle handle = files_.OpenForWriting(path(QStringLiteral("q.txt")));
    EXPECT_EQ(files_.PrintLine(handle, QStringLiteral("a한b😀")), 2);
    files_.PrintEncodedLine(handle, "\x82\xA0");
    files_.CloseAllFiles();
    EXPECT_EQ(test::ReadBytes(path(QStringLiteral("q.txt"))),
              QByteArrayLiteral("a?b?\r\n\x82\xA0\r\n"));
}

// Raw bytes are written here, so the file can hold lone LF or CR line ends and bytes PrintLine
// would never produce. A byte that cannot be decoded becomes U+FFFD, and the comma, CR or LF after
// it still ends the field.
TEST_F(RecordFilesTest, FieldsAreCutAsOnTheBytes) {
    struct Case {
        QByteArray bytes;
        QStringList fields;
    };
    const Case cases[] = {
        {QByteArrayLiteral("a\nb\n"), list({u"a", u"b"})},       // LF only
        {QByteArrayLiteral("a\rb\r"), list({u"a", u"b"})},       // CR only
        {QByteArrayLiteral("a\r\nlast"), list({u"a", u"last"})}, // no final line end
        {QByteArray(), QStringList()},                           // empty file: at its end
        {QByteArrayLiteral("a,   "), list({u"a", u""})},
        {QByteArrayLiteral("\x81,x"), list({u"\uFFFD", u"x"})}, // bad lead byte before a comma
        {QByteArrayLiteral("\x81\r\nx"), list({u"\uFFFD", u"x"})},
        {QByteArrayLiteral("\x81\nx"), list({u"\uFFFD", u"x"})},
        {QByteArrayLiteral("\x81\rx"), list({u"\uFFFD", u"x"})},
        {QByteArrayLiteral("\x81\"q\",x"), list({u"\uFFFD\"q\"", u"x"})},
        {QByteArrayLiteral("\x82\xA0,\x82"), list({u"あ", u"\uFFFD"})},
    };
    // The bytes are printed in hex on failure, because the cases differ only in bytes that are not
    // printable.
    for (const Case& c : cases) {
        test::WriteBytes(path(QStringLiteral("b.txt")), c.bytes);
        EXPECT_EQ(readFields(path(QStringLiteral("b.txt"))), c.fields)
            << c.bytes.toHex(' ').toStdString();
    }
}

// Utf8Bom writes the three-byte mark and then UTF-8. With detection (nullopt) the mark is dropped
// from the first field.
TEST_F(RecordFilesTest, Utf8FilesKeepTheirEncodingAndTheFieldRules) {
    writeLine(path(QStringLiteral("bom.txt")), QStringLiteral("한국, 😀"), TextEncoding::Utf8Bom);
    EXPECT_EQ(test::ReadBytes(path(QStringLiteral("bom.txt"))),
              QByteArrayLiteral("\xEF\xBB\xBF") + QStringLiteral("한국, 😀\r\n").toUtf8());
    EXPECT_EQ(readFields(path(QStringLiteral("bom.txt")), std::nullopt), list({u"한국", u"😀"}));
    // Read as plain UTF-8, the mark is the text's first character.
    EXPECT_EQ(readFields(path(QStringLiteral("bom.txt")), TextEncoding::Utf8),
              list({u"\uFEFF한국", u"😀"}));

    // A UTF-8 sequence cut short just before a comma must not swallow the comma.
    test::WriteBytes(path(QStringLiteral("u.txt")), QByteArrayLiteral("\xE3\x81,x\r\n\xC3\xA9"));
    const RecordFiles::Handle handle =
        files_.OpenForReading(path(QStringLiteral("u.txt")), TextEncoding::Utf8);
    // The test leaves the number of replacement characters open and requires only that the field
    // is made of nothing else.
    const QString cutShort = files_.InputField(handle); // a sequence cut short before a comma
    EXPECT_FALSE(cutShort.isEmpty());
    EXPECT_EQ(cutShort.count(QChar(0xFFFD)), cutShort.size());
    EXPECT_EQ(files_.InputField(handle), QStringLiteral("x"));
    files_.CloseAllFiles();

    // As these cases show, a mark gives Utf8Bom and bytes that read as UTF-8 give Utf8. Cp932
    // bytes and plain ASCII both give Cp932.
    struct Case {
        QByteArray bytes;
        TextEncoding detected;
    };
    const Case cases[] = {
        {QByteArrayLiteral("\xEF\xBB\xBFx"), TextEncoding::Utf8Bom},
        {QByteArrayLiteral("\xC3\xA9"), TextEncoding::Utf8},
        {QByteArrayLiteral("\x82\xA0"), TextEncoding::Cp932},
        {QByteArrayLiteral("ascii"), TextEncoding::Cp932},
    };
    for (const Case& c : cases) {
        test::WriteBytes(path(QStringLiteral("d.txt")), c.bytes);
        const RecordFiles::Handle h =
            files_.OpenForReading(path(QStringLiteral("d.txt")), std::nullopt);
        EXPECT_EQ(files_.EncodingOf(h), c.detected) << c.bytes.toHex().constData();
        files_.CloseAllFiles();
    }
}

// Handles are numbered from 1. A failed open takes no number and leaves the other files open.
// CloseAllFiles frees every handle, so the next open gets 1 again.
TEST_F(RecordFilesTest, HandlesAreFreedTogetherAndSurviveAFailure) {
    // With nothing open, CloseAllFiles neither throws nor changes anything.
    files_.CloseAllFiles(); // nothing open: nothing happens
    const QString missing = path(QStringLiteral("missing.txt"));
    EXPECT_EQ(files_.OpenForWriting(path(QStringLiteral("1.txt"))), 1);
    const Failure failure = failureOf([&] { files_.OpenForReading(missing); });
    EXPECT_EQ(failure.number(), Failure::kFileNotFound);
    EXPECT_EQ(
        failure.description(),
        QStringLiteral("ファイルを開けません: %1 (そのようなファイルやディレクトリはありません)")
            .arg(missing));
    EXPECT_EQ(files_.OpenCount(), 1);
    EXPECT_EQ(files_.OpenForWriting(path(QStringLiteral("2.txt"))), 2);
    files_.CloseAllFiles();
    EXPECT_EQ(files_.OpenCount(), 0);
    // A file opened for writing is created on close even when no line was printed to it.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("1.txt"))));
    EXPECT_EQ(files_.OpenForReading(path(QStringLiteral("2.txt"))), 1);
    // Number 7 was never opened, and number 1 is now open for reading, so PrintLine on it is
    // refused with the same failure number.
    EXPECT_EQ(failureOf([&] { files_.InputField(7); }).number(), Failure::kBadFileNumber);
    EXPECT_EQ(failureOf([&] { files_.PrintLine(1, u"x"); }).number(), Failure::kBadFileNumber);
}

// Each failing step is checked for its number and for the exact message, which names the path and
// the reason. kDialogCancelled is excluded so that none of these failures can pass as a cancel.
TEST_F(RecordFilesTest, FailuresNameThePathAndTheReasonInJapanese) {
    QDir(dir_.path()).mkdir(QStringLiteral("folder"));
    const QString folder = path(QStringLiteral("folder"));
    const QString inMissingFolder = path(QStringLiteral("nowhere/x.txt"));
    struct Case {
        std::function<void()> step;
        int number;
        QString description;
    };
    const QString pipe = path(QStringLiteral("pipe"));
    // The pipe cases depend on mkfifo, so the test stops at once if it fails.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const Case cases[] = {
        {[&] { files_.OpenForWriting(pipe); }, Failure::kPathFileAccess,
         QStringLiteral("ファイルを作成できません: %1 (通常のファイルではありません)").arg(pipe)},
        // Opened, a pipe would wait for a writer.
        {[&] { files_.OpenForReading(pipe); }, Failure::kPathFileAccess,
         QStringLiteral("ファイルを開けません: %1 (通常のファイルではありません)").arg(pipe)},
        {[&] { files_.OpenForWriting(inMissingFolder); }, Failure::kPathNotFound,
         QStringLiteral("ファイルを作成できません: %1 (フォルダーがありません)")
             .arg(inMissingFolder)},
        {[&] { files_.OpenForReading(inMissingFolder); }, Failure::kPathNotFound,
         QStringLiteral("ファイルを開けません: %1 (フォルダーがありません)").arg(inMissingFolder)},
        {[&] { files_.OpenForWriting(folder); }, Failure::kPathFileAccess,
         QStringLiteral("ファイルを作成できません: %1 (フォルダーです)").arg(folder)},
        {[&] { files_.OpenForReading(folder); }, Failure::kPathFileAccess,
         QStringLiteral("ファイルを開けません: %1 (フォルダーです)").arg(folder)},
        {[&] { files_.OpenForReading(QStringLiteral("/dev/zero")); }, Failure::kPathFileAccess,
         QStringLiteral("ファイルを開けません: /dev/zero (通常のファイルではありません)")},
        {[&] { RecordFiles::RemoveFile(inMissingFolder); }, Failure::kPathNotFound,
         QStringLiteral("ファイルを削除できません: %1 (フォルダーがありません)")
             .arg(inMissingFolder)},
        {[&] { RecordFiles::RemoveFile(folder); }, Failure::kPathFileAccess,
         QStringLiteral("ファイルを削除できません: %1 (フォルダーです)").arg(folder)},
    };
    // failure.what() is printed alongside, so a wrong number shows its full message.
    for (const Case& c : cases) {
        const Failure failure = failureOf(c.step);
        EXPECT_EQ(failure.number(), c.number) << failure.what();
        EXPECT_EQ(failure.description(), c.description);
        EXPECT_NE(failure.number(), Failure::kDialogCancelled);
    }
    // The failed write into the missing folder must not have created the folder.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
    EXPECT_FALSE(QFileInfo(pipe).isFile()); // still the pipe, not replaced by a file
    EXPECT_EQ(files_.OpenCount(), 0);
}

// The third argument gives the read limits. A 3 MB file against a 1 MB limit fails with
// kFileTooLarge, and the message shows the size as "3.0 MB". A file containing a NUL byte, as
// here, is refused as binary.
TEST_F(RecordFilesTest, ReadLimitsRefuseLargeAndBinaryFiles) {
    test::WriteBytes(path(QStringLiteral("big.txt")), QByteArray(3 * 1024 * 1024, 'x'));
    test::WriteBytes(path(QStringLiteral("bin.dat")), QByteArrayLiteral("ab\0cd"));
    const Failure large = failureOf([&] {
        files_.OpenForReading(path(QStringLiteral("big.txt")), std::nullopt, {1024 * 1024, true});
    });
    EXPECT_EQ(large.number(), Failure::kFileTooLarge);
    EXPECT_TRUE(large.description().contains(QStringLiteral("3.0 MB"))) << large.what();
    const Failure binary = failureOf([&] {
        files_.OpenForReading(path(QStringLiteral("bin.dat")), std::nullopt, {-1, true});
    });
    EXPECT_EQ(binary.number(), Failure::kBinaryFile);
    EXPECT_TRUE(binary.description().contains(path(QStringLiteral("bin.dat"))));
    // A refused open takes no handle.
    EXPECT_EQ(files_.OpenCount(), 0);
}

// Only the plain visible file counts. A dot-named file, a folder, a missing path and an empty path
// all give false. Removing a file that is already gone fails with kFileNotFound.
TEST_F(RecordFilesTest, FileExistsOnlyForAnOrdinaryVisibleFile) {
    test::WriteBytes(path(QStringLiteral("plain.txt")), "x");
    test::WriteBytes(path(QStringLiteral(".hidden")), "x");
    QDir(dir_.path()).mkdir(QStringLiteral("sub"));
    EXPECT_TRUE(RecordFiles::FileExists(path(QStringLiteral("plain.txt"))));
    EXPECT_FALSE(RecordFiles::FileExists(path(QStringLiteral(".hidden"))));
    EXPECT_FALSE(RecordFiles::FileExists(path(QStringLiteral("sub"))));
    EXPECT_FALSE(RecordFiles::FileExists(path(QStringLiteral("missing"))));
    EXPECT_FALSE(RecordFiles::FileExists(QString()));
    RecordFiles::RemoveFile(path(QStringLiteral("plain.txt")));
    EXPECT_FALSE(RecordFiles::FileExists(path(QStringLiteral("plain.txt"))));
    EXPECT_EQ(
        failureOf([&] { RecordFiles::RemoveFile(path(QStringLiteral("plain.txt"))); }).number(),
        Failure::kFileNotFound);
}

// The tests that loop over this array require the same behaviour from both durabilities.
constexpr Durability kDurabilities[] = {Durability::Durable, Durability::Scratch};

// The new content must not be in the file until the close. DiscardAllFiles drops it and leaves the
// old bytes. After the close, the old file's permissions remain, and the listing, which includes
// hidden files, must show no other file left in the folder.
TEST_F(RecordFilesTest, NewContentReplacesTheOldFileOnlyWhenClosed) {
    for (const Durability durability : kDurabilities) {
        SCOPED_TRACE(durability == Durability::Durable ? "durable" : "scratch");
        const QString file = path(QStringLiteral("doc.txt"));
        test::WriteBytes(file, "old\r\n");
        // Owner read/write plus group read is set so that keeping the old permissions can be told
        // apart from the defaults.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QFile::Permissions before = QFile::permissions(file);

        files_.PrintLine(files_.OpenForWriting(file, TextEncoding::Cp932, durability),
                         u"discarded");
        EXPECT_EQ(test::ReadBytes(file), "old\r\n");
        files_.DiscardAllFiles();
        EXPECT_EQ(test::ReadBytes(file), "old\r\n");

        files_.PrintLine(files_.OpenForWriting(file, TextEncoding::Cp932, durability), u"new");
        EXPECT_EQ(test::ReadBytes(file), "old\r\n");
        files_.CloseAllFiles();
        EXPECT_EQ(test::ReadBytes(file), "new\r\n");
        EXPECT_EQ(QFile::permissions(file), before);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("doc.txt")});
        // The file is removed, so the next durability's pass starts from a newly created file.
        QFile::remove(file);
    }
}

// A new file written as Scratch must get the same permissions as one written with the default
// durability.
TEST_F(RecordFilesTest, NewFilesGetTheSamePermissionsWhateverTheirDurability) {
    const QString durable = path(QStringLiteral("durable.txt"));
    const QString scratch = path(QStringLiteral("scratch.txt"));
    writeLine(durable, QStringLiteral("a"));
    files_.PrintLine(files_.OpenForWriting(scratch, TextEncoding::Cp932, Durability::Scratch),
                     u"a");
    files_.CloseAllFiles();
    EXPECT_EQ(QFile::permissions(scratch), QFile::permissions(durable));
}

// A file-size limit makes write() fail with EFBIG, as a full disk makes it fail with ENOSPC.
class FileSizeLimit {
  public:
    // SIGXFSZ is ignored, so going over the limit makes write() fail with EFBIG instead of ending
    // the process. Only the soft limit is lowered; the hard limit stays as it was.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Only the size limit is restored; SIGXFSZ stays ignored for the rest of the process.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    // Holds the limits in force before construction, so the destructor can restore them.
    rlimit saved_{};
};

// A 10000-character line cannot fit under a 4096-byte limit, so PrintLine fails with
// kFileTooLarge. Any later write on the same handle fails with kDeviceIo. The handle stays open,
// and closing it must not throw or replace the old file.
TEST_F(RecordFilesTest, AFailedWriteIsNeverCommitted) {
    for (const Durability durability : kDurabilities) {
        SCOPED_TRACE(durability == Durability::Durable ? "durable" : "scratch");
        const QString file = path(QStringLiteral("doc.txt"));
        test::WriteBytes(file, "old\r\n");
        const RecordFiles::Handle handle =
            files_.OpenForWriting(file, TextEncoding::Cp932, durability);
        {
            // The limit is lifted at the end of this block, before CloseAllFiles and the reads
            // that follow.
            FileSizeLimit limit(4096);
            const Failure failure =
                failureOf([&] { files_.PrintLine(handle, QString(10000, QLatin1Char('x'))); });
            EXPECT_EQ(failure.number(), Failure::kFileTooLarge);
            EXPECT_EQ(
                failure.description(),
                QStringLiteral("ファイルに書き込めません: %1 (ファイルが大きすぎます)").arg(file));
            EXPECT_EQ(failureOf([&] { files_.PrintLine(handle, u"more"); }).number(),
                      Failure::kDeviceIo);
        }
        EXPECT_EQ(files_.OpenCount(), 1);
        EXPECT_NO_THROW(files_.CloseAllFiles());
        EXPECT_EQ(test::ReadBytes(file), "old\r\n");
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("doc.txt")});
    }
}

} // namespace

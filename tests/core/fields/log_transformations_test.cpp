// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields/log_transformations.h"
#include "core/platform/failure.h"
#include "core/platform/program_folder.h"
#include "support/fake_ui_services.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <optional>

namespace quirna {
namespace {

using test::FakeUiServices;
using test::ReadBytes;

using Command = void (*)(UiServices&, RecordFiles&, TextEncoding, const MemoryProbe&);

// The line of twenty hyphens that Line insert writes after each field.
const QString kRule = QString(20, QLatin1Char('-'));

// Each item gets CR LF after it, so lines({"a", "b"}) is "a\r\nb\r\n". Every command's result ends
// each line this way.
QString lines(std::initializer_list<const char*> items) {
    QString text;
    for (const char* item : items)
        text += QString::fromUtf8(item) + QStringLiteral("\r\n");
    return text;
}

// Also records the undo step and the wait cursor among the calls, to show their order.
class RecordingUi : public FakeUiServices {
  public:
    void BeginUndoStep() override {
        calls << QStringLiteral("BeginUndoStep");
        // Forwards to the base so its own bookkeeping, such as the undo-step and busy counters the
        // tests read, still runs after the call is recorded.
        FakeUiServices::BeginUndoStep();
    }
    void EndUndoStep() override {
        calls << QStringLiteral("EndUndoStep");
        FakeUiServices::EndUndoStep();
    }
    void SetBusy(bool busy) override {
        calls << (busy ? QStringLiteral("Busy") : QStringLiteral("NotBusy"));
        FakeUiServices::SetBusy(busy);
    }
};

class LogTransformations : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temporary folder stands as the program folder, so the work file is written there and
        // removed with it.
        ASSERT_TRUE(dir.isValid());
        ui.programFolder = dir.path();
    }

    // Runs the command on the text; Tail cut is answered with `prompt` (nullopt: Cancel).
    QString run(Command command, const QString& before,
                std::optional<QString> prompt = QStringLiteral("("),
                TextEncoding encoding = TextEncoding::Cp932) {
        ui.PresetText(before);
        // Only Tail cut asks a question, so an answer is queued only for it. nullopt is queued as
        // is and stands for Cancel.
        if (command == &subTailcut)
            ui.promptAnswers.push_back(prompt);
        command(ui, files, encoding, {});
        // The document text after the command, which is what each table case compares.
        return ui.text;
    }

    // The work file's path inside the temporary program folder.
    QString workFile() const { return JoinProgramFolder(dir.path(), kWorkFileName); }

    QTemporaryDir dir;
    RecordingUi ui;
    RecordFiles files;
};

struct Case {
    const char* name;
    Command command;
    QString before;
    std::optional<QString> prompt; // Tail cut's answer; nullopt: Cancel
    QString after;
};

class TransformationCases : public LogTransformations,
                            public ::testing::WithParamInterface<Case> {};

TEST_P(TransformationCases, GivesTheNewText) {
    const Case& c = GetParam();
    EXPECT_EQ(run(c.command, c.before, c.prompt), c.after);
}

const QString kParen = QStringLiteral("(");

// In the table, Reverse splits the text at line ends and commas. It drops empty and blank fields
// and leading spaces, and writes the fields last to first, for example "x,y\r\nz" to z, y, x. Tail
// cut cuts each field at the first case-sensitive match of the answer. A field cut down to nothing
// is dropped, but an empty input line stays, as in TailcutFourLines. Cancel or an empty answer
// empties every line. Line insert writes the rule after every field.
INSTANTIATE_TEST_SUITE_P(
    Table, TransformationCases,
    ::testing::Values(
        Case{"ReverseDropsTheBlankLine",
             &subReverse,
             QStringLiteral("b\r\n\r\na"),
             {},
             lines({"a", "b"})},
        Case{"ReverseCutsAtCommas",
             &subReverse,
             QStringLiteral("x,y\r\nz"),
             {},
             lines({"z", "y", "x"})},
        Case{"ReverseEndsTheLastLine", &subReverse, QStringLiteral("one"), {}, lines({"one"})},
        Case{"ReverseKeepsTheSameText", &subReverse, lines({"one"}), {}, lines({"one"})},
        Case{"ReverseSkipsLeadingSpaces",
             &subReverse,
             QStringLiteral("  a,  b c "),
             {},
             lines({"b c ", "a"})},
        Case{"ReverseOfEmpty", &subReverse, QString(), {}, QString()},
        Case{"ReverseOfBlankLines",
             &subReverse,
             QStringLiteral("\r\n   \r\n \r\n\r\n"),
             {},
             QString()},
        Case{"TailcutAtTheBracket", &subTailcut, QStringLiteral("12:00 hello(1)"), kParen,
             lines({"12:00 hello"})},
        Case{"TailcutLongerSearchText", &subTailcut, QStringLiteral("12:00 hello(1)"),
             QStringLiteral("lo("), lines({"12:00 hel"})},
        Case{"TailcutCaseSensitive", &subTailcut, QStringLiteral("banana"), QStringLiteral("A"),
             lines({"banana"})},
        Case{"TailcutFirstOccurrence", &subTailcut, QStringLiteral("a(b(c"), kParen, lines({"a"})},
        Case{"TailcutCommaSplitsFirst", &subTailcut, QStringLiteral("a(1), b(2)"), kParen,
             lines({"a", "b"})},
        Case{"TailcutFourLines", &subTailcut,
             lines({"12:00 hello(1)", "", "(join) guest", "no bracket"}), kParen,
             lines({"12:00 hello", "", "no bracket"})},
        Case{"TailcutFullWidthBracketNoMatch", &subTailcut, QStringLiteral("a（b）"), kParen,
             lines({"a（b）"})},
        Case{"TailcutCancelled", &subTailcut, QStringLiteral("a\r\nb"), std::nullopt,
             lines({"", ""})},
        Case{"TailcutEmptySearchText", &subTailcut, QStringLiteral("a\r\n\r\nb"), QString(),
             lines({"", ""})},
        Case{"TailcutOfEmpty", &subTailcut, QString(), kParen, QString()},
        Case{"TailcutOfBlankLines", &subTailcut, QStringLiteral("  \r\n\r\n"), kParen, QString()},
        Case{"LineinsOneLine",
             &subLineins,
             QStringLiteral("x"),
             {},
             QStringLiteral("x\r\n") + kRule + QStringLiteral("\r\n")},
        Case{"LineinsTwoLines",
             &subLineins,
             QStringLiteral("x\r\ny"),
             {},
             QStringLiteral("x\r\n") + kRule + QStringLiteral("\r\ny\r\n") + kRule +
                 QStringLiteral("\r\n")},
        Case{"LineinsCutsAtCommas",
             &subLineins,
             QStringLiteral("a,b"),
             {},
             QStringLiteral("a\r\n") + kRule + QStringLiteral("\r\nb\r\n") + kRule +
                 QStringLiteral("\r\n")},
        Case{"LineinsOfEmpty", &subLineins, QString(), {}, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogTransformations, TailcutAsksFirstWithItsPrompt) {
    // With empty text, the work file still receives the old text plus CR LF, which is just CR LF.
    run(&subTailcut, QString());
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_EQ(ui.prompts[0].prompt, QStringLiteral("削除する部分の先頭の文字を指定してください"));
    EXPECT_EQ(ui.prompts[0].title, QStringLiteral("テイルカット"));
    EXPECT_EQ(ui.prompts[0].defaultText, QStringLiteral("("));
    // The question comes before any other call, so nothing is done when it is answered with
    // Cancel.
    EXPECT_EQ(ui.calls.first(), QStringLiteral("PromptText"));
    EXPECT_EQ(ReadBytes(workFile()), QByteArray("\r\n"));
}

std::string commandName(Command command) {
    // Used only to name the generated tests; any pointer other than the first two is named
    // "Lineins".
    return command == &subReverse ? "Reverse" : command == &subTailcut ? "Tailcut" : "Lineins";
}

class EveryCommand : public LogTransformations, public ::testing::WithParamInterface<Command> {};

// The file work runs as long work; the text is emptied and then set, both in one undo step,
// under the wait cursor; a non-empty text is marked changed also when the result equals it.
TEST_P(EveryCommand, ReplacesTheTextAsOneUndoStep) {
    run(GetParam(), lines({"one"}));
    QStringList expected = {QStringLiteral("Busy"),          QStringLiteral("RunLongWork"),
                            QStringLiteral("BeginUndoStep"), QStringLiteral("SetText"),
                            QStringLiteral("SetText"),       QStringLiteral("EndUndoStep"),
                            QStringLiteral("NotBusy")};
    // Tail cut's question comes before even the wait cursor.
    if (GetParam() == &subTailcut)
        expected.prepend(QStringLiteral("PromptText"));
    EXPECT_EQ(ui.calls, expected);
    EXPECT_EQ(ui.undoSteps, 1);
    EXPECT_EQ(ui.changeCount, 2);
    // Nothing that a command opened through files is left open when it returns.
    EXPECT_EQ(files.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryCommand,
                         ::testing::Values(&subReverse, &subTailcut, &subLineins),
                         [](const auto& info) { return commandName(info.param); });

TEST_F(LogTransformations, RepeatedRunsReadTheirOwnOutput) {
    // Reverse twice restores the order: "  c\r\nb,a\r\n\r\n" first gives a, b, c and then c, b, a.
    // Line insert on "x" gives x and a rule; run again, the rule is itself a field, giving x and
    // three rules.
    EXPECT_EQ(run(&subReverse, run(&subReverse, QStringLiteral("  c\r\nb,a\r\n\r\n"))),
              lines({"c", "b", "a"}));
    const QString rule = kRule + QStringLiteral("\r\n");
    EXPECT_EQ(run(&subLineins, run(&subLineins, QStringLiteral("x"))),
              QStringLiteral("x\r\n") + rule + rule + rule);
}

// The old text plus CR LF in CP932 stays after Tail cut and Line insert; Reverse removes it.
TEST_F(LogTransformations, WorkFileHoldsTheOldTextOrIsGone) {
    const QString before = QStringLiteral("あ(1)\r\nb");
    // あ is written as 82 A0 because the document is CP932, and CR LF is added after the last line.
    const QByteArray bytes("\x82\xa0(1)\r\nb\r\n");
    run(&subTailcut, before);
    EXPECT_EQ(ReadBytes(workFile()), bytes);
    run(&subLineins, before);
    EXPECT_EQ(ReadBytes(workFile()), bytes);
    EXPECT_EQ(run(&subReverse, before), QStringLiteral("b\r\nあ(1)\r\n"));
    // Reverse leaves no work file behind; the other two keep it.
    EXPECT_FALSE(QFile::exists(workFile()));
}

TEST_F(LogTransformations, ReverseTakesMoreThan32767Fields) {
    QString before, after;
    // 40000 lines, every third one empty and so dropped. The remaining fields number well past
    // what a signed 16-bit count holds. after is built by prepending, so it holds the surviving
    // fields last to first.
    for (int i = 0; i < 40000; ++i) {
        const QString field = i % 3 == 0 ? QString() : QString::number(i);
        before += field + QStringLiteral("\r\n");
        if (!field.isEmpty())
            after.prepend(field + QStringLiteral("\r\n"));
    }
    EXPECT_EQ(run(&subReverse, before), after);
}

// Megabytes of text, so that Reverse takes it from the text in more than one stretch.
TEST_F(LogTransformations, ReverseOfATextOfSeveralMegabytes) {
    QStringList lines;
    for (int i = 0; i < 120000; ++i)
        lines
            << QStringLiteral("%1 行 ログ の 内容 %2").arg(i).arg(QString(i % 7, QLatin1Char('x')));
    // Lines are joined with CR LF but the text ends in a lone LF; the result still ends every
    // line, the last one included, with CR LF.
    const QString before = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\n");
    // Checks that the text really is over 3 MiB, so the test covers the size it is named for.
    ASSERT_GT(before.toUtf8().size(), 3 * 1024 * 1024);
    std::reverse(lines.begin(), lines.end());
    EXPECT_EQ(run(&subReverse, before),
              lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST_F(LogTransformations, TailcutFindsTheSearchTextBeyond32767) {
    // The "(" comes after 40000 characters, past any offset a signed 16-bit number could hold.
    const QString head(40000, QLatin1Char('x'));
    EXPECT_EQ(run(&subTailcut, head + QStringLiteral("(tail\r\nab(c")),
              head + QStringLiteral("\r\nab\r\n"));
}

TEST_F(LogTransformations, Utf8DocumentKeepsEveryCharacter) {
    const QString before = QStringLiteral("日本語😀\r\nb,c");
    EXPECT_EQ(run(&subReverse, before, {}, TextEncoding::Utf8),
              QStringLiteral("c\r\nb\r\n日本語😀\r\n"));
    // In a Utf8Bom document the work file is written as UTF-8 with no BOM at its start, as the
    // byte comparison on the next lines shows.
    run(&subTailcut, before, QStringLiteral("語"), TextEncoding::Utf8Bom);
    EXPECT_EQ(ui.text, QStringLiteral("日本\r\nb\r\nc\r\n"));
    EXPECT_EQ(ReadBytes(workFile()), (before + QStringLiteral("\r\n")).toUtf8());
}

// CP932 cannot hold these; the work file goes through UTF-8 instead of turning them into "?".
TEST_F(LogTransformations, Cp932DocumentKeepsCharactersOutsideCp932) {
    const QString before = QStringLiteral("한글😀(x)\r\nあ");
    EXPECT_EQ(run(&subTailcut, before), QStringLiteral("한글😀\r\nあ\r\n"));
    // The work file falls back to UTF-8 for the whole text, not only for the characters CP932
    // lacks.
    EXPECT_EQ(ReadBytes(workFile()), (before + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(run(&subReverse, before), QStringLiteral("あ\r\n한글😀(x)\r\n"));
}

// A file that a failed command left open is dropped, not committed by the next command.
TEST_F(LogTransformations, LeavesNoFileOfAnEarlierFailureBehind) {
    const QString halfWritten = dir.filePath(QStringLiteral("document.txt"));
    // Opens a file through the same RecordFiles and leaves it open, as a command that failed
    // mid-write would.
    files.PrintLine(files.OpenForWriting(halfWritten), QStringLiteral("half"));
    run(&subLineins, QStringLiteral("x"));
    EXPECT_FALSE(QFile::exists(halfWritten));
    EXPECT_EQ(files.OpenCount(), 0);
}

struct BrokenFolder {
    // The name is joined to the command's name to name each generated test.
    const char* name;
    void (*prepare)(const QString& programFolder); // makes the work file impossible
};

class WorkFileFailures : public LogTransformations,
                         public ::testing::WithParamInterface<std::tuple<Command, BrokenFolder>> {};

// The text stays exactly as it was, with no Change, and the failure carries a Japanese text;
// the next command runs normally once the folder is usable.
TEST_P(WorkFileFailures, LeaveTheTextAsItWas) {
    const auto& [command, broken] = GetParam();
    const QString before = QStringLiteral("b\r\na(1)");
    broken.prepare(dir.path());
    ui.PresetText(before);
    if (command == &subTailcut)
        ui.promptAnswers.push_back(QStringLiteral("("));
    try {
        command(ui, files, TextEncoding::Cp932, {});
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_FALSE(failure.isDialogCancel());
        // A character above U+3000 in the description is taken as the sign that the message is in
        // Japanese.
        EXPECT_TRUE(std::any_of(failure.description().begin(), failure.description().end(),
                                [](QChar c) { return c.unicode() > 0x3000; }))
            << failure.what();
    }
    // Nothing the user can see has changed. There is no SetText, no undo step or change, the wait
    // cursor is off again, the program is still running and no file is open.
    EXPECT_EQ(ui.text, before);
    EXPECT_FALSE(ui.calls.contains(QStringLiteral("SetText")));
    EXPECT_EQ(ui.changeCount, 0);
    EXPECT_EQ(ui.undoSteps, 0);
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_FALSE(ui.programEnded);
    EXPECT_EQ(files.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkFileFailures,
    ::testing::Combine(::testing::Values(&subReverse, &subTailcut, &subLineins),
                       ::testing::Values(BrokenFolder{"MissingProgramFolder",
                                                      [](const QString& folder) {
                                                          // Removing the whole folder leaves nowhere to write
                                                          // the work file.
                                                          QDir(folder).removeRecursively();
                                                      }},
                                         BrokenFolder{"WorkFileIsAFolder",
                                                      [](const QString& folder) {
                                                          // A folder under the work file's name blocks writing
                                                          // the file there.
                                                          QDir(folder).mkdir(kWorkFileName);
                                                      }})),
    [](const auto& info) {
        // For example "TailcutWorkFileIsAFolder".
        return commandName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

// A write that fails halfway, as on a full disk: a file-size limit makes the write fail.
class FileSizeLimit {
  public:
    // The old limit is saved so the destructor can restore it. SIGXFSZ is ignored so that writing
    // past the limit makes the write fail instead of ending the test process. Only the soft limit
    // is lowered.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the old handler returns, so no later write can raise the
        // signal under that handler.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_P(EveryCommand, FailedWriteKeepsTextAndOldWorkFile) {
    test::WriteBytes(workFile(), "old\r\n");
    // Over 4096 bytes, so writing it as the work file runs into the 1024-byte limit partway
    // through.
    const QString before = QString(4096, QLatin1Char('x')) + QStringLiteral("(\r\ny");
    ui.PresetText(before);
    if (GetParam() == &subTailcut)
        ui.promptAnswers.push_back(QStringLiteral("("));
    {
        // The block ends the limit before the checks, which themselves read and write files.
        FileSizeLimit limit(1024);
        EXPECT_THROW(GetParam()(ui, files, TextEncoding::Cp932, {}), Failure);
    }
    EXPECT_EQ(ui.text, before);
    EXPECT_EQ(ui.changeCount, 0);
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_EQ(files.OpenCount(), 0);
    // The failed write leaves the earlier work file's bytes exactly as they were.
    EXPECT_EQ(ReadBytes(workFile()), QByteArray("old\r\n"));
    // Once the limit is gone the same command works normally; for Tail cut it uses the second
    // queued answer.
    EXPECT_EQ(run(GetParam(), QStringLiteral("a")).left(3), QStringLiteral("a\r\n"));
}

// A result that would not fit in the memory the system has is refused before any work, with how
// much is needed and how much there is; text and work file stay as they were.
TEST_P(EveryCommand, RefusesAResultThatWouldNotFitInMemory) {
    test::WriteBytes(workFile(), "old\r\n");
    const QString before = QStringLiteral("b\r\na(1)");
    ui.PresetText(before);
    for (int answer = 0; answer < 2; ++answer)
        ui.promptAnswers.push_back(QStringLiteral("("));
    try {
        // The probe reports 10,000,000 bytes available, which is below what the work needs.
        GetParam()(ui, files, TextEncoding::Cp932, [] { return qint64(10'000'000); });
        FAIL() << "not refused";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), Failure::kOutOfMemory);
        // The work's own 64 MiB of buffers and a result of a few bytes.
        EXPECT_EQ(failure.description(),
                  QStringLiteral(
                      "ログを編集するにはメモリが約 68 MB 必要ですが、使えるのは約 10 MB です。"));
    }
    // Refused before any work: the text, the change count, the wait cursor and the old work file
    // are all untouched.
    EXPECT_EQ(ui.text, before);
    EXPECT_EQ(ui.changeCount, 0);
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_EQ(ReadBytes(workFile()), QByteArray("old\r\n"));

    // With 100,000,000 bytes reported, the same command goes through and changes the text.
    GetParam()(ui, files, TextEncoding::Cp932, [] { return qint64(100'000'000); });
    EXPECT_NE(ui.text, before);
}

} // namespace
} // namespace quirna

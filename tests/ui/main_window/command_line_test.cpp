// SPDX-License-Identifier: GPL-3.0-or-later
// The program's arguments: its own options, Qt's options passed on untouched, the one FILE made
// absolute, and what is refused.

#include "support/qt_printers.h"
#include "ui/main_window/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quirna {
namespace {

using Action = CommandLine::Action;

// The working folder relative names are resolved against: "./sub/../../b.log" becomes
// "/home/user/b.log", with its dots removed.
const QString kHere = QStringLiteral("/home/user/logs");

struct ArgumentsCase {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    QString file;
    QList<int> qtArguments; // positions, the program's name being 0
    QString errorPart;      // a part of the refusal's text
};

// Lets googletest print a case by its name instead of dumping its bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseCommandLineTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseCommandLineTest, GivesTheOutcome) {
    const ArgumentsCase& c = GetParam();
    // The program's name is put first, so Qt argument positions count it as 0.
    const CommandLine command =
        ParseCommandLine(QStringList{QStringLiteral("quirna")} + c.arguments, kHere);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.file, c.file);
    // Qt arguments are compared only when the program would run.
    if (c.action == Action::Run) {
        EXPECT_EQ(command.qtArguments, c.qtArguments);
    }
    // An empty errorPart is contained in any string, so this check passes for cases without a
    // refusal; the next line then requires no error text.
    EXPECT_TRUE(command.error.contains(c.errorPart)) << command.error.toStdString();
    EXPECT_EQ(command.error.isEmpty(), c.action != Action::Refuse);
}

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// After --help the remaining arguments are not examined. "--" makes what follows a file, even
// "-platform". A Qt option taking a value claims the next argument too: "-platform offscreen
// a.txt" gives positions 1 and 2. "-style=Windows" is one argument, and a lone "-" is a file name.
const ArgumentsCase kCases[] = {
    {"nothing", {}, Action::Run, {}, {}, {}},
    {"absolute_file", {s("/var/log/a.txt")}, Action::Run, s("/var/log/a.txt"), {}, {}},
    {"relative_file", {s("a.txt")}, Action::Run, s("/home/user/logs/a.txt"), {}, {}},
    {"relative_file_with_dots",
     {s("./sub/../../b.log")},
     Action::Run,
     s("/home/user/b.log"),
     {},
     {}},
    {"japanese_file_name", {s("日誌 1.txt")}, Action::Run, s("/home/user/logs/日誌 1.txt"), {}, {}},
    {"file_url", {s("file:///tmp/a%20b.txt")}, Action::Run, s("/tmp/a b.txt"), {}, {}},
    {"lone_dash_is_a_file_name", {s("-")}, Action::Run, s("/home/user/logs/-"), {}, {}},
    {"help", {s("--help")}, Action::ShowHelp, {}, {}, {}},
    {"help_after_a_file", {s("a.txt"), s("--help")}, Action::ShowHelp, {}, {}, {}},
    {"version", {s("--version")}, Action::ShowVersion, {}, {}, {}},
    {"double_dash_ends_the_options",
     {s("--"), s("--help")},
     Action::Run,
     s("/home/user/logs/--help"),
     {},
     {}},
    {"qt_option_with_value",
     {s("-platform"), s("offscreen"), s("a.txt")},
     Action::Run,
     s("/home/user/logs/a.txt"),
     {1, 2},
     {}},
    {"qt_options_after_the_file",
     {s("a.txt"), s("--style"), s("Fusion"), s("-style=Windows"), s("-reverse")},
     Action::Run,
     s("/home/user/logs/a.txt"),
     {2, 3, 4, 5},
     {}},
    {"qt_option_name_after_double_dash_is_a_file",
     {s("--"), s("-platform")},
     Action::Run,
     s("/home/user/logs/-platform"),
     {},
     {}},
    {"unknown_long_option", {s("--bogus")}, Action::Refuse, {}, {}, s("--bogus")},
    {"unknown_short_option", {s("-h")}, Action::Refuse, {}, {}, s("-h")},
    {"unknown_option_after_help_is_not_seen", {s("--help"), s("-x")}, Action::ShowHelp, {}, {}, {}},
    {"qt_option_without_its_value", {s("-platform")}, Action::Refuse, {}, {}, s("-platform")},
    {"two_files", {s("a.txt"), s("b.txt")}, Action::Refuse, {}, {}, s("only one FILE")},
    {"empty_file_name", {s("")}, Action::Refuse, {}, {}, s("empty")},
};

// Each case is named by its name field, which googletest requires to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, ParseCommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UsageText, NamesTheVersionAndTheOptionsInBothLanguages) {
    // Any version string works; it must appear as given after QUIRNA.
    const QString usage = UsageText(QStringLiteral("9.8"));
    for (const char* part :
         {"QUIRNA 9.8", "使い方", "usage", "--help", "--version", "ファイル", "FILE", "-platform"})
        EXPECT_TRUE(usage.contains(QString::fromUtf8(part))) << part;
    // The version text is just the name, the version and a newline.
    EXPECT_EQ(VersionText(QStringLiteral("9.8")), QStringLiteral("QUIRNA 9.8\n"));
}

} // namespace
} // namespace quirna

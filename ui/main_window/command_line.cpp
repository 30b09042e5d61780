// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/command_line.h"

#include "core/files/remote/remote_location.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <array>

namespace quirna {

namespace {

// Qt's own options, as QGuiApplication, QApplication and the xcb platform read them (with one
// dash or two), so that they keep working: those that take the next argument as their value...
constexpr std::array kQtOptionsWithValue = {u"platform",        u"platformpluginpath",
                                            u"platformtheme",   u"plugin",
                                            u"qwindowgeometry", u"qwindowtitle",
                                            u"qwindowicon",     u"geometry",
                                            u"title",           u"icon",
                                            u"display",         u"name",
                                            u"visual",          u"session",
                                            u"style",           u"stylesheet"};
// ...those that stand alone...
constexpr std::array kQtFlags = {u"reverse", u"nograb", u"dograb", u"widgetcount", u"testability"};
// ...and those that carry their value after "=".
constexpr std::array kQtOptionsWithAttachedValue = {u"style=", u"stylesheet=", u"qmljsdebugger="};

// A whole-name match against one of the option lists, with the dashes already dropped.
template <typename Names> bool isOneOf(QStringView name, const Names& names) {
    return std::any_of(names.begin(), names.end(),
                       [name](const char16_t* candidate) { return name == candidate; });
}

// A prefix match, so "style=Fusion" matches "style=".
template <typename Names> bool startsWithOneOf(QStringView name, const Names& names) {
    return std::any_of(names.begin(), names.end(),
                       [name](const char16_t* candidate) { return name.startsWith(candidate); });
}

CommandLine refuse(const QString& error) {
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.error = error;
    return refused;
}

// Relative names resolve against currentFolder and the result is cleaned: from /home/u,
// "../logs/./a.log" gives /home/logs/a.log.
QString absoluteFile(const QString& argument, const QString& currentFolder) {
    // user@host:/path and sftp:// name a log on another machine, reached over SFTP.
    if (isRemoteName(argument))
        return argument;
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"))) {
        const QUrl url(argument);
        if (url.isLocalFile())
            path = url.toLocalFile();
    }
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(path));
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder) {
    CommandLine command;
    QStringList files;
    bool optionsEnded = false;
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After --, every argument is a file name; before it, so is any argument not starting with
        // a dash and a lone "-".
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            files << argument;
            continue;
        }
        // Only the first -- ends options; a later -- is kept as a file name.
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help")) {
            command.action = CommandLine::Action::ShowHelp;
            return command;
        } else if (argument == QLatin1String("--version")) {
            command.action = CommandLine::Action::ShowVersion;
            return command;
        } else {
            // One or two leading dashes are dropped, so -style and --style both give "style".
            const QStringView name =
                QStringView(argument).mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            if (isOneOf(name, kQtFlags) || startsWithOneOf(name, kQtOptionsWithAttachedValue)) {
                command.qtArguments << i;
            } else if (isOneOf(name, kQtOptionsWithValue)) {
                // A value option as the last argument has nothing to take, as in quirna -platform.
                if (i + 1 == arguments.size())
                    return refuse(QStringLiteral("オプション %1 には値が必要です / option %1 "
                                                 "needs a value")
                                      .arg(argument));
                // Both the option and its value are recorded, and the value is skipped: for quirna
                // -platform xcb a.log, qtArguments is {1, 2} and a.log is the file.
                command.qtArguments << i << i + 1;
                ++i;
            } else {
                // Any other dashed argument is refused at once, before the file count is checked.
                return refuse(
                    QStringLiteral("不明なオプションです: %1 / unknown option: %1").arg(argument));
            }
        }
    }
    // Files are counted only after every option has been read.
    if (files.size() > 1)
        return refuse(QStringLiteral("開けるファイルは 1 つだけです / only one FILE can be "
                                     "opened"));
    if (files.size() == 1) {
        // An empty argument, as given by quirna "", is refused rather than resolved to the current
        // folder.
        if (files.front().isEmpty())
            return refuse(QStringLiteral("ファイル名が空です / the file name is empty"));
        command.file = absoluteFile(files.front(), currentFolder);
    }
    return command;
}

// The line ends with a newline, so the caller prints it without adding one.
QString VersionText(const QString& version) {
    return QStringLiteral("QUIRNA %1\n").arg(version);
}

QString UsageText(const QString& version) {
    return QStringLiteral(
               "QUIRNA %1 — 1 行 1 件のテキストログを編集するエディタ\n"
               "            an editor for plain-text logs, one entry a line\n"
               "\n"
               "使い方 / usage:\n"
               "  quirna [ファイル | FILE]\n"
               "  quirna --help | --version\n"
               "\n"
               "ファイルを指定すると、起動時にそのファイルを開きます。\n"
               "With FILE, QUIRNA opens that file at start.\n"
               "\n"
               "  --help     この説明を表示して終了します / print this text and exit\n"
               "  --version  バージョンを表示して終了します / print the version and exit\n"
               "  --         これより後はすべてファイル名です / what follows is a file name\n"
               "\n"
               "Qt のオプション（-platform、-style など）も使えます。\n"
               "Qt's own options (-platform, -style, ...) are accepted as well.\n")
        .arg(version);
}

} // namespace quirna

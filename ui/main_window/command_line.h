// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quirna {

// What the program's arguments ask for. They are read before the application object exists, so
// --help, --version and a wrong command line need no display.
struct CommandLine {
    enum class Action {
        Run,         // open the window, with `file` when one was named
        ShowHelp,    // print the usage text on stdout, exit 0
        ShowVersion, // print the version on stdout, exit 0
        Refuse,      // print `error` and the usage text on stderr, exit 2
    };

    Action action = Action::Run;
    QString file;  // the FILE to open at start, made absolute; "" for none
    QString error; // why the command line was refused, in Japanese and English
    // The positions in the argument list of Qt's own options (-platform xcb, -style=Fusion...)
    // and their values, which go on to the application object and nothing else.
    QList<int> qtArguments;
};

// Reads the arguments (the program's name first, as in argv). Relative file names are taken
// from `currentFolder`. A file:// URL names its local file.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder);

// The usage text, in Japanese and English, naming `version`.
QString UsageText(const QString& version);
// The version line printed by --version.
QString VersionText(const QString& version);

} // namespace quirna

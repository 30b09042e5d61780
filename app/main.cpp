// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/app_icons.h"
#include "ui/main_window/command_line.h"
#include "ui/main_window/frm_main.h"
#include "ui/remote/askpass.h"
#include "ui/remote/remote_log_command.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

const QString kVersion = QStringLiteral(QUIRNA_VERSION);

// Qt's own dialog texts (file dialog columns, context menus, standard buttons) and its dates
// and numbers in Japanese, to match the rest of the interface whatever the desktop's language is.
void loadJapaneseQtTexts(QApplication& app, QTranslator& translator) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    if (translator.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

QStringList decodeArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The exit status of a command line that is answered without the window; none for a run.
std::optional<int> answerWithoutWindow(const quirna::CommandLine& command) {
    using Action = quirna::CommandLine::Action;
    switch (command.action) {
    case Action::ShowHelp:
        print(stdout, quirna::UsageText(kVersion));
        return 0;
    case Action::ShowVersion:
        print(stdout, quirna::VersionText(kVersion));
        return 0;
    case Action::Refuse:
        print(stderr, QStringLiteral("quirna: ") + command.error + QStringLiteral("\n\n") +
                          quirna::UsageText(kVersion));
        return 2;
    case Action::Run:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // Run by ssh as its SSH_ASKPASS: one question in a dialog, nothing else.
    if (const std::optional<int> status = quirna::AnswerAskpass(argc, argv))
        return *status;
    // The arguments are read before the application object exists: it needs a display.
    const quirna::CommandLine command =
        quirna::ParseCommandLine(decodeArguments(argc, argv), QDir::currentPath());
    if (const std::optional<int> status = answerWithoutWindow(command))
        return *status;

    // Qt gets its own options only, so a file name never reads as one of them.
    std::vector<char*> qtArgv{argv[0]};
    for (const int index : command.qtArguments)
        qtArgv.push_back(argv[index]);
    int qtArgc = int(qtArgv.size());
    qtArgv.push_back(nullptr);

    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("QUIRNA"));
    QApplication::setApplicationVersion(kVersion);
    QApplication::setWindowIcon(quirna::QuirnaWindowIcon());
    QTranslator qtTexts;
    loadJapaneseQtTexts(app, qtTexts);
    quirna::UseOwnAskpass();
    quirna::frm_Main window;
    window.show();
    // Asked once the event loop runs, so that the questions and messages show over the window:
    // first the work a crash left, then the file named at start, which replaces a document that
    // came back only after the unsaved-changes question.
    QTimer::singleShot(0, &window, [&window, &command] {
        const bool recovered = window.offerLeftWork();
        if (command.file.isEmpty())
            return;
        if (recovered)
            window.openDroppedFiles({command.file});
        else
            window.openFile(command.file);
    });
    return app.exec();
}

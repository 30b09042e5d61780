// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/remote/remote_log_command.h"

#include "core/files/remote/remote_location.h"
#include "core/files/remote/remote_sessions.h"
#include "document/files/file_commands.h"
#include "ui/remote/remote_log_prompt.h"

#include <QCoreApplication>

namespace quirna {

// The unsaved-changes question comes first, so declining it never shows the prompt. A prompt
// cancelled with nullopt leaves the current document open.
void OpenRemoteLog(FileCommands& commands, const QStringList& recent, const AskRemoteName& ask) {
    if (!commands.MaybeSave())
        return;
    if (const std::optional<QString> name = ask(recent))
        commands.OpenDocument(*name);
}

// Keeps the order of `recentFiles`, so newest first stays newest first; only paths that
// isRemoteName accepts pass through.
QStringList RemoteNamesIn(const QStringList& recentFiles) {
    QStringList names;
    for (const QString& path : recentFiles)
        if (isRemoteName(path))
            names << path;
    return names;
}

AskRemoteName RemoteLogDialog(QWidget* window) {
    // The lambda captures only the window pointer. Each call builds a fresh prompt on the stack,
    // runs it modally, and gives the trimmed name only when it was accepted.
    return [window](const QStringList& recent) -> std::optional<QString> {
        RemoteLogPrompt prompt(recent, window);
        if (prompt.exec() != QDialog::Accepted)
            return std::nullopt;
        return prompt.name();
    };
}

// Keeps the user's ssh command from the environment and points its askpass at this executable's
// own path, so ssh runs this same program for its questions.
void UseOwnAskpass() {
    SshCommand command = SshCommand::fromEnvironment();
    command.askpass = QCoreApplication::applicationFilePath();
    SetRemoteSshCommand(command);
}

} // namespace quirna

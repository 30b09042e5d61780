// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/remote/remote_log_command.h"

#include "core/files/remote/remote_sessions.h"
#include "document/files/file_commands.h"
#include "document/files/remote/remote_documents.h"
#include "document/mdl_function.h"
#include "ui/remote/recent_remote_logs.h"
#include "ui/remote/remote_log_prompt.h"

#include <QCoreApplication>

namespace quirna {

void OpenRemoteLog(FileCommands& commands, const mdl_Function& state, const AskRemoteName& ask,
                   const QString& recentFolder) {
    if (!commands.MaybeSave())
        return;
    RecentRemoteLogs recent(recentFolder);
    const std::optional<QString> name = ask(recent.names());
    if (!name)
        return;
    commands.OpenDocument(*name);
    if (state.filePathHoldsDocument && state.strFilePath == DocumentPathOf(*name))
        recent.remember(state.strFilePath);
}

AskRemoteName RemoteLogDialog(QWidget* window) {
    return [window](const QStringList& recent) -> std::optional<QString> {
        RemoteLogPrompt prompt(recent, window);
        if (prompt.exec() != QDialog::Accepted)
            return std::nullopt;
        return prompt.name();
    };
}

void UseOwnAskpass() {
    SshCommand command = SshCommand::fromEnvironment();
    command.askpass = QCoreApplication::applicationFilePath();
    SetRemoteSshCommand(command);
}

} // namespace quirna

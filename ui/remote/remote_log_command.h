// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quirna {

class FileCommands;
struct mdl_Function;

// リモートのログを開く: the unsaved-changes question, the prompt (offering the last remote logs),
// then Open of the name given, which is remembered once it opened.
// `ask` shows the prompt and gives the name, or nothing for キャンセル (tests script it).
using AskRemoteName = std::function<std::optional<QString>(const QStringList& recent)>;
void OpenRemoteLog(FileCommands& commands, const mdl_Function& state, const AskRemoteName& ask,
                   const QString& recentFolder = QString());

// The prompt as a modal dialog over the window.
AskRemoteName RemoteLogDialog(QWidget* window);

// Sets the ssh client every remote log is reached with: the user's ssh, which asks for a
// passphrase, a password or an unknown host key through this program as its SSH_ASKPASS.
void UseOwnAskpass();

} // namespace quirna

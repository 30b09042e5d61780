// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quirna {

class FileCommands;

// リモートのログを開く: the unsaved-changes question, the prompt (offering `recent`, the remote
// logs of the recent files), then Open of the name given. The document's events put what opened
// on the recent files, as for any Open.
// `ask` shows the prompt and gives the name, or nothing for キャンセル (tests script it).
using AskRemoteName = std::function<std::optional<QString>(const QStringList& recent)>;
void OpenRemoteLog(FileCommands& commands, const QStringList& recent, const AskRemoteName& ask);

// The remote names among the recent files, newest first.
QStringList RemoteNamesIn(const QStringList& recentFiles);

// The prompt as a modal dialog over the window.
AskRemoteName RemoteLogDialog(QWidget* window);

// Sets the ssh client every remote log is reached with: the user's ssh, which asks for a
// passphrase, a password or an unknown host key through this program as its SSH_ASKPASS.
void UseOwnAskpass();

} // namespace quirna

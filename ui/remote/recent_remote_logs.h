// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quirna {

// The remote logs opened last (`user@host:/path`), newest first, kept in a file of the user's
// configuration folder, so the prompt can offer them at the next start.
class RecentRemoteLogs {
  public:
    static constexpr qsizetype kKept = 10;

    // The file is `folder`/remote_logs.txt; by default in QUIRNA's configuration folder.
    explicit RecentRemoteLogs(QString folder = QString());
    QStringList names() const;
    // Puts the name first (once), keeps kKept; failures to write are not worth a message.
    void remember(const QString& name);

  private:
    QString path_;
};

} // namespace quirna

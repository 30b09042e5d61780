// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QComboBox;

namespace quirna {

// The prompt of リモートのログを開く: one line for `[user@]host:path` (or an sftp:// URL), its
// list holding the remote logs opened last. OK takes only a name that can be a remote one.
class RemoteLogPrompt : public QDialog {
    Q_OBJECT
  public:
    RemoteLogPrompt(const QStringList& recent, QWidget* parent);
    QString name() const;

    void accept() override;

  private:
    QComboBox* names_;
};

} // namespace quirna

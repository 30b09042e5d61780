// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/remote/remote_log_prompt.h"

#include "core/files/remote/remote_location.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quirna {

RemoteLogPrompt::RemoteLogPrompt(const QStringList& recent, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("リモートのログを開く"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        QStringLiteral("開くログ ([ユーザー@]ホスト:パス、または sftp://ホスト/パス)(&N):"), this);
    // The editable combo serves as both the text line and the list of recent names.
    names_ = new QComboBox(this);
    names_->setEditable(true);
    // With NoInsert, typed text is never added to the list, so the list holds exactly the `recent`
    // names it was given.
    names_->setInsertPolicy(QComboBox::NoInsert);
    names_->addItems(recent);
    names_->setMinimumContentsLength(48);
    names_->lineEdit()->setPlaceholderText(QStringLiteral("user@host:/var/log/app.log"));
    // Makes the label's &N mnemonic move the focus to the combo.
    label->setBuddy(names_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("開く"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // Connecting to the virtual QDialog::accept still calls the accept() override below, so OK
    // always goes through the name check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(names_);
    layout->addWidget(buttons);
}

QString RemoteLogPrompt::name() const {
    // Trimmed, so stray spaces around a pasted name neither fail parsing nor reach Open.
    return names_->currentText().trimmed();
}

void RemoteLogPrompt::accept() {
    // Any text that parseRemoteLocation cannot read, including empty text, gets a warning and
    // returns without closing. The user can then correct it, and only a readable name ends the
    // dialog as Accepted.
    if (!parseRemoteLocation(name())) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("リモートのログの名前ではありません: %1\n"
                                            "「ユーザー@ホスト:/パス」の形で入力してください。")
                                 .arg(name()));
        return;
    }
    QDialog::accept();
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/remote/askpass.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include <cstdio>

namespace quirna {

std::optional<int> AnswerAskpass(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QUIRNA_ASKPASS"))
        return std::nullopt;
    QApplication app(argc, argv);
    const QString title = QStringLiteral("QUIRNA - ssh");
    const QString question = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString kind = qEnvironmentVariable("SSH_ASKPASS_PROMPT");
    if (kind == u"confirm")
        return QMessageBox::question(nullptr, title, question) == QMessageBox::Yes ? 0 : 1;
    if (kind == u"none") {
        QMessageBox::information(nullptr, title, question);
        return 0;
    }
    // "Are you sure you want to continue connecting (yes/no/[fingerprint])?" is answered in
    // the open; everything else ssh asks is a secret.
    const bool secret = !question.contains(QStringLiteral("(yes/no"));
    bool ok = false;
    const QString answer = QInputDialog::getText(
        nullptr, title, question, secret ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return 1;
    const QByteArray bytes = answer.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace quirna

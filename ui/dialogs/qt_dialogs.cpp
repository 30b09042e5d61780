// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs/qt_dialogs.h"

#include "core/platform/failure.h"
#include "ui/dialogs/file_filter.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace quirna {

namespace {

// Shared by the message boxes, the text prompt and the file dialog, so OK and Cancel read the same
// in each.
const QString kOkText = QStringLiteral("OK");
const QString kCancelText = QStringLiteral("キャンセル");

QMessageBox::StandardButtons buttonsOf(int style) {
    // The low four bits pick the buttons: style 35 gives 35 & 0x0F = 3, Yes/No/Cancel, and any
    // value other than 1, 3 or 4 gives OK alone.
    switch (style & 0x0F) {
    case 1:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case 3:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(int style) {
    // Bits 4 to 6 pick the icon: style 35 gives 35 & 0x70 = 32, the question icon, and 0 or an
    // unlisted value gives none.
    switch (style & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

void labelButtons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, QString> labels[] = {
        {QMessageBox::Ok, kOkText},
        {QMessageBox::Cancel, kCancelText},
        {QMessageBox::Yes, QStringLiteral("はい")},
        {QMessageBox::No, QStringLiteral("いいえ")},
    };
    // box.button is null for a button the style did not add, so only the buttons shown are
    // relabelled.
    for (const auto& [button, label] : labels)
        if (QAbstractButton* shown = box.button(button))
            shown->setText(label);
}

void setEscapeAnswer(QMessageBox& box) {
    // The first match wins: an OK/Cancel box escapes to Cancel, a Yes/No box to No, an OK box to
    // OK.
    for (auto button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
        if (box.button(button)) {
            box.setEscapeButton(button);
            return;
        }
    }
}

int answerOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Cancel:
        return msg::kCancel;
    case QMessageBox::Yes:
        return msg::kYes;
    case QMessageBox::No:
        return msg::kNo;
    // OK and any button not listed both answer msg::kOk.
    default:
        return msg::kOk;
    }
}

void labelFileDialog(QFileDialog& dialog, FileDialogKind kind) {
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept, kind == FileDialogKind::Open ? QStringLiteral("開く")
                                                                          : QStringLiteral("保存"));
    dialog.setLabelText(QFileDialog::Reject, kCancelText);
}

void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    const bool open = request.kind == FileDialogKind::Open;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The replace question is ours, in Japanese.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The combo box shows the descriptions as written; the patterns still filter.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Existence is checked by us, so that a missing file is reported in Japanese.
    dialog.setFileMode(QFileDialog::AnyFile);
    // An empty dialogTitle falls back to 開く or 名前を付けて保存, and ChooseFile reads the result back
    // through windowTitle(), so the follow-up messages carry the same title.
    dialog.setWindowTitle(request.dialogTitle.isEmpty()
                              ? (open ? QStringLiteral("開く") : QStringLiteral("名前を付けて保存"))
                              : request.dialogTitle);
    const QStringList nameFilters = ToQtNameFilters(request.filter);
    // With no filters from the request, the dialog keeps its default filter.
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    // The start folder is used only when it names an existing directory; otherwise the dialog
    // keeps its own starting place.
    if (!request.initDir.isEmpty() && QFileInfo(request.initDir).isDir())
        dialog.setDirectory(request.initDir);
    QString suffix = request.defaultExt;
    // Leading dots are stripped, so ".log" and "..log" both give "log"; an empty defaultExt leaves
    // no suffix to add.
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    labelFileDialog(dialog, request.kind);
}

// The warning icon (48) with the low bits 0, so a lone OK button.
constexpr int kWarningOkOnly = 48;

void reportMissing(QWidget* parent, const QString& path, const QString& title) {
    // Only the file's name, not its folder, appears in the text.
    const QString text =
        QStringLiteral("%1\nファイルが見つかりません。\nファイル名を確認してください。")
            .arg(QFileInfo(path).fileName());
    ShowMessageBox(parent, text, kWarningOkOnly, title);
}

// A pipe, a socket or a device: the dialog lists it, but it has no content to open or replace.
void reportNotOrdinary(QWidget* parent, FileDialogKind kind, const QString& path,
                       const QString& title) {
    const QString text = kind == FileDialogKind::Open
                             ? QStringLiteral("通常のファイルではないため開けません: %1")
                             : QStringLiteral("通常のファイルではないため保存できません: %1");
    ShowMessageBox(parent, text.arg(path), kWarningOkOnly, title);
}

bool confirmReplace(QWidget* parent, const QString& path, const QString& title) {
    const QString text =
        QStringLiteral("%1 は既に存在します。\n上書きしますか?").arg(QFileInfo(path).fileName());
    return ShowMessageBox(parent, text, msg::kYesNoQuestion, title) == msg::kYes;
}

// Whether the chosen path may be taken: never something other than an ordinary file; an open
// needs an existing file, a save over an existing file needs a yes.
bool acceptable(QWidget* parent, FileDialogKind kind, const QString& path, const QString& title) {
    const QFileInfo file(path);
    // Checked first for both kinds: an existing entry that is not an ordinary file is refused
    // before the open or save rules apply.
    if (file.exists() && !file.isFile()) {
        reportNotOrdinary(parent, kind, path, title);
        return false;
    }
    if (kind == FileDialogKind::Open) {
        if (file.isFile())
            return true;
        reportMissing(parent, path, title);
        return false;
    }
    // A save to a new name is taken at once; a save over an existing ordinary file needs Yes from
    // the replace question.
    return !file.exists() || confirmReplace(parent, path, title);
}

} // namespace

int ShowMessageBox(QWidget* parent, const QString& text, int style, const QString& title) {
    QString shown = text;
    // CRLF is replaced before a lone CR, so "a\r\nb" stays two lines; the other order would turn
    // CRLF into two LFs and add a blank line.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(iconOf(style), title, shown, buttonsOf(style), parent);
    // Plain text, so markup-like characters in the message show as written.
    box.setTextFormat(Qt::PlainText);
    labelButtons(box);
    setEscapeAnswer(box);
    // With the second-default flag, an OK/Cancel box defaults to Cancel and the others to No.
    if (style & msg::kDefaultButton2)
        box.setDefaultButton((style & 0x0F) == 1 ? QMessageBox::Cancel : QMessageBox::No);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // When the box reports no clicked button, the answer is that of the escape button chosen
    // above.
    if (!clicked)
        return answerOf(box.standardButton(box.escapeButton()));
    return answerOf(box.standardButton(clicked));
}

QString PromptForText(QWidget* parent, const QString& prompt, const QString& title,
                      const QString& defaultText) {
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(kOkText);
    dialog.setCancelButtonText(kCancelText);
    // Anything but OK gives an empty string, the same value as an accepted empty entry.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

QString ChooseFile(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    configureFileDialog(dialog, request);
    for (;;) {
        // The same dialog object is shown again after a refused choice, so it reopens in the
        // folder the user was in.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            throw Failure::dialogCancelled();
        // Only the first selected file is used, made absolute before the checks.
        const QString path = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
        if (acceptable(parent, request.kind, path, dialog.windowTitle()))
            return path;
    }
}

} // namespace quirna

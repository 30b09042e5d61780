// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's fixed layout: the frame, the toolbar, the text area and the file drop.
#include "ui/main_window/app_icons.h"
#include "ui/main_window/file_drop.h"
#include "ui/main_window/frm_main.h"
#include "ui/main_window/main_toolbar.h"
#include "ui/text_area/text_area.h"

#include <QLayout>
#include <QToolBar>

namespace quirna {

namespace {

// The client area below the menu bar and the places in it, in pixels.
constexpr QSize kClientSize(611, 368);
constexpr QRect kToolbarRect(0, 0, 611, 44);
constexpr QRect kTextAreaRect(8, 56, 593, 297);

} // namespace

void frm_Main::buildWindow() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QuirnaWindowIcon());

    auto* client = new QWidget(this);
    client->setFixedSize(kClientSize);
    setCentralWidget(client);

    tb_Menubar_ =
        BuildToolbar(*client, [this](const QString& key) { tb_Menubar_ButtonClick(key); });
    tb_Menubar_->setGeometry(kToolbarRect);
    tb_Menubar_->setFixedSize(kToolbarRect.size());

    txtEdit_ = new TextArea(client);
    txtEdit_->setObjectName(QStringLiteral("txtEdit"));
    txtEdit_->setGeometry(kTextAreaRect);
    txtEdit_->setFixedSize(kTextAreaRect.size());
    txtEdit_->setFocus();

    // Files dropped anywhere on the window; the text area keeps taking dragged text.
    auto* fileDrop =
        new FileDrop([this](const QStringList& paths) { openDroppedFiles(paths); }, this);
    fileDrop->watch(*this);
    fileDrop->watch(*txtEdit_->viewport());

    // The window takes exactly the menu bar and the client area; the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/main_toolbar.h"

#include "ui/main_window/app_icons.h"

#include <QAction>
#include <QToolBar>

namespace quirna {

namespace {

// Passed to setIconSize, so every picture is drawn 32 × 32 inside its button.
constexpr QSize kPictureSize(32, 32);
// Each button widget is fixed at this size, whatever its picture or style would ask for.
constexpr QSize kButtonSize(39, 38);

} // namespace

// The order of this list is the order of the buttons on the bar. Each key must differ from every
// other key, because the dispatch tells buttons apart by key alone.
const QList<ToolbarButton>& ToolbarButtons() {
    static const QList<ToolbarButton> buttons = {
        {QStringLiteral("tb_NewDoc"), QStringLiteral("tb_newdoc.png"),
         QStringLiteral("文書を新規作成します。")},
        {QStringLiteral("tb_Open"), QStringLiteral("tb_open.png"),
         QStringLiteral("文書を開きます。")},
        {QStringLiteral("tb_Save"), QStringLiteral("tb_save.png"),
         QStringLiteral("文書を上書保存します。")},
        {QStringLiteral("tb_Reverse"), QStringLiteral("tb_reverse.png"),
         QStringLiteral("文書の前後を逆転します")},
        {QStringLiteral("tb_Tailcut"), QStringLiteral("tb_tailcut.png"),
         QStringLiteral("指定した文字から後ろを切り落とします。")},
        {QStringLiteral("tb_Line"), QStringLiteral("tb_line.png"),
         QStringLiteral("行間にラインを挿入します。")},
    };
    return buttons;
}

QToolBar* BuildToolbar(QWidget& parent, std::function<void(const QString&)> buttonClick) {
    auto* toolbar = new QToolBar(&parent);
    toolbar->setObjectName(QStringLiteral("tb_Menubar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(kPictureSize);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The key text, not the position, tells the buttons apart.
    for (const ToolbarButton& button : ToolbarButtons()) {
        // The text is empty: with ToolButtonIconOnly only the picture and the tooltip identify the
        // button.
        QAction* action = toolbar->addAction(ToolbarPicture(button.picture), QString());
        action->setData(button.key);
        action->setToolTip(button.toolTip);
        // widgetForAction returns the tool button just made for this action; its size is fixed
        // here, after the action was added.
        toolbar->widgetForAction(action)->setFixedSize(kButtonSize);
    }
    // A single connection serves every button, because actionTriggered passes the action and the
    // key is read from its data. The toolbar is the context, so the connection ends with it.
    QObject::connect(toolbar, &QToolBar::actionTriggered, toolbar,
                     [buttonClick](QAction* action) { buttonClick(action->data().toString()); });
    return toolbar;
}

} // namespace quirna

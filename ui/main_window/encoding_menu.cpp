// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/encoding_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <iterator>

namespace quirna {

std::optional<TextEncoding> EncodingOfIndex(qint16 index) {
    // Negative or too-large indexes give nothing, so an index from any caller can be checked here.
    if (index < 0 || index >= static_cast<qint16>(std::size(kAllEncodings)))
        return std::nullopt;
    return kAllEncodings[index];
}

QMenu* AddEncodingMenu(QMenu& fileMenu, std::function<TextEncoding()> current,
                       std::function<void(qint16)> chooseClick,
                       std::function<void(qint16)> reopenClick) {
    // The menu is a child of fileMenu, which owns and deletes it; the group and the reopen submenu
    // are children of the menu.
    auto* menu = new QMenu(QStringLiteral("文字コード(&E)"), &fileMenu);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    auto* reopen = new QMenu(QStringLiteral("開き直す(&R)"), menu);
    // Each index is given to both arrays, so index n means kAllEncodings[n] in either.
    for (qint16 index = 0; index < static_cast<qint16>(std::size(kAllEncodings)); ++index) {
        const QString name = encodingName(kAllEncodings[index]);
        QAction* choice = menu->addAction(name);
        choice->setCheckable(true);
        // The index is stored on the action, so the aboutToShow handler can map it back to an
        // encoding.
        choice->setData(QVariant::fromValue(index));
        group->addAction(choice);
        QObject::connect(choice, &QAction::triggered, menu,
                         [chooseClick, index] { chooseClick(index); });
        QAction* again = reopen->addAction(name);
        again->setData(QVariant::fromValue(index));
        QObject::connect(again, &QAction::triggered, menu,
                         [reopenClick, index] { reopenClick(index); });
    }
    menu->addSeparator();
    menu->addMenu(reopen);
    // The check is set again each time the menu opens, so a change of encoding made elsewhere
    // shows without any notification.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [group, current] {
        const TextEncoding shown = current();
        for (QAction* action : group->actions()) {
            const std::optional<TextEncoding> encoding =
                EncodingOfIndex(action->data().value<qint16>());
            action->setChecked(encoding == shown);
        }
    });
    // After the saving commands: before the first submenu or the line above Exit.
    QAction* before = nullptr;
    // This finds the first separator or submenu; with none, before stays null and insertMenu adds
    // the menu at the end.
    for (QAction* action : fileMenu.actions()) {
        if (action->isSeparator() || action->menu()) {
            before = action;
            break;
        }
    }
    fileMenu.insertMenu(before, menu);
    return menu;
}

} // namespace quirna

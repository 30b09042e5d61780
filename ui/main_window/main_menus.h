// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace quirna {

// One row of a menu's item array. A caption of "-" is a separator line, which takes its index
// but can never be chosen.
struct MenuItem {
    qint16 index;
    QString caption;
    QKeySequence accelerator;
    bool checkable = false; // a check item, which shows whether its mode is on
    bool submenu = false;   // opens a submenu, whose items are an array of their own
    QList<QKeySequence> moreAccelerators = {}; // further keys for the same item
};

struct MenuDefinition {
    QString title;
    QList<MenuItem> items;
};

const MenuDefinition& FileMenu();   // mnu_file_sub
const MenuDefinition& QuirnaMenu(); // mnu_quirna_sub
const MenuDefinition& EditMenu();   // mnu_edit_sub
const MenuDefinition& SearchMenu(); // mnu_search_sub
const MenuDefinition& ViewMenu();   // mnu_view_sub
const MenuDefinition& ExtraMenu();  // mnu_extra_sub

// Adds the menu to the bar, one QAction per item with its index in data() and its accelerator
// shown beside it; choosing an item or pressing its accelerator calls click with the index. A
// submenu item gets an empty QMenu, which its owner fills (MenuAction finds it).
QMenu* AddMenu(QMenuBar& bar, const MenuDefinition& definition, std::function<void(qint16)> click);

// The item of `menu` whose index is `index`, or null.
QAction* MenuAction(const QMenu& menu, qint16 index);

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QToolBar;
class QWidget;

namespace quirna {

// One picture button of tb_Menubar: the key that the dispatch compares, its picture and tooltip.
struct ToolbarButton {
    QString key;
    QString picture;
    QString toolTip;
};

const QList<ToolbarButton>& ToolbarButtons();

// Builds tb_Menubar as a fixed child of parent: picture-only 39 × 38 buttons with 32 × 32
// pictures, no separators, not movable. Pressing a button calls buttonClick with its key.
QToolBar* BuildToolbar(QWidget& parent, std::function<void(const QString&)> buttonClick);

} // namespace quirna

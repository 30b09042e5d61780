// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/recent_files_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

namespace quirna {

namespace {

// About sixty characters of a path: a menu wider than that crowds the screen.
constexpr int kWidestPathInCharacters = 60;

// The index goes both into data() and, by value, into the lambda, so click gets it without reading
// the action back.
QAction* addItem(QMenu& menu, const QString& caption, qint16 index,
                 const std::function<void(qint16)>& click) {
    QAction* action = menu.addAction(caption);
    action->setData(QVariant::fromValue(index));
    QObject::connect(action, &QAction::triggered, &menu, [click, index] { click(index); });
    return action;
}

} // namespace

QString RecentFileCaption(int position, const QString& path, const QFontMetrics& metrics) {
    // The width limit is the average character width times 60; at 7 px that is 420 px. Middle
    // elision keeps the path's start and its file name.
    const QString shown = metrics.elidedText(path, Qt::ElideMiddle,
                                             metrics.averageCharWidth() * kWidestPathInCharacters);
    QString escaped = shown;
    // Doubling each "&" stops Qt from treating it as a mnemonic marker, so it shows as a
    // character.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Positions 0 to 8 give mnemonics &1 to &9, and position 9 wraps to &0 because (9 + 1) % 10 is
    // 0.
    return QStringLiteral("&%1 %2").arg((position + 1) % 10).arg(escaped);
}

void FillRecentFilesMenu(QMenu& menu, const QStringList& paths,
                         const std::function<void(qint16)>& click) {
    // Clearing removes the previous items, so each fill starts from an empty menu.
    menu.clear();
    menu.setToolTipsVisible(true);
    const QFontMetrics metrics(menu.font());
    // At most ten files are shown, which keeps every file index below kClearRecentIndex. A longer
    // list is cut after its tenth entry.
    for (qint16 position = 0; position < qint16(paths.size()) && position < 10; ++position) {
        QAction* item =
            addItem(menu, RecentFileCaption(position, paths[position], metrics), position, click);
        item->setToolTip(paths[position]);
    }
    menu.addSeparator();
    // The clear item is always present but disabled when the list is empty.
    addItem(menu, QStringLiteral("一覧を消去(&C)"), kClearRecentIndex, click)
        ->setEnabled(!paths.isEmpty());
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFontMetrics;
class QMenu;

namespace quirna {

// The item array of the submenu 最近使ったファイル (mnu_recent_sub): indexes 0 to 9 are the
// recent files, newest first, and kClearRecentIndex is 一覧を消去(&C), after a line.
inline constexpr qint16 kClearRecentIndex = 10;

// Fills `menu` anew from `paths`; choosing an item calls click with its index. Each file's
// item shows its full path as a tooltip.
void FillRecentFilesMenu(QMenu& menu, const QStringList& paths,
                         const std::function<void(qint16)>& click);

// "&1 path" to "&0 path" for positions 0 to 9; a path wider than a menu should be is shortened
// in its middle, so its start and its file name show, and an "&" in it stays a character.
QString RecentFileCaption(int position, const QString& path, const QFontMetrics& metrics);

} // namespace quirna

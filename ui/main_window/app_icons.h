// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace quirna {

// The window icon: a notebook with a pen, at 32 × 32 and 16 × 16 pixels.
QIcon QuirnaWindowIcon();

// A toolbar picture (32 × 32) by its file name, e.g. "tb_open.png".
QIcon ToolbarPicture(const QString& name);

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/app_icons.h"

// The pictures live in a static library, whose resource registration the linker would drop
// unless something names it.
static void initQuirnaResources() {
    Q_INIT_RESOURCE(quirna_resources);
}

namespace quirna {

namespace {

QString resourcePath(const QString& name) {
    static const bool registered = (initQuirnaResources(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/quirna/") + name;
}

} // namespace

QIcon QuirnaWindowIcon() {
    QIcon icon;
    icon.addFile(resourcePath(QStringLiteral("quirna_32.png")), QSize(32, 32));
    icon.addFile(resourcePath(QStringLiteral("quirna_16.png")), QSize(16, 16));
    return icon;
}

QIcon ToolbarPicture(const QString& name) {
    return QIcon(resourcePath(name));
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace quirna {

QStringList DroppedFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // URLs that are neither local files nor sftp are skipped, so a drop of only web links yields
    // no paths.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
        else if (url.scheme() == u"sftp") // a log on another machine, opened over SFTP
            paths << url.toString(QUrl::PrettyDecoded);
    return paths;
}

FileDrop::FileDrop(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void FileDrop::watch(QWidget& widget) {
    widget.setAcceptDrops(true);
    // Drops reach this filter before the widget, so the widget's own drop handling never sees a
    // drop the filter takes.
    widget.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        // Events other than drag and drop go on to the default filtering.
        return QObject::eventFilter(watched, event);
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = DroppedFiles(drop->mimeData());
    // With nothing usable, the event goes on to the widget untouched.
    if (paths.isEmpty())
        return false;
    // Never a move: a file manager deletes the source of a move it sees accepted.
    if (!(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // DragEnter and DragMove are only accepted so the copy cursor shows; the handler runs once, on
    // the Drop.
    if (event->type() == QEvent::Drop)
        handler_(paths);
    return true;
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;

namespace quirna {

// Takes drags that carry local files (file:// URLs from a file manager) for the widgets it
// watches and hands the dropped files' paths on; every other drag, dragged text among them,
// goes on to the widget itself. A drop is taken as a copy, so the source never removes a file
// that was moved onto the window.
class FileDrop : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const QStringList& paths)>;

    FileDrop(Handler handler, QObject* parent);

    // Watches `widget` (the window itself, or a scroll area's viewport) and lets it take drops.
    void watch(QWidget& widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Handler handler_;
};

// The local files among the URLs of a drag, in order.
QStringList DroppedFiles(const QMimeData* data);

} // namespace quirna

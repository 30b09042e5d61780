// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QObject>

namespace quirna {

class TextArea;

// The text area's font and zoom, which change how the text looks and never the text: no
// edit, no undo step, no Change. The zoom is Scintilla's own (points added to the font's
// size, from -10 to +20); Ctrl with the mouse wheel steps it as the view menu does, one step a
// notch.
class TextAppearance : public QObject {
    Q_OBJECT
  public:
    explicit TextAppearance(TextArea& area);

    int zoom() const;
    void setZoom(int zoom);
    void zoomIn() { setZoom(zoom() + 1); }
    void zoomOut() { setZoom(zoom() - 1); }

    QFont font() const { return font_; }
    // The font the text area starts with: the application's.
    static QFont defaultFont();
    void setFont(const QFont& font);

  signals:
    // The zoom or the font changed (by the menu, a key or the wheel).
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TextArea& area_;
    QFont font_;
    int wheelRest_ = 0; // a high-resolution wheel's eighths of a degree not yet a whole notch
};

} // namespace quirna

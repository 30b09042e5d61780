// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>

namespace quirna {

class TextArea;

// The line numbers, in the text area's first margin: inside the text area, which keeps its
// size, as wide as the last line's number needs at the present font and zoom, in the text's
// font at a lighter colour. The width follows the text as it grows (9,999 lines to 10,000), is
// looked at only when the count of digits may have changed, and costs nothing while hidden.
class LineNumberMargin : public QObject {
    Q_OBJECT
  public:
    explicit LineNumberMargin(TextArea& area);

    void setShown(bool shown);
    bool shown() const { return shown_; }
    // The margin's width in pixels; 0 while hidden.
    int width() const;
    // After the font or the zoom changed: the style again, and the width for it.
    void restyle();

  private:
    void fitToLineCount();
    void fit(int digits);
    QByteArray styleFont(int style) const;

    TextArea& area_;
    bool shown_ = false;
    int digits_ = 0; // the digits the width was made for; 0: none yet
};

} // namespace quirna

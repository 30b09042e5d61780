#pragma once

#include <Qsci/qsciscintilla.h>

namespace quirna {

// txtEdit: a plain multi-line text area on QScintilla (UTF-8, CRLF line ends, no margins,
// no folding, no wrap, both scroll bars).
class TextArea : public QsciScintilla {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);
};

} // namespace quirna

#include "ui/text_area.h"

namespace quirna {

TextArea::TextArea(QWidget* parent) : QsciScintilla(parent) {}

} // namespace quirna

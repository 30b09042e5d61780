// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/line_number_margin.h"

#include "ui/text_area.h"


#include <algorithm>

namespace quirna {

namespace {

constexpr int kMargin = 0;
constexpr int kFewestDigits = 2; // a new document's margin is not a sliver

int digitsOf(long number) {
    int digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

} // namespace

LineNumberMargin::LineNumberMargin(TextArea& area) : QObject(&area), area_(area) {
    area_.setMarginType(kMargin, QsciScintilla::NumberMargin);
    area_.setMarginWidth(kMargin, 0);
    // The line count changes only with the text; a look costs nothing next to the edit.
    connect(&area_, &QsciScintilla::textChanged, this, [this] {
        if (shown_)
            fitToLineCount();
    });
    connect(&area_, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        if (shown_)
            fit(digits_);
    });
    restyle();
}

void LineNumberMargin::setShown(bool shown) {
    shown_ = shown;
    if (!shown_) {
        digits_ = 0;
        area_.setMarginWidth(kMargin, 0);
        return;
    }
    fitToLineCount();
}

int LineNumberMargin::width() const {
    return area_.marginWidth(kMargin);
}

// The numbers in the text's font at a lighter colour, on the text's own background: the
// margin reads as part of the text area rather than a panel of its own.
void LineNumberMargin::restyle() {
    // Halfway from the text's colour to the paper's, light or dark theme alike.
    const QColor paper = area_.paper();
    const QColor text = area_.color();
    const QColor ink((text.red() + paper.red()) / 2, (text.green() + paper.green()) / 2,
                     (text.blue() + paper.blue()) / 2);
    const int style = QsciScintillaBase::STYLE_LINENUMBER;
    const int defaultStyle = QsciScintillaBase::STYLE_DEFAULT;
    area_.SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, style, ink);
    area_.SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, style, paper);
    // The margin takes the default style's font, whatever font was set last.
    QByteArray family(256, '\0');
    const long length =
        area_.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, defaultStyle, family.data());
    family.resize(std::max(0L, length));
    area_.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, style, family.constData());
    area_.SendScintilla(
        QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL, style,
        area_.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, defaultStyle));
    area_.SendScintilla(QsciScintillaBase::SCI_STYLESETWEIGHT, style,
                        area_.SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, defaultStyle));
    area_.SendScintilla(QsciScintillaBase::SCI_STYLESETITALIC, style,
                        area_.SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, defaultStyle));
    if (shown_)
        fit(std::max(digits_, kFewestDigits));
}

void LineNumberMargin::fitToLineCount() {
    const int digits =
        std::max(kFewestDigits, digitsOf(area_.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)));
    if (digits != digits_)
        fit(digits);
}

// As wide as that many nines at the present zoom, with half a digit free on either side.
void LineNumberMargin::fit(int digits) {
    digits = std::max(digits, kFewestDigits);
    digits_ = digits;
    const QByteArray nines(digits, '9');
    const long textWidth = area_.SendScintilla(
        QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, nines.constData());
    const long digitWidth = area_.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                QsciScintillaBase::STYLE_LINENUMBER, "9");
    area_.setMarginWidth(kMargin, int(textWidth + digitWidth));
}

} // namespace quirna

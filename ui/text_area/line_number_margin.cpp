// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/line_number_margin.h"

#include "ui/text_area/text_area.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quirna {

namespace {

constexpr int kMargin = 0;
constexpr int kNumberStyle = QsciScintillaBase::STYLE_LINENUMBER;
constexpr int kDefaultStyle = QsciScintillaBase::STYLE_DEFAULT;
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
// margin reads as part of the text area rather than a panel of its own. Only what differs is
// set: each setting makes Scintilla build its fonts again before the next paint.
void LineNumberMargin::restyle() {
    const QColor paper = area_.paper();
    const QColor text = area_.color();
    // Halfway from the text's colour to the paper's, light or dark theme alike.
    const QColor ink((text.red() + paper.red()) / 2, (text.green() + paper.green()) / 2,
                     (text.blue() + paper.blue()) / 2);
    const auto send = [this](unsigned int message, long value) {
        return area_.SendScintilla(message, static_cast<unsigned long>(kNumberStyle), value);
    };
    const auto get = [this](unsigned int message, int style) {
        return area_.SendScintilla(message, static_cast<unsigned long>(style));
    };
    const auto rgb = [](const QColor& colour) {
        return long(colour.red()) | long(colour.green()) << 8 | long(colour.blue()) << 16;
    };
    bool changed = false;
    const auto keep = [&](unsigned int get_, unsigned int set, long value) {
        if (get(get_, kNumberStyle) != value) {
            send(set, value);
            changed = true;
        }
    };
    keep(QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::SCI_STYLESETFORE, rgb(ink));
    keep(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::SCI_STYLESETBACK, rgb(paper));
    const QByteArray font = styleFont(kDefaultStyle);
    if (styleFont(kNumberStyle) != font) {
        area_.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT,
                            static_cast<unsigned long>(kNumberStyle), font.constData());
        changed = true;
    }
    for (const auto& [getter, setter] :
         {std::pair{QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL,
                    QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL},
          std::pair{QsciScintillaBase::SCI_STYLEGETWEIGHT, QsciScintillaBase::SCI_STYLESETWEIGHT},
          std::pair{QsciScintillaBase::SCI_STYLEGETITALIC, QsciScintillaBase::SCI_STYLESETITALIC}})
        keep(getter, setter, get(getter, kDefaultStyle));
    if (shown_ && changed)
        fit(digits_);
}

QByteArray LineNumberMargin::styleFont(int style) const {
    QByteArray family(256, '\0');
    const long length = area_.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT,
                                            static_cast<unsigned long>(style), family.data());
    family.resize(std::clamp(length, 0L, 255L));
    return family;
}

void LineNumberMargin::fitToLineCount() {
    const int digits =
        std::max(kFewestDigits, digitsOf(area_.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)));
    if (digits != digits_)
        fit(digits);
}

// As wide as that many nines at the present zoom, with half a digit free on either side.
// Measured here in the margin's font at the present zoom, as Scintilla will draw it: asking
// Scintilla to measure would make it build all its fonts at once, and once more for the paint
// that the new width brings.
void LineNumberMargin::fit(int digits) {
    digits = std::max(digits, kFewestDigits);
    digits_ = digits;
    const auto get = [this](unsigned int message) {
        return area_.SendScintilla(message, static_cast<unsigned long>(kNumberStyle));
    };
    QFont font(QString::fromUtf8(styleFont(kNumberStyle)));
    const double zoom = double(area_.SendScintilla(QsciScintillaBase::SCI_GETZOOM));
    font.setPointSizeF(std::max(2.0, double(get(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL)) /
                                             double(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER) +
                                         zoom));
    font.setWeight(QFont::Weight(get(QsciScintillaBase::SCI_STYLEGETWEIGHT)));
    font.setItalic(get(QsciScintillaBase::SCI_STYLEGETITALIC) != 0);
    const QFontMetricsF metrics(font, area_.viewport());
    // Half a digit free on either side of the widest number.
    const double width = metrics.horizontalAdvance(QString(digits + 1, QLatin1Char('9')));
    area_.setMarginWidth(kMargin, int(std::ceil(width)));
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_appearance.h"

#include "document/settings/view_settings.h"
#include "ui/text_area/text_area.h"

#include <QApplication>
#include <QWheelEvent>

#include <algorithm>

namespace quirna {

TextAppearance::TextAppearance(TextArea& area) : QObject(&area), area_(area), font_(defaultFont()) {
    area_.viewport()->installEventFilter(this);
    // Scintilla's own zoom keys (Ctrl with the keypad's + and -) come here too.
    connect(&area_, &QsciScintillaBase::SCN_ZOOM, this, &TextAppearance::changed);
}

QFont TextAppearance::defaultFont() {
    return QApplication::font();
}

int TextAppearance::zoom() const {
    return int(area_.SendScintilla(QsciScintillaBase::SCI_GETZOOM));
}

void TextAppearance::setZoom(int zoom) {
    zoom = std::clamp(zoom, ViewSettings::kMinZoom, ViewSettings::kMaxZoom);
    // Scintilla tells of a change (SCN_ZOOM) and only of one.
    area_.SendScintilla(QsciScintillaBase::SCI_SETZOOM, static_cast<unsigned long>(zoom));
}

// QsciScintilla::setFont sets the default style and copies it to every style; nothing here is
// styled, so that is the whole text. It hands Scintilla the family in Latin-1, which turns a
// Japanese family name ("IPAゴシック") into question marks; Scintilla's Qt layer reads the name
// as UTF-8, so the name is given again that way.
void TextAppearance::setFont(const QFont& font) {
    if (font == font_)
        return;
    font_ = font;
    area_.setFont(font);
    const QByteArray family = font.family().toUtf8();
    if (family != font.family().toLatin1()) {
        area_.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT,
                            static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT),
                            family.constData());
        area_.SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
    }
    emit changed();
}

bool TextAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) {
        wheelRest_ = 0;
        return QObject::eventFilter(watched, event);
    }
    wheelRest_ += wheel->angleDelta().y();
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ %= QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0)
        setZoom(zoom() + notches);
    wheel->accept();
    return true;
}

} // namespace quirna

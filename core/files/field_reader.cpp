// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/field_reader.h"

#include <algorithm>

namespace quirna {
namespace {

bool isLineEnd(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

} // namespace

// Skips leading spaces, then takes one of two paths. An unquoted field is sliced in place up to
// the next comma or line end. A quoted field runs from after the opening quote to the closing
// quote or a line end. Only a closed quote makes the field be built in quoted_, from the quoted
// part plus the tail up to the delimiter. E.g. `"a,b"x,c` gives "a,bx" and leaves pos_ on the c.
QStringView FieldReader::nextView() {
    const qsizetype size = text_.size();
    const char16_t* units = QStringView(text_).utf16();
    while (pos_ < size && units[pos_] == u' ')
        ++pos_;
    // Only spaces were left: a null view, which next() turns into "".
    if (pos_ >= size)
        return QStringView();
    if (units[pos_] != u'"') {
        const qsizetype end = findDelimiter(pos_);
        const QStringView field = QStringView(text_).sliced(pos_, end - pos_);
        pos_ = end;
        consumeDelimiter();
        return field;
    }
    const qsizetype start = pos_ + 1;
    qsizetype quote = start;
    while (quote < size && units[quote] != u'"' && !isLineEnd(units[quote]))
        ++quote;
    QStringView field = QStringView(text_).sliced(start, quote - start);
    // With no closing quote, pos_ stays on the line end (or the end), so the field is the rest of
    // the line without its quote, and consumeDelimiter takes that line end.
    pos_ = quote;
    if (quote < size && units[quote] == u'"') {
        const qsizetype tail = quote + 1;
        pos_ = findDelimiter(tail);
        quoted_ = field.toString();
        quoted_ += QStringView(text_).sliced(tail, pos_ - tail);
        field = quoted_;
    }
    consumeDelimiter();
    return field;
}

QString FieldReader::joinRest(QStringView separator) {
    if (separator == QStringView(u"\r\n") && restIsPlainLines())
        return takeRestAsLines();
    QString joined;
    const QStringView rest = QStringView(text_).sliced(std::min(pos_, text_.size()));
    // A comma is the only delimiter that may be shorter than the separator.
    joined.reserve(rest.size() + rest.count(u',') * std::max<qsizetype>(separator.size() - 1, 0));
    // A final delimiter yields no empty field after it: "a\r\n" joins to "a", which is why
    // takeRestAsLines chops the final CR LF. An empty rest gives "".
    if (!atEnd()) {
        joined += nextView();
        while (!atEnd()) {
            joined += separator;
            joined += nextView();
        }
    }
    // The reader is left at its end, so a later next() gives "".
    text_ = QString();
    quoted_ = QString();
    pos_ = 0;
    return joined;
}

// Lines ended by CR LF, none starting with a space, and no comma or quote anywhere: every field
// is then a whole line, an empty one included.
bool FieldReader::restIsPlainLines() const {
    const qsizetype size = text_.size();
    const char16_t* units = QStringView(text_).utf16();
    for (qsizetype at = pos_; at < size; ++at) {
        switch (units[at]) {
        case u',':
        case u'"':
            return false;
        case u' ':
            // A space at the rest's start or right after a line end would be skipped by nextView,
            // so the field would differ from its line.
            if (at == pos_ || units[at - 1] == u'\n')
                return false;
            break;
        case u'\r':
            // A lone CR also ends a field but would stay in the text returned as is.
            if (at + 1 >= size || units[at + 1] != u'\n')
                return false;
            ++at;
            break;
        case u'\n':
            return false; // a CR LF's LF is stepped over above
        default:
            break;
        }
    }
    return true;
}

// Moves the text out rather than copying it, drops what was already read, then drops one final CR
// LF. E.g. "a\r\nb\r\n" gives "a\r\nb", and "\r\n\r\n" gives "\r\n", matching the fields "" and ""
// joined.
QString FieldReader::takeRestAsLines() {
    QString lines = std::move(text_);
    text_ = QString();
    if (pos_ > 0)
        lines.remove(0, pos_);
    pos_ = 0;
    if (lines.endsWith(u"\r\n"))
        lines.chop(2);
    return lines;
}

qsizetype FieldReader::findDelimiter(qsizetype from) const {
    const qsizetype size = text_.size();
    const char16_t* units = QStringView(text_).utf16();
    qsizetype at = from;
    while (at < size) {
        const char16_t unit = units[at];
        if (isLineEnd(unit) || unit == u',')
            break;
        ++at;
    }
    return at;
}

// A CR takes an LF right after it along, so CR LF is one line end, while LF CR is two.
void FieldReader::consumeDelimiter() {
    if (pos_ >= text_.size())
        return;
    const char16_t unit = text_.at(pos_).unicode();
    ++pos_;
    if (unit == u'\r' && pos_ < text_.size() && text_.at(pos_) == u'\n')
        ++pos_;
}

} // namespace quirna

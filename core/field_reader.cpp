/*
 * Reads fields one at a time from text_, with pos_ as the cursor that next() moves on. Spaces
 * before a field are skipped. A plain field runs to the next comma, CR or LF. A quoted field runs
 * to its closing quote or a line end, and any tail after that quote up to the delimiter is
 * appended. consumeDelimiter then steps over one comma or line end, counting CR LF as one.
 */
#include "core/field_reader.h"

namespace quirna {
namespace {

bool isLineEnd(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

} // namespace

QString FieldReader::next() {
    const qsizetype size = text_.size();
    const char16_t* units = QStringView(text_).utf16();
    while (pos_ < size && units[pos_] == u' ')
        ++pos_;
    if (pos_ >= size)
        return QString();
    if (units[pos_] != u'"') {
        const qsizetype end = findDelimiter(pos_);
        QString field = text_.sliced(pos_, end - pos_);
        pos_ = end;
        consumeDelimiter();
        return field;
    }
    const qsizetype start = pos_ + 1;
    qsizetype quote = start;
    // A quote with no partner stops at the line end, which consumeDelimiter then takes as the
    // delimiter.
    while (quote < size && units[quote] != u'"' && !isLineEnd(units[quote]))
        ++quote;
    QString field = text_.sliced(start, quote - start);
    pos_ = quote;
    if (quote < size && units[quote] == u'"') {
        const qsizetype tail = quote + 1;
        pos_ = findDelimiter(tail);
        field += QStringView(text_).sliced(tail, pos_ - tail);
    }
    consumeDelimiter();
    return field;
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

void FieldReader::consumeDelimiter() {
    if (pos_ >= text_.size())
        return;
    const char16_t unit = text_.at(pos_).unicode();
    ++pos_;
    if (unit == u'\r' && pos_ < text_.size() && text_.at(pos_) == u'\n')
        ++pos_;
}

} // namespace quirna

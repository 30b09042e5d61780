// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields/field_builders.h"

#include <algorithm>

namespace quirna {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

ReverseBuilder::ReverseBuilder(qsizetype sizeHint) {
    buffer_.reserve(sizeHint);
}

// The buffer holds every line written backwards (LF, CR, then the field reversed) in reading
// order; reversing the whole buffer once at the end turns it into the lines in reverse order.
// So the fields need no store of their own and the result is built in place, with no copy.
// Reversing code units twice restores every surrogate pair.
void ReverseBuilder::add(QStringView field) {
    if (field.isEmpty())
        return;
    const qsizetype start = buffer_.size();
    buffer_.resize(start + 2 + field.size());
    QChar* out = buffer_.data() + start;
    out[0] = QLatin1Char('\n');
    out[1] = QLatin1Char('\r');
    std::reverse_copy(field.begin(), field.end(), out + 2);
}

QString ReverseBuilder::take() {
    std::reverse(buffer_.begin(), buffer_.end());
    return std::move(buffer_);
}

TailcutBuilder::TailcutBuilder(QString searchText, qsizetype sizeHint)
    : searchText_(std::move(searchText)) {
    result_.reserve(sizeHint);
}

// An empty search text occurs at the field's start, so the line becomes empty.
void TailcutBuilder::add(QStringView field) {
    if (field.isEmpty())
        return;
    const qsizetype position = field.indexOf(searchText_, 0, Qt::CaseSensitive);
    result_.append(position >= 0 ? field.first(position) : field);
    result_.append(kCrLf);
}

LineinsBuilder::LineinsBuilder(qsizetype sizeHint) {
    result_.reserve(sizeHint);
}

void LineinsBuilder::add(QStringView field) {
    static const QString ruleLine = QString(kRuleLength, QLatin1Char('-')) + kCrLf;
    if (field.isEmpty())
        return;
    result_.append(field);
    result_.append(kCrLf);
    result_.append(ruleLine);
}

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace quirna {

// Each builder takes the fields of a text in reading order, empty ones included, and builds the
// transformed text in one pass: every non-empty field gives one line ended by CR LF.

// The fields' lines, last field first.
class ReverseBuilder {
  public:
    // The builder's buffer is reserved for about this many code units.
    explicit ReverseBuilder(qsizetype sizeHint);
    void add(QStringView field);
    QString take();

  private:
    QString buffer_;
};

// Each field cut off where the search text first occurs in it.
class TailcutBuilder {
  public:
    TailcutBuilder(QString searchText, qsizetype sizeHint);
    void add(QStringView field);
    QString take() { return std::move(result_); }

  private:
    QString searchText_;
    QString result_;
};

// Each field followed by a rule line of 20 "-".
class LineinsBuilder {
  public:
    explicit LineinsBuilder(qsizetype sizeHint);
    void add(QStringView field);
    QString take() { return std::move(result_); }

    static constexpr qsizetype kRuleLength = 20;

  private:
    QString result_;
};

} // namespace quirna

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quirna {

// The builders of field_builders.h on UTF-8 bytes: each takes the fields of a text in reading
// order, empty ones included, and builds the transformed text in one pass, every non-empty
// field giving one line ended by CR LF. The results equal those builders' in UTF-8.

// The fields' lines, last field first.
class Utf8ReverseBuilder {
  public:
    // The builder's buffer is reserved for about this many bytes.
    explicit Utf8ReverseBuilder(qsizetype sizeHint);
    void add(QByteArrayView field);
    // The whole result at once.
    QByteArray take();
    // The result piece by piece from its start, without a second copy of all of it: the next
    // at most maxBytes bytes, put into `piece`. Gives their number, 0 at the end.
    qsizetype takePiece(qsizetype maxBytes, QByteArray& piece);
    qsizetype size() const { return buffer_.size(); }

  private:
    QByteArray buffer_;   // the lines backwards, each line's bytes in reverse order
    qsizetype taken_ = 0; // bytes already taken from the buffer's end
};

// Each field cut off where the search text first occurs in it.
class Utf8TailcutBuilder {
  public:
    Utf8TailcutBuilder(const QString& searchText, qsizetype sizeHint);
    void add(QByteArrayView field);
    QByteArray take() { return std::move(result_); }
    // What was built and not yet taken: the caller may move it out as the result grows.
    QByteArray& built() { return result_; }
    qsizetype size() const { return result_.size(); }

  private:
    QByteArray searchText_;
    bool canOccur_ = true; // false for a search text that no decoded text can hold
    QByteArray result_;
};

// Each field followed by a rule line of 20 "-".
class Utf8LineinsBuilder {
  public:
    explicit Utf8LineinsBuilder(qsizetype sizeHint);
    void add(QByteArrayView field);
    QByteArray take() { return std::move(result_); }
    // What was built and not yet taken: the caller may move it out as the result grows.
    QByteArray& built() { return result_; }
    qsizetype size() const { return result_.size(); }

    static constexpr qsizetype kRuleLength = 20;

  private:
    QByteArray result_;
};

} // namespace quirna

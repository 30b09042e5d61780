// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/field_scanner.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <utility>

namespace quirna {

// The fields of a text, given piece by piece (a piece may end anywhere), joined with CR LF:
// exactly FieldReader::joinRest("\r\n") on the bytes.
class FieldJoiner {
  public:
    FieldJoiner() = default;
    // Goes on where `other` stands.
    FieldJoiner(const FieldJoiner& other)
        : events_{nullptr, other.events_.first}, scanner_(events_, other.scanner_) {}
    FieldJoiner& operator=(const FieldJoiner& other) {
        events_.first = other.events_.first;
        scanner_.resumeFrom(other.scanner_);
        return *this;
    }

    // Appends the joined fields found so far to out.
    void join(QByteArrayView piece, QByteArray& out);
    void finish() { scanner_.finish(); }
    // What comes next follows fields already joined (a text that ended with a line end): the
    // next field starts with CR LF.
    void continueAfterFields() { events_.first = false; }

  private:
    // Writes straight into the room join() made: a QByteArray append a field costs more than
    // the copy on a log's short lines.
    struct Events {
        char* to = nullptr;
        bool first = true;
        void startField() {
            if (!first) {
                to[0] = '\r';
                to[1] = '\n';
                to += 2;
            }
            first = false;
        }
        void content(const char* begin, const char* end) {
            std::memcpy(to, begin, static_cast<size_t>(end - begin));
            to += end - begin;
        }
        void endField() {}
    };
    Events events_;
    FieldScanner<Events> scanner_{events_};
};

// The first CR, LF or comma at or after p, or end: where a field that starts unquoted ends.
const char* findPlainFieldEnd(const char* p, const char* end);

// Hands out the fields of a text given piece by piece, each whole, to take(QByteArrayView):
// a field that spans pieces, or whose quoted part and tail stand apart, is put together in a
// buffer of its own; any other is handed out in place. A view is valid during the call only.
template <typename Take> class FieldSplitter {
  public:
    explicit FieldSplitter(Take take) : events_{std::move(take), {}, {}, false} {}

    // Fields that start unquoted and end within the piece go out at once; the scanner takes
    // the rest, up to the next LF, after which every field starts afresh.
    void split(QByteArrayView piece) {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        while (p < end) {
            if (scanner_.betweenFields()) {
                if (const char* next = splitPlainField(p, end)) {
                    p = next;
                    continue;
                }
            }
            const void* lineFeed = std::memchr(p, '\n', static_cast<size_t>(end - p));
            const char* lineEnd = lineFeed ? static_cast<const char*>(lineFeed) + 1 : end;
            scanner_.scan(p, lineEnd);
            p = lineEnd;
        }
        events_.keepOpenField();
    }
    void finish() { scanner_.finish(); }

  private:
    // The scanner's rules for a field that starts unquoted (its leading spaces dropped; a CR
    // ends it, and an LF right after belongs to that end), where all of it lies before end.
    // Hands it out and gives where the next field starts, or null to leave it to the scanner.
    const char* splitPlainField(const char* p, const char* end) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end || *p == '"')
            return nullptr;
        const char* stop = findPlainFieldEnd(p, end);
        if (stop == end || (*stop == '\r' && stop + 1 == end))
            return nullptr;
        events_.take(QByteArrayView(p, stop));
        return stop + (stop[0] == '\r' && stop[1] == '\n' ? 2 : 1);
    }

    struct Events {
        Take take;
        QByteArray gathered;
        QByteArrayView run; // the field so far, where it is one run of the current piece
        bool isGathered = false;

        void startField() {
            gathered.clear();
            run = {};
            isGathered = false;
        }
        void content(const char* begin, const char* end) {
            if (!isGathered && (run.isNull() || run.data() + run.size() == begin)) {
                run = QByteArrayView(run.isNull() ? begin : run.data(), end);
                return;
            }
            keepOpenField();
            gathered.append(begin, end - begin);
        }
        void endField() {
            take(isGathered ? QByteArrayView(gathered) : run);
            startField();
        }
        // The piece goes away: the field's bytes so far move to the buffer.
        void keepOpenField() {
            if (isGathered)
                return;
            gathered.clear();
            gathered.append(run);
            run = {};
            isGathered = true;
        }
    };
    Events events_;
    FieldScanner<Events> scanner_{events_};
};

} // namespace quirna

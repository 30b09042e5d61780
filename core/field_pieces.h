#pragma once

#include "core/field_scanner.h"

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

namespace quirna {

// The fields of a text, given piece by piece (a piece may end anywhere), joined with CR LF:
// exactly FieldReader::joinRest("\r\n") on the bytes.
class FieldJoiner {
  public:
    // Appends the joined fields found so far to out.
    void join(QByteArrayView piece, QByteArray& out);
    void finish() { scanner_.finish(); }

  private:
    struct Events {
        QByteArray* out = nullptr;
        bool first = true;
        void startField() {
            if (!first)
                out->append("\r\n", 2);
            first = false;
        }
        void content(const char* begin, const char* end) { out->append(begin, end - begin); }
        void endField() {}
    };
    Events events_;
    FieldScanner<Events> scanner_{events_};
};

// Hands out the fields of a text given piece by piece, each whole, to take(QByteArrayView):
// a field that spans pieces, or whose quoted part and tail stand apart, is put together in a
// buffer of its own; any other is handed out in place. A view is valid during the call only.
template <typename Take> class FieldSplitter {
  public:
    explicit FieldSplitter(Take take) : events_{std::move(take), {}, {}, false} {}

    void split(QByteArrayView piece) {
        scanner_.scan(piece.data(), piece.data() + piece.size());
        events_.keepOpenField();
    }
    void finish() { scanner_.finish(); }

  private:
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

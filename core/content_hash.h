#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace quirna {

// XXH3-128 of bytes that come piece by piece; digest() gives its 16 bytes (big-endian, as
// xxHash's canonical form writes them).
class ContentHasher {
  public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void add(QByteArrayView bytes);
    QByteArray digest() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// XXH3-128 of bytes held whole.
QByteArray ContentHash(QByteArrayView bytes);

} // namespace quirna

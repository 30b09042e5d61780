/*
 * Computes XXH3 128-bit hashes, with xxHash compiled inline here. ContentHasher keeps the
 * streaming state behind a pointer, add feeds pieces in order, and digest reads the hash of
 * everything added so far; ContentHash does all three for bytes held whole.
 */
#include "core/content_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace quirna {

struct ContentHasher::State {
    XXH3_state_t xxh;
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {
    XXH3_128bits_reset(&state_->xxh);
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::add(QByteArrayView bytes) {
    XXH3_128bits_update(&state_->xxh, bytes.data(), size_t(bytes.size()));
}

QByteArray ContentHasher::digest() const {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&state_->xxh));
    // The canonical form fixes the byte order, so the 16 bytes are the same on any host.
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
}

QByteArray ContentHash(QByteArrayView bytes) {
    ContentHasher hasher;
    hasher.add(bytes);
    return hasher.digest();
}

} // namespace quirna

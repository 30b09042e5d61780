// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/files/remote/remote_outage.h"

namespace quirna {

bool RemoteOutage::failed(const QString& path, Clock::time_point now) {
    // Another document's host starts its own count.
    if (!down_ || down_->path != path)
        down_ = Down{path, now};
    ++down_->looks;
    if (down_->told || down_->looks < kFailedLooks || now - down_->since < toldAfter_)
        return false;
    down_->told = true;
    return true;
}

} // namespace quirna

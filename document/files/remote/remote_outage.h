// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace quirna {

// Whether a remote log's host has stayed out of reach long enough to say so. Each look at the
// file (追従's poll, the window made active) tries the connection again, quietly: a dropped
// connection that comes back within a few looks is never told. Once kFailedLooks looks in a row
// over at least `toldAfter` have failed, the user is told once, and not again until a look has
// reached the host and a later one fails.
class RemoteOutage {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFailedLooks = 3;
    static constexpr std::chrono::milliseconds kToldAfter{10'000};

    explicit RemoteOutage(std::chrono::milliseconds toldAfter = kToldAfter)
        : toldAfter_(toldAfter) {}
    void setToldAfter(std::chrono::milliseconds toldAfter) { toldAfter_ = toldAfter; }

    // A look at `path` could not reach its host; true when the user is to be told now.
    bool failed(const QString& path, Clock::time_point now = Clock::now());
    // A look reached the host (or there was no remote file to look at).
    void reached() { down_.reset(); }

  private:
    struct Down {
        QString path;
        Clock::time_point since;
        int looks = 0;
        bool told = false;
    };
    std::chrono::milliseconds toldAfter_;
    std::optional<Down> down_;
};

} // namespace quirna

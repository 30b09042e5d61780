// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"

namespace quirna::test {

// Long work whose キャンセル was pressed before it began.
class CancelledAtOnce : public WorkProgress {
  public:
    void Report(qint64, qint64) override {}
    bool CancelRequested() const override { return true; }
};

} // namespace quirna::test

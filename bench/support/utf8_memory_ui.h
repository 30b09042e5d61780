// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/memory_ui_services.h"

#include <QByteArray>

namespace quirna::bench {

// The in-memory window with its text held as UTF-8, as the real text area holds it, so that the
// commands' UTF-8 path is timed without the UTF-16 round trips of UiServices' defaults.
class Utf8MemoryUi : public test::MemoryUiServices {
  public:
    QByteArray utf8;

    QString Text() override { return QString::fromUtf8(utf8); }
    void SetText(const QString& t) override { utf8 = t.toUtf8(); }
    QByteArrayView TextUtf8() override { return utf8; }
    void SetTextUtf8(QByteArrayView bytes) override { utf8 = bytes.toByteArray(); }
    std::unique_ptr<TextLoad> BeginTextLoad(qsizetype sizeHint) override {
        return std::make_unique<Load>(*this, sizeHint);
    }

  private:
    class Load : public TextLoad {
      public:
        Load(Utf8MemoryUi& ui, qsizetype sizeHint) : ui_(ui) { bytes_.reserve(sizeHint); }
        void Append(QByteArrayView piece) override { bytes_.append(piece); }
        void Commit() override { ui_.utf8 = std::move(bytes_); }

      private:
        Utf8MemoryUi& ui_;
        QByteArray bytes_;
    };
};

} // namespace quirna::bench

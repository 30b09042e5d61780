// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/journal/text_changes.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace quirna::test {

// Writes down what a text area tells its change listener: "+place bytes" for an insert,
// "-place length" for a delete, "whole text" for an edit it could not place.
class ChangeRecorder final : public TextChangeListener {
  public:
    void TextInserted(qint64 position, QByteArrayView utf8) override {
        told.push_back("+" + std::to_string(position) + " " + utf8.toByteArray().toStdString());
    }
    void TextDeleted(qint64 position, qint64 length) override {
        told.push_back("-" + std::to_string(position) + " " + std::to_string(length));
    }
    void EditNotPlaced(const std::function<QByteArrayView()>& text) override {
        told.push_back("whole " + text().toByteArray().toStdString());
    }
    void DocumentShown(int, const std::function<QByteArrayView()>&) override {}
    void OtherDocumentsForgotten() override {}

    std::vector<std::string> told;
};

} // namespace quirna::test

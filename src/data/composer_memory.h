#pragma once
// What the user picks in the composer panels, remembered across runs.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace tolm {

// The stored document is kept whole; the composer reads its fields.
struct ComposerMemory {
    nlohmann::json document = nlohmann::json::object();

    bool operator==(const ComposerMemory&) const = default;

    // The empty memory for none or unreadable text.
    static ComposerMemory decode(const std::optional<QString>& text);
    QString encode() const;
};

} // namespace tolm

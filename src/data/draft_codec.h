#pragma once
// The one stored form of a draft, on the device and as the room's account
// data alike. The reader never fails: each part that fails its check is
// dropped by itself, and styles survive only for exactly the text they were
// written for.

#include "data/drafts.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace tolm {

inline constexpr int kDraftTextLimit = 20000;
inline constexpr int kDraftRangesRead = 500;

// Keys in a fixed order: "text", "reply_to", "ts", "mentions", "emoji",
// "styles"; empty parts are left out, "ts" is always there.
nlohmann::ordered_json draftContent(const ChatDraft& draft);
// None only for null or a value that is not an object.
std::optional<ChatDraft> draftOf(const nlohmann::json& content);
std::optional<ChatDraft> draftOf(const nlohmann::ordered_json& content);

// 32-bit FNV-1a over the text's UTF-16LE bytes: ties stored styles to the text.
std::uint32_t draftTextMark(const QString& text);

} // namespace tolm

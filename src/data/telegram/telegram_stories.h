#pragma once
// Telegram stories: a story named by a message, and the stored story strip.

#include <QString>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

enum class StoryMedia { unknown, photo, video };

// One story referred to by a message ("com.vantor.tg_story").
struct StoryRef {
    std::int64_t peer = 0;  // non-zero
    std::int64_t id = 0;    // above 0
    bool mention = false;
    bool own = false;
    QString name;                   // the author's name
    std::optional<QString> mxid;    // the author's Matrix id
    QString with;                   // the mentioned person's name, trimmed
    StoryMedia media = StoryMedia::unknown;
    int width = 0;
    int height = 0;
    std::optional<std::chrono::milliseconds> duration;  // only when above 0
    QString caption;
    bool expired = false;

    bool operator==(const StoryRef&) const = default;
};

// The story strip kept under the preference key "telegram_stories". Peers are
// kept as the JSON objects the bridge delivered; the story layer reads them.
struct TelegramStories {
    std::vector<nlohmann::json> peers;

    bool operator==(const TelegramStories&) const = default;
};

// An absent text, text that is not JSON or JSON that is not an object gives the
// empty strip.
TelegramStories decodeTelegramStories(const std::optional<QString>& text);
QString encodeTelegramStories(const TelegramStories& stories);

} // namespace tolm

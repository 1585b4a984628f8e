#pragma once
// The story a message names, as the message records carry it; the stories
// themselves are in data/telegram/telegram_stories.h.

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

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

} // namespace tolm

#pragma once
// The records of the user's own stories on their way out and back: a story
// as the composer hands it over for posting (its request body), and the
// pages of who has viewed an own story.
//
// Views answer: {"views": [viewer, ...] (required), "next_offset" (non-empty
// text, else the last page), "count", "views_count", "reactions_count",
// "forwards_count" (positive integers, else 0)}; a viewer holds the person's
// keys ("peer" above 0, "name", "avatar", "mxid") with "date" (seconds since
// the epoch, required), "reaction" and "blocked".

#include "data/telegram/telegram_stories.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

struct StoryViewEntry {
    StoryPerson person;
    QDateTime date;  // UTC
    std::optional<StoryReaction> reaction;
    bool blocked = false;

    bool operator==(const StoryViewEntry&) const = default;
    // None for a non-object, a peer not above 0 or a date that is not an integer.
    static std::optional<StoryViewEntry> tryParse(const nlohmann::json& value);
};

struct StoryViewsPage {
    std::int64_t count = 0;
    std::int64_t viewsCount = 0;
    std::int64_t reactionsCount = 0;
    std::int64_t forwardsCount = 0;
    std::vector<StoryViewEntry> views;  // in the bridge's order
    std::optional<QString> nextOffset;

    bool operator==(const StoryViewsPage&) const = default;
    // None without a "views" list.
    static std::optional<StoryViewsPage> tryParse(const nlohmann::json& value);
    // This page's viewers, then next's not already listed; counts and offset from next.
    StoryViewsPage followedBy(const StoryViewsPage& next) const;
};

// A story ready to be posted.
struct StoryDraft {
    QString path;  // the file to upload
    QString name;  // its file name
    bool isVideo = false;
    int width = 0;
    int height = 0;
    std::optional<std::chrono::milliseconds> duration;  // videos only
    QString caption;
    std::optional<QString> captionHtml;
    StoryPrivacy privacy;
    bool pinned = false;
    bool noForwards = false;
    std::chrono::seconds period{86400};

    // The same story whatever its file is called or measures.
    bool operator==(const StoryDraft& o) const {
        return path == o.path && isVideo == o.isVideo && caption == o.caption && captionHtml == o.captionHtml &&
               privacy == o.privacy && pinned == o.pinned && noForwards == o.noForwards;
    }

    // The send request's body for the uploaded file at media: media, kind,
    // caption and caption_html (when the trimmed caption is not empty),
    // privacy, period, pinned, noforwards, w and h (when above 0), duration
    // (seconds, to the millisecond).
    nlohmann::json toJson(const QString& media) const;
};

} // namespace tolm

#include "data/telegram/telegram_story_posts.h"

#include "base/json_read.h"

#include <set>

namespace tolm {

using Json = nlohmann::json;

namespace {

std::int64_t positiveOr0(const Json& o, const char* key) {
    const auto n = json::integer(o, key);
    return n && *n > 0 ? *n : 0;
}

} // namespace

std::optional<StoryViewEntry> StoryViewEntry::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto person = StoryPerson::tryParse(value);
    const auto date = json::integer(value, "date");
    if (!person || !date) return std::nullopt;
    StoryViewEntry entry;
    entry.person = std::move(*person);
    entry.date = QDateTime::fromSecsSinceEpoch(*date, Qt::UTC);
    if (const Json* r = json::member(value, "reaction")) entry.reaction = StoryReaction::tryParse(*r);
    entry.blocked = json::isTrue(value, "blocked");
    return entry;
}

std::optional<StoryViewsPage> StoryViewsPage::tryParse(const Json& value) {
    const Json* list = json::member(value, "views");
    if (!list || !list->is_array()) return std::nullopt;
    StoryViewsPage page;
    page.count = positiveOr0(value, "count");
    page.viewsCount = positiveOr0(value, "views_count");
    page.reactionsCount = positiveOr0(value, "reactions_count");
    page.forwardsCount = positiveOr0(value, "forwards_count");
    for (const Json& e : *list)
        if (auto entry = StoryViewEntry::tryParse(e)) page.views.push_back(std::move(*entry));
    if (auto next = json::text(value, "next_offset"); next && !next->isEmpty()) page.nextOffset = std::move(next);
    return page;
}

StoryViewsPage StoryViewsPage::followedBy(const StoryViewsPage& next) const {
    StoryViewsPage joined = next;
    joined.views = views;
    std::set<std::int64_t> seen;
    for (const auto& e : views) seen.insert(e.person.peer);
    for (const auto& e : next.views)
        if (seen.insert(e.person.peer).second) joined.views.push_back(e);
    return joined;
}

Json StoryDraft::toJson(const QString& media) const {
    Json o = {{"media", json::str(media)}, {"kind", isVideo ? "video" : "photo"}};
    const QString trimmed = caption.trimmed();
    if (!trimmed.isEmpty()) {
        o["caption"] = json::str(trimmed);
        if (captionHtml) o["caption_html"] = json::str(*captionHtml);
    }
    o["privacy"] = privacy.toJson();
    o["period"] = period.count();
    o["pinned"] = pinned;
    o["noforwards"] = noForwards;
    if (width > 0) o["w"] = width;
    if (height > 0) o["h"] = height;
    if (duration) o["duration"] = static_cast<double>(duration->count()) / 1000.0;
    return o;
}

} // namespace tolm

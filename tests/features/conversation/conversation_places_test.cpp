// A tap on a place in a chat: the map of a readable place opens its view
// with its venue; a live place, one that cannot be read and other taps do
// not.

#include "features/conversation/conversation_places.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tolm {
namespace {

// Stands in for the screen: opening a place appends it to opened. The callback captures this, so
// the rig must not be moved or copied.
struct PlacesTapRig {
    QWidget screen;
    std::vector<std::pair<GeoPoint, std::optional<Venue>>> opened;
    ConversationPlaces places{ConversationPlaces::Uses{{}, [this](QWidget*, GeoPoint p, std::optional<Venue> v) {
                                                          opened.emplace_back(p, std::move(v));
                                                      }},
                              nullptr, &screen};
};

// Without a geo text the message carries no position; the venue is independent of it.
ChatMessagePtr placeMessage(std::optional<QString> geo, bool live, std::optional<Venue> venue) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$p");
    m->kind = MessageKind::location;
    m->geoUri = std::move(geo);
    m->isLive = live;
    m->venue = std::move(venue);
    return m;
}

TEST(ConversationPlacesTest, OpensTheViewOfAReadablePlace) {
    const Venue tower{QStringLiteral("Eiffel Tower"), QStringLiteral("Champ de Mars")};
    bubble::RowTarget onMap;
    onMap.scope = bubble::RowScope::place;
    bubble::RowTarget onText;
    onText.scope = bubble::RowScope::bubble;
    // The refused cases each differ in what stops them. "geo:1,2" is a readable place, so there
    // the refusal comes from the tap landing outside the map.
    const struct {
        const char* name;
        bubble::RowTarget target;
        ChatMessagePtr message;
        bool opens;
    } cases[] = {
        {"a place with a venue", onMap, placeMessage(QStringLiteral("geo:48.8584,2.2945"), false, tower), true},
        {"a live place", onMap, placeMessage(QStringLiteral("geo:48.8584,2.2945"), true, std::nullopt), false},
        {"an unreadable place", onMap, placeMessage(QStringLiteral("geo:abc"), false, std::nullopt), false},
        {"another tap", onText, placeMessage(QStringLiteral("geo:1,2"), false, std::nullopt), false},
        {"no message", onMap, nullptr, false},
    };
    // A fresh rig for each case, so opened counts the places of this tap alone.
    for (const auto& c : cases) {
        PlacesTapRig rig;
        EXPECT_EQ(rig.places.tap(c.target, c.message), c.opens) << c.name;
        ASSERT_EQ(rig.opened.size(), c.opens ? 1u : 0u) << c.name;
        // Refused taps end here, as opened has no first entry to look at.
        if (!c.opens) continue;
        // The text gives latitude first: "geo:48.8584,2.2945" becomes 48.8584 north, 2.2945 east.
        EXPECT_EQ(rig.opened[0].first, (GeoPoint{48.8584, 2.2945}));
        EXPECT_EQ(rig.opened[0].second, tower);
    }
}

} // namespace
} // namespace tolm

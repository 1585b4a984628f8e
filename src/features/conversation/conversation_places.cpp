/*
 * Supplies the message list with still maps for location rows and turns a tap on a place row into
 * a call to the view hook. The list pulls stills through a callback, and arriving tiles repaint
 * its viewport.
 */
#include "features/conversation/conversation_places.h"

#include "features/chat/bubble_list_view.h"

namespace tolm {

ConversationPlaces::ConversationPlaces(Uses uses, bubble::BubbleListView* list, QWidget* screen)
    : uses_(std::move(uses)), screen_(screen), list_(list) {
    if (!list) return;
    QPointer<bubble::BubbleListView> shown(list);
    // A tile that arrives repaints the rows in view.
    stills_ = std::make_unique<location::MapStills>(uses_.tiles, [shown] {
        if (shown) shown->viewport()->update();
    });
    // A raw pointer is enough here: stills_ owns the object, and the destructor takes this
    // callback off the list.
    location::MapStills* stills = stills_.get();
    list->setMapStills([stills, shown](const GeoPoint& center, QSizeF size) -> std::optional<QImage> {
        return stills->still(center, size, shown ? shown->devicePixelRatioF() : 1.0);
    });
}

ConversationPlaces::~ConversationPlaces() {
    // The list may outlive this: it keeps no way to the stills.
    if (list_) list_->setMapStills({});
}

bool ConversationPlaces::tap(const bubble::RowTarget& target, const ChatMessagePtr& message) {
    if (target.scope != bubble::RowScope::place || !message) return false;
    const std::optional<GeoPoint> point = parseGeoPoint(message->geoUri);
    // Returning false leaves the tap unhandled.
    if (!point || message->isLive || !uses_.view || !screen_) return false;
    uses_.view(screen_.data(), *point, message->venue);
    return true;
}

} // namespace tolm

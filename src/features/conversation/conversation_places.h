#pragma once
// The places in an open chat: the still maps of its location messages in
// the message list, and a tap on one that opens the place's full view (a
// live place or one that cannot be read goes to the system's maps from the
// row itself).

#include "data/models.h"
#include "features/chat/row_target.h"
#include "features/location/map_stills.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

namespace bubble {
class BubbleListView;
}

class ConversationPlaces {
public:
    struct Uses {
        location::MapTileSource tiles;
        // Opens the full view of a place over from; none: the tap does nothing.
        std::function<void(QWidget* from, GeoPoint point, std::optional<Venue> venue)> view;
    };

    // The list shows the stills; screen opens the views.
    ConversationPlaces(Uses uses, bubble::BubbleListView* list, QWidget* screen);
    ~ConversationPlaces();

    // A tap on a row: true when it was a place's and its view opened.
    bool tap(const bubble::RowTarget& target, const ChatMessagePtr& message);

private:
    Uses uses_;
    QPointer<QWidget> screen_;
    QPointer<bubble::BubbleListView> list_;
    std::unique_ptr<location::MapStills> stills_;
};

} // namespace tolm

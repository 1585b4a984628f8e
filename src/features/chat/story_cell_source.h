#pragma once
// What the painted rows are told of a story that a message names: the
// owner of the list answers (stills, gone flags, read marks), rows only ask.

#include "data/message_story.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

namespace tolm::bubble {

struct StoryCellState {
    bool gone = false;     // marked expired, or the bridge said so
    bool loading = false;  // the still is on its way
    QString peerName;      // from the story's info, for a reference without a name
    std::optional<std::chrono::milliseconds> duration;  // a video's
    bool unread = false;   // the chat's story peer has not read it yet

    bool operator==(const StoryCellState&) const = default;
};

class StoryCellSource {
public:
    virtual ~StoryCellSource() = default;
    virtual StoryCellState state(const StoryRef& story) const = 0;
    // The still decoded at pixels; none while it loads (asking starts the
    // load) or when there is none.
    virtual std::optional<QImage> still(const StoryRef& story, QSize pixels) const = 0;
};

} // namespace tolm::bubble

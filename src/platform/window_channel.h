#pragma once
// The host program's side of the window channel "com.vantor.chat/window":
// "badge" puts the unread label on the launcher icon, "flash" asks for the
// user's attention; every other method is not implemented.

#include "base/host.h"

#include <functional>

namespace tolm {

inline constexpr const char* kWindowChannelName = "com.vantor.chat/window";

// The label of a "badge" call: the text under "label" when the arguments are
// a map holding text there; the empty text for any other shape.
QString windowChannelBadgeLabel(const QVariant& arguments);

class WindowChannel final : public MethodChannel {
public:
    struct Actions {
        std::function<void(const QString& label)> setBadge;  // empty label clears
        std::function<void()> requestAttention;
    };

    explicit WindowChannel(Actions actions);

    QString name() const override;
    // Never throws: unexpected arguments clear the badge, unknown methods
    // answer not-implemented.
    ChannelReply invoke(const QString& method, const QVariant& arguments) override;

private:
    Actions actions_;
};

} // namespace tolm

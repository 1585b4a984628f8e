/*
 * Keeps a player bar laid over the top edge of the message list and moves the list's rows down
 * while a playback exists. Geometry follows the list through an event filter, while the row inset
 * follows the watched flag.
 */
#include "features/conversation/conversation_player.h"

#include "features/chat/message_list.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/player_metrics.h"

#include <QEvent>

namespace tolm {

namespace {
// The list's own room above its first row and below its last.
constexpr double kConversationPlayerListInset = 8;
} // namespace

ConversationPlayer::ConversationPlayer(PlayerUses uses, Watched<bool> shown, QString chatId, MessageListView& list,
                                       QWidget& screen)
    : list_(list), screen_(screen) {
    bar_ = new PlayerBar(std::move(uses), std::move(chatId), false, &screen);
    bar_->onShownChange = [this](bool) { place(); };
    list_.installEventFilter(this);
    shownSub_ = shown.follow([this](const bool& on) { makeRoom(on); });
    place();
}

ConversationPlayer::~ConversationPlayer() {
    list_.removeEventFilter(this);
    // The bar is also a child of screen; the QPointer is null if Qt already deleted it, so this
    // delete does nothing then.
    delete bar_.data();
}

void ConversationPlayer::makeRoom(bool shown) {
    const double room = shown ? kPlayerBar.floatSide + kPlayerBar.height : 0;
    list_.setListInsets(kConversationPlayerListInset + room, kConversationPlayerListInset);
}

void ConversationPlayer::place() {
    if (!bar_) return;
    const QRect area = list_.geometry();
    const int side = scaledPixels(&screen_, kPlayerBar.floatSide);
    // With a side of 6, a list 300 wide gives a bar 288 wide; a list narrower than 12 gives 0, not
    // a negative width.
    bar_->setGeometry(area.left() + side, area.top() + side, std::max(0, area.width() - 2 * side), bar_->height());
    bar_->raise();
}

bool ConversationPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &list_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolm

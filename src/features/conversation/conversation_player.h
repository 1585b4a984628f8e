#pragma once
// The player bar in an open chat: it floats over the top of the message
// area, 6 px from its sides, while a playback exists, and the list keeps
// room above its first row for it.

#include "base/feed.h"
#include "base/registry/watched.h"
#include "features/player/player_bar.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace tolm {

class MessageListView;

class ConversationPlayer final : public QObject {
public:
    // shown: whether a playback exists (playerBarShownProvider). The bar is
    // a child of screen, over list, which is a child of screen too.
    ConversationPlayer(PlayerUses uses, Watched<bool> shown, QString chatId, MessageListView& list, QWidget& screen);
    ~ConversationPlayer() override;

    PlayerBar* bar() const { return bar_; }
    // Over the list again (the list moved, or something was raised over it).
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeRoom(bool shown);

    MessageListView& list_;
    QWidget& screen_;
    QPointer<PlayerBar> bar_;
    Subscription shownSub_;
};

} // namespace tolm

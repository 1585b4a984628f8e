/*
 * Fills the pin, forum, mute and alert widgets with fixed data and hands them back for the caller
 * to place. The two chat services name themselves as the answer for the group they cover and emit
 * their rows once, in the constructor. The forum and the two alert screens read through containers
 * that are built on first use and then kept, while the pinned list gets a new service with each
 * call and the bars and mute menus are set directly.
 */
#pragma once
// Pictures of the pins and the chat's quieter tools: the pinned bar in its
// forms over the chat background, the pinned list, a forum's topics, and
// the mute menu beside its wheel picker.

#include "bubble_samples.h"
#include "still_clock.h"

#include "support/not_built.h"
#include "data/providers.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/forum_screen.h"
#include "features/conversation/pinned_bar.h"
#include "features/conversation/pinned_list_screen.h"
#include "features/conversation/chat_notify_screen.h"
#include "features/conversation/conversation_page.h"
#include "features/notifications/chat_alert_store.h"
#include "widgets/mute_menu.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tolm::screens {

// Newest first, at 11:40, 10:05 and 9:02. pinnedBarSample picks from this list by position, so a
// new order would put the photo in another bar.
inline std::vector<ChatMessagePtr> samplePins() {
    auto text = [](const char* body, QTime time) {
        return std::make_shared<const ChatMessage>(
            sampleMessage(QStringLiteral("Ann"), QString::fromUtf8(body), false, time));
    };
    ChatMessage photo = samplePhoto(false, 1600, 1200, QTime(10, 5));
    // The line break gives the bar and the list a caption of more than one line to deal with.
    photo.text = QStringLiteral("The view from the top\nof the hill");
    return {text("Meet at the station at 8, platform 4.", QTime(11, 40)), std::make_shared<const ChatMessage>(photo),
            text("Tickets: 2 adults, return, Saturday", QTime(9, 2))};
}

// The chat's pins for the list page and the samples.
class SamplePins final : public NotBuiltPinnedMessage, public NotBuiltChatService {
public:
    // The answers hold a plain pointer to this object, so it must outlive their use. The feed's
    // member initializer has run before this body starts, so emit has a feed to fill although it
    // is declared further down.
    SamplePins() {
        Answers answers;
        answers.pinnedMessages = this;
        answerWith(answers);
        feed->emit(PinnedMessages{samplePins(), true});
    }
    // The chat id is ignored: whichever chat is asked for, the same feed comes back.
    FeedPtr<PinnedMessages> watchPinnedMessages(QString) override { return feed; }
    FeedPtr<PinnedMessages> feed = std::make_shared<Feed<PinnedMessages>>();
};

// Four bars: three pins at the newest, the photo pin (number, picture), a
// pin being fetched, and a single pin with its close button.
inline QWidget* pinnedBarSample(QWidget* parent) {
    QWidget* frame = chatBackgroundFrame(parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    const auto pins = samplePins();
    // A view is the pins, the position shown and whether that pin is still being fetched. The
    // inner braces around pins[0] make a list of one.
    const PinnedBarView views[] = {{pins, 0, false}, {pins, 1, false}, {pins, 2, true}, {{pins[0]}, 0, false}};
    for (const PinnedBarView& view : views) {
        auto* bar = new PinnedBar(frame);
        bar->setPictures([](const QString& id, QSize size) { return samplePicture(id, size); });
        bar->setView(view);
        column->addWidget(bar);
    }
    column->addStretch();
    return frame;
}

inline QWidget* pinnedListSample(QWidget* parent) {
    auto* holder = new QWidget(parent);
    // This function keeps no pointer to the new service; it is handed straight to groupRef,
    // together with the member that picks the pinned messages group from it. The id passed on the
    // way matters little, since SamplePins answers alike for any chat.
    auto* page = new PinnedListScreen(groupRef<PinnedMessageOps>(std::make_shared<SamplePins>(), &ChatService::pinnedMessages),
                                      std::make_shared<StillClock>(),
                                      QStringLiteral("!trip:vantor.chat"), true, [](auto) {}, holder);
    page->list()->setPictures([](const QString& mxc, QSize size) { return samplePicture(mxc, size); });
    page->cover();
    return holder;
}

// A forum with a pinned topic, one with a draft, and quiet ones.
class SampleForum final : public NotBuiltChatList, public NotBuiltChatService {
public:
    static inline const QString kForumId = QStringLiteral("!forum:vantor.chat");
    SampleForum() {
        Answers answers;
        answers.chatList = this;
        answerWith(answers);
        auto forum = std::make_shared<ChatSummary>();
        forum->id = kForumId;
        forum->title = QStringLiteral("Hiking club");
        forum->isForum = true;
        forum->network = ChatNetwork::telegram;
        forum->memberCount = 128;
        // The forum goes in first and the topics follow in table order. They all leave in the
        // single emit at the end, so no emitted list has topics without their forum.
        ChatRows rows{forum};
        struct Topic {
            const char* title;
            const char* text;
            int minutesAgo;
            bool pinned;
            int unread;
        };
        // Ages are in minutes: 60 * 24 * 9 is nine days and 60 * 26 is 26 hours, which puts that
        // topic on the day before.
        const Topic topics[] = {{"Rules", "Be kind, share your routes", 60 * 24 * 9, true, 0},
                                {"Weekend trip", "Ann: Meet at the station at 8", 3, false, 4},
                                {"Gear swap", "Boots, size 42, barely used", 80, false, 0},
                                {"Photos", "Bob: 12 photos", 60 * 26, false, 0}};
        int n = 0;
        for (const Topic& t : topics) {
            auto c = std::make_shared<ChatSummary>();
            c->id = QStringLiteral("!topic%1:vantor.chat").arg(n++);
            c->title = QString::fromUtf8(t.title);
            c->forumId = kForumId;
            c->forumTitle = forum->title;
            c->network = ChatNetwork::telegram;
            c->isPinned = t.pinned;
            c->unreadCount = t.unread;
            c->canSend = true;
            // Counted back from a fixed noon and not from the current time, so the rows are the
            // same on every run. The topic 80 minutes old gets 10:40 on 5 March, the one of 26
            // hours 10:00 on 4 March.
            c->lastActivity = QDateTime(QDate(2026, 3, 5), QTime(12, 0)).addSecs(-60 * t.minutesAgo);
            LastMessage last;
            last.text = QString::fromUtf8(t.text);
            c->lastMessage = last;
            rows.push_back(c);
        }
        feed->emit(rows);
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>(chatRowKey);
};

// Built on the first call and kept until the program ends, so later forum samples share the same
// service and clock, along with whatever state the container has gathered.
inline ProviderContainer& forumContainer() {
    static ProviderContainer container({
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<SampleForum>())),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<StillClock>())),
    });
    return container;
}

inline QWidget* forumSample(QWidget* parent) {
    return new ForumScreen(forumUsesOf(forumContainer()), SampleForum::kForumId, QStringLiteral("Hiking club"),
                           parent);
}

// The mute menu of an unmuted chat with two remembered periods, and the wheel.
inline QWidget* muteMenuSample(QWidget* parent, bool desktopLook) {
    // Over the chat, as they open there.
    QWidget* frame = chatBackgroundFrame(parent);
    // The two layout types do not convert to each other, so one arm is cast to their common base
    // to give the conditional a type.
    QBoxLayout* row = desktopLook ? static_cast<QBoxLayout*>(new QHBoxLayout(frame)) : new QVBoxLayout(frame);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    using namespace std::chrono;
    auto* menu = new MuteMenu(false, true, false, {hours(8), minutes(30)}, frame);
    // Plain widget flags make the menu an ordinary child that the layout can place, not a window
    // of its own; the second menu and the picker need the same.
    menu->setWindowFlags(Qt::Widget);
    row->addWidget(menu, 0, Qt::AlignTop);
    auto* muted = new MuteMenu(true, false, true, {}, frame);
    muted->setWindowFlags(Qt::Widget);
    row->addWidget(muted, 0, Qt::AlignTop);
    auto* picker = new MutePickerSheet(frame);
    picker->setWindowFlags(Qt::Widget);
    picker->wheel()->setIndex(4);
    // The picker alone has a stretch factor, so it is given the spare room along the layout: width
    // in the desktop row, height in the phone column. AlignTop keeps it at the top of that room.
    row->addWidget(picker, 1, Qt::AlignTop);
    if (!desktopLook) row->addStretch();
    return frame;
}

// The chat's own sound and vibration: a chosen tone, a short vibration; the
// sound screen with the platform's tones.
class SampleTones final : public SystemSounds {
public:
    QCoro::Task<std::vector<ChatSound>> list() override {
        co_return std::vector<ChatSound>{ChatSound::chosen(QStringLiteral("content://tones/1"), QStringLiteral("Chime")),
                                         ChatSound::chosen(QStringLiteral("content://tones/2"), QStringLiteral("Glass")),
                                         ChatSound::chosen(QStringLiteral("content://tones/3"), QStringLiteral("Note"))};
    }
    void settle() override {}
};

// Both alert screens share this container and so one store. The alert is filed under the chat id
// that chatNotifySample and chatSoundSample pass, and its tone has the id and name of the second
// entry in SampleTones; change these together, or the stored choice no longer matches the chat or
// the list of tones.
inline ProviderContainer& alertsContainer() {
    static ProviderContainer container({
        chatAlertStoreProvider.overrideWithValue(std::shared_ptr<ChatAlertStore>(std::make_shared<MemoryChatAlertStore>(
            ChatAlerts{}.withChat(QStringLiteral("!trip:vantor.chat"),
                                  ChatAlert{ChatSound::chosen(QStringLiteral("content://tones/2"), QStringLiteral("Glass")),
                                            ChatVibration::shortBuzz})))),
        systemSoundsProvider.overrideWithValue(std::shared_ptr<SystemSounds>(std::make_shared<SampleTones>())),
    });
    return container;
}

inline QWidget* chatNotifySample(QWidget* parent) {
    return new ChatNotifyScreen(chatNotifyUsesOf(alertsContainer()), QStringLiteral("!trip:vantor.chat"), QStringLiteral("Weekend trip"),
                                parent);
}

inline QWidget* chatSoundSample(QWidget* parent) {
    return new ChatSoundScreen(chatNotifyUsesOf(alertsContainer()), QStringLiteral("!trip:vantor.chat"), parent);
}

} // namespace tolm::screens

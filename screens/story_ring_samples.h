/*
 * Sets up two screens that show story rings, over fake services inside provider containers. Both
 * work on StillClock, and ringSamplePeer builds their stories through the same parser as JSON from
 * a bridge. The chat list's peers are put into the stories notifier by hand, whereas the info page
 * asks RingInfoService for them. Services and containers are static, so they outlive the widgets
 * that read from them and are shared by repeated calls. storyRingSamples pairs each sample's name
 * with its maker.
 */
#pragma once
// Fixtures of story rings: the chat list with ringed avatars (unread, read
// and close friends) and the info page of a Telegram chat whose partner has
// live stories.

#include "base/registry/registry.h"
#include "chat_list_samples.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "features/chat_info/chat_info_screen.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/chat_list_screen.h"
#include "still_clock.h"
#include "support/not_built.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tolm::screens {

// Stories live at the still clock's time.
inline TelegramStoryPeer ringSamplePeer(std::int64_t peer, std::optional<QString> room, std::int64_t maxRead,
                                        std::vector<std::pair<std::int64_t, bool>> stories) {
    // The times are fixed Unix seconds, 270000 apart, or three days and three hours. Expiry must
    // stay later than StillClock's moment, so moving that clock means moving these too.
    nlohmann::json list = nlohmann::json::array();
    for (auto [id, friends] : stories)
        list.push_back({{"id", id}, {"date", 1773230000}, {"expire_date", 1773500000}, {"media", "photo"},
                        {"close_friends", friends}});
    nlohmann::json p = {{"peer", peer}, {"name", "Ann Lee"}, {"first_name", "Ann"}, {"max_read_id", maxRead},
                        {"stories", list}};
    // The key is left out when there is no room, instead of being written as null.
    if (room) p["room"] = room->toStdString();
    // The parse result is dereferenced unchecked, so the JSON above must keep the fields the
    // parser insists on.
    return *TelegramStoryPeer::tryParse(p);
}

inline ProviderContainer& storyRingsListContainer() {
    // The lambda runs on the first call alone; later calls get the same container with the same
    // peers in it.
    static auto container = [] {
        auto c = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<DemoService>(false))),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<StillClock>())),
        });
        // The demo's Telegram chats are every fourth from the second.
        auto strip = c->notifier(telegramStoriesProvider(std::nullopt));
        // The demo service answers an empty strip: asked first, so the rows'
        // own ask (within the minute on the still clock) keeps these peers.
        strip->refresh(true);
        // Lets the empty answer arrive before any peer is put in; one that came later could
        // replace them.
        QApplication::processEvents();
        // One unread story. The next peer has read story 1 of three, the third has a story for
        // close friends, and the last has read up to 4, its newest. Rooms go up by four, to match
        // the demo's Telegram chats.
        strip->putPeer(ringSamplePeer(101, QStringLiteral("!demo1:vantor.example"), 0, {{1, false}}));
        strip->putPeer(ringSamplePeer(105, QStringLiteral("!demo5:vantor.example"), 1, {{1, false}, {2, false}, {3, false}}));
        strip->putPeer(ringSamplePeer(109, QStringLiteral("!demo9:vantor.example"), 0, {{1, true}, {2, false}}));
        strip->putPeer(ringSamplePeer(113, QStringLiteral("!demo13:vantor.example"), 4, {{3, false}, {4, false}}));
        return c;
    }();
    return *container;
}

// Answers just the calls the info page needs and leaves the rest to the NotBuilt bases. It
// registers itself for five groups of calls, so the raw pointers in Answers are valid exactly as
// long as the service is.
class RingInfoService final : public NotBuiltGroup,
                              public NotBuiltContact,
                              public NotBuiltProfile,
                              public NotBuiltChatList,
                              public NotBuiltTelegramStory,
                              public NotBuiltChatService {
public:
    RingInfoService() {
        Answers a;
        a.groups = this;
        a.contacts = this;
        a.profile = this;
        a.chatList = this;
        a.telegramStories = this;
        answerWith(a);
        ChatDetails d;
        d.chatId = QStringLiteral("!tg-ann:vantor.chat");
        d.title = QStringLiteral("Ann Lee");
        d.isDirect = true;
        d.network = ChatNetwork::telegram;
        d.ownUserId = QStringLiteral("@me:vantor.chat");
        d.partnerId = QStringLiteral("@telegram=_12345:vantor.chat");
        // The feeds are declared further down, but member initialisers run before the
        // constructor's body, so they exist by now.
        details->emit(std::move(d));
        ChatSummary s;
        // Chat id and partner id have to equal those in the details above, and the chat id also
        // the one storyRingInfoSample opens; otherwise the page and the chat row describe
        // different chats.
        s.id = QStringLiteral("!tg-ann:vantor.chat");
        s.title = QStringLiteral("Ann Lee");
        s.isDirect = true;
        s.network = ChatNetwork::telegram;
        s.partnerId = QStringLiteral("@telegram=_12345:vantor.chat");
        rows->emit({std::make_shared<const ChatSummary>(s)});
    }
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>();
    // Rows are told apart by chat id.
    std::shared_ptr<ChatRowsFeed> rows =
        std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return rows; }
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override {
        return std::make_shared<Feed<std::map<QString, ContactName>>>(std::map<QString, ContactName>{});
    }
    QCoro::Task<UserProfile> getProfile(QString userId) override {
        co_return UserProfile{userId, QStringLiteral("Ann Lee"), std::nullopt, QStringLiteral("Film cameras and coffee.")};
    }
    FeedPtr<std::optional<UserPresence>> watchPresence(QString) override {
        return std::make_shared<Feed<std::optional<UserPresence>>>(std::nullopt);
    }
    QCoro::Task<TelegramStoryPeer> telegramPeerStories(std::int64_t peer, std::optional<QString>) override {
        // Any peer gets the same answer: four stories read up to the first, so 2, 3 and 4 are
        // unread, and 4 is for close friends.
        co_return ringSamplePeer(peer, std::nullopt, 1, {{1, false}, {2, false}, {3, false}, {4, true}});
    }
};

inline QWidget* storyRingInfoSample(QWidget* parent) {
    static auto service = std::make_shared<RingInfoService>();
    static auto container = std::make_unique<ProviderContainer>(std::vector<Override>{
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<StillClock>()))});
    const QString id = QStringLiteral("!tg-ann:vantor.chat");
    auto* screen = new ChatInfoScreen(chatInfoUsesOf(*container, id), id, parent);
    // Answers come through the event loop, and handling one may queue another, so it is run
    // several times before the screen is handed back.
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

using StoryRingSampleMaker = std::function<QWidget*(QWidget* parent, bool desktopLook)>;

// Making the list builds no widgets; the work is done when a maker is called.
inline std::vector<std::pair<QString, StoryRingSampleMaker>> storyRingSamples() {
    return {
        {QStringLiteral("chat-list-story-rings"),
         [](QWidget* parent, bool desktopLook) -> QWidget* {
             auto* list = new chatlist::ChatListScreen(chatlist::chatListUsesOf(storyRingsListContainer()),
                                                       {desktopLook, {}}, parent);
             // The main tab is chosen before the sub-tab that belongs to it.
             list->selectTab(QStringLiteral("telegram"));
             list->selectTelegramSubTab(QStringLiteral("tg-2"));
             for (int i = 0; i < 3; ++i) QApplication::processEvents();
             return list;
         }},
        {QStringLiteral("chat-info-story-ring"), [](QWidget* parent, bool) { return storyRingInfoSample(parent); }},
    };
}

} // namespace tolm::screens

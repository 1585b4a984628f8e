/*
 * Supplies the chat list screens with demo data and with clocks that do not run. Small classes
 * each answer one area (chats, folders, Telegram, contacts, own profile), a service gathers them,
 * and a provider container serves that service together with a stopped clock. Two containers
 * exist, with the main list divided by network or not, and both live until the program ends. The
 * bot search picture borrows a container but swaps in a clock whose timers end on demand, so a
 * typing pause can be passed without waiting.
 */
#pragma once
// The chat list's fixture for the screen pictures: 50 demo chats across the
// four networks (pinned, unread, muted, mentions, drafts, own ticks, a failed
// send, typing), three folders, on a clock stopped at a fixed time.

#include "base/clock.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "still_clock.h"
#include "base/registry/registry.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/chat_list_screen.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <vector>

namespace tolm::screens {

// The rows follow from the index alone, so each call gives the same list. The loop's 50 must not
// exceed the number of names, and the last name, "Saved", belongs to index 49, which is treated
// specially below.
inline std::vector<tolm::ChatSummaryPtr> demoChats() {
    using namespace tolm;
    const char* names[] = {"Anna Petrova", "Boris", "Family", "Work chat", "Olga", "Design team", "Max", "Sofia",
                           "Book club", "Ivan Sidorov", "Marketing", "Nina", "Pavel", "Running group", "Denis",
                           "Alexandra Konstantinopolskaya", "Kate", "News", "Dmitry", "Travel 2026", "Lena",
                           "Photographers", "Sergey", "Yulia", "Football", "Artem", "Irina", "Vlad", "Developers",
                           "Masha", "Oleg", "Tanya", "Neighbours", "Roman", "Vera", "Parents", "Kirill", "Alina",
                           "Chess", "Gleb", "Polina", "Movie night", "Egor", "Daria", "Music", "Fedor", "Lisa",
                           "Timur", "Garden", "Saved"};
    const char* texts[] = {"See you tomorrow at the station!", "Photo", "Who is coming on Saturday?",
                           "The report is ready, take a look when you can", "Thanks a lot 🙏",
                           "I have pushed the new mock-ups", "ok", "Voice message"};
    std::vector<ChatSummaryPtr> out;
    const QDateTime now(QDate(2026, 3, 11), QTime(15, 0));
    for (int i = 0; i < 50; ++i) {
        ChatSummary s;
        s.id = QStringLiteral("!demo%1:vantor.example").arg(i);
        s.title = QString::fromUtf8(names[i]);
        s.isDirect = i % 3 != 2;
        s.canSend = true;
        s.network = static_cast<ChatNetwork>(i % 4);
        // Chats stand an hour and a half apart, newest first: index 1 was active at 13:30 on 11
        // March, index 49 at 13:30 on 8 March.
        s.lastActivity = now.addSecs(-i * 5400);
        LastMessage last;
        last.isMine = i % 3 == 0;
        last.senderName = QStringLiteral("Anna");
        last.text = QString::fromUtf8(texts[i % 8]);
        // The kind follows the text picked by the same remainder: 1 is "Photo" and 7 is "Voice
        // message". Reordering the texts means changing these two numbers.
        last.kind = i % 8 == 1 ? MessageKind::image : i % 8 == 7 ? MessageKind::voice : MessageKind::text;
        // Index 12 is tested first because it is even and would otherwise count as read. It is
        // also a multiple of 3, so the failed message is an own one.
        last.status = i == 12 ? MessageStatus::failed : i % 2 == 0 ? MessageStatus::read : MessageStatus::sent;
        s.lastMessage = last;
        if (i < 3) {
            s.isPinned = true;
            s.pinOrder = i;
        }
        // The added 1 keeps the count from being zero, so the results lie between 1 and 40: index
        // 5 gives 36, index 10 gives 31, and index 40, where the remainder is 0, gives 1.
        if (i % 5 == 0) s.unreadCount = i == 0 ? 3 : i * 7 % 40 + 1;
        // Multiples of 10 are multiples of 5 as well, so a chat with a mention also has unread
        // messages. Index 10 is muted on top of that by the next rule.
        if (i % 10 == 0) s.mentionCount = 1;
        if (i % 7 == 3) s.isMuted = true;
        // Neither rule above reaches index 8, so it is set by hand. The comma puts both
        // assignments under the one condition.
        if (i == 8) s.unreadCount = 12, s.isMuted = true;
        if (i == 4) s.draft = ChatDraft{QStringLiteral("Let me check and"), std::nullopt, now.addSecs(-600)};
        if (i == 6) s.typing = {QStringLiteral("Max")};
        // Has to come after the general rules, since it replaces the network that the remainder
        // gave this chat.
        if (i == 49) s.isSaved = true, s.network = ChatNetwork::vantor, s.isDirect = true;
        out.push_back(std::make_shared<const ChatSummary>(s));
    }
    return out;
}

class DemoChatList final : public tolm::NotBuiltChatList {
public:
    std::shared_ptr<tolm::ChatRowsFeed> watchChats() override {
        // The feed tells rows apart by the chat id, which is unique here because it holds the
        // index.
        auto feed = std::make_shared<tolm::ChatRowsFeed>([](const tolm::ChatSummaryPtr& c) { return c->id; });
        feed->emit(demoChats());
        return feed;
    }
};

class DemoFolders final : public tolm::NotBuiltFolder {
public:
    explicit DemoFolders(bool divided = false) : divided_(divided) {}
    tolm::FeedPtr<std::optional<tolm::ChatFolders>> watchFolders() override {
        tolm::ChatFolders set = tolm::ChatFolders::defaults();
        set.divideMainByNetwork = divided_;
        // The three networks are switched together with the division: all shown on the main list
        // when it is divided, none when it is not.
        set.showTelegramOnMain = set.showWhatsAppOnMain = set.showInstagramOnMain = divided_;
        tolm::ChatFolder telegram;
        telegram.id = QStringLiteral("telegram");
        set.folders.push_back(telegram);
        return std::make_shared<tolm::Feed<std::optional<tolm::ChatFolders>>>(set);
    }

private:
    bool divided_;
};

// The Telegram account's own folders: two, one of them missing chats.
class DemoTelegram final : public tolm::NotBuiltTelegramGroup, public tolm::NotBuiltTelegramFolder {
public:
    QCoro::Task<tolm::TelegramFolders> telegramFolders(QString) override {
        tolm::TelegramFolders f;
        f.folders = {{{"id", "tg-1"}, {"title", "Work"}, {"include", {"groups"}}},
                     {{"id", "tg-2"}, {"title", "Friends"}, {"include", {"contacts", "non_contacts"}}}};
        f.allAt = 0;
        // The key is the id of a folder listed above, here "Friends"; "tg-1" has no entry.
        f.missing[QStringLiteral("tg-2")] = 5;
        co_return f;
    }
    // Every name looked up in the search is the weather bot.
    QCoro::Task<std::optional<tolm::TelegramLinkInfo>> telegramCheckLink(QString, std::optional<QString>) override {
        tolm::TelegramLinkInfo info;
        info.kind = tolm::TelegramChatKind::bot;
        info.title = QStringLiteral("Weather Helper");
        info.botPeer = QStringLiteral("5012");
        nlohmann::json bot = nlohmann::json::object();
        bot["username"] = "weather_helper_bot";
        info.bot = bot;
        std::optional<tolm::TelegramLinkInfo> out = info;
        co_return out;
    }
};

class DemoProfile final : public tolm::NotBuiltProfile {
public:
    tolm::FeedPtr<tolm::UserProfile> watchOwnProfile() override {
        return std::make_shared<tolm::Feed<tolm::UserProfile>>(
            tolm::UserProfile{QStringLiteral("@mira:vantor.example"), QStringLiteral("Mira Volkova"), std::nullopt, QString()});
    }
};

class DemoContacts final : public tolm::NotBuiltContact {
public:
    tolm::FeedPtr<std::map<QString, tolm::ContactName>> watchContactNames() override {
        std::map<QString, tolm::ContactName> names;
        const char* people[][2] = {{"anna", "Anna Petrova"}, {"boris", "Boris"}, {"olga", "Olga Smirnova"},
                                   {"max", "Max"}, {"sofia", "Sofia"}, {"ivan", "Ivan Sidorov"}};
        // The whole name goes into the first field and the second stays empty, even for people
        // with a surname.
        for (const auto& person : people)
            names[QStringLiteral("@%1:vantor.example").arg(QLatin1String(person[0]))] =
                tolm::ContactName{QString::fromUtf8(person[1]), QString()};
        return std::make_shared<tolm::Feed<std::map<QString, tolm::ContactName>>>(names);
    }
};

class DemoService final : public tolm::NotBuiltChatService {
public:
    explicit DemoService(bool divided = false) : folders_(divided) {
        // The answers point at this object's own members, which are built before this body and
        // live as long as the service. One Telegram object serves two of the groups.
        Answers a;
        a.chatList = &chats_;
        a.folders = &folders_;
        a.telegramGroups = &telegram_;
        a.telegramFolderLists = &telegram_;
        a.contacts = &contacts_;
        a.profile = &profile_;
        answerWith(a);
    }

private:
    DemoChatList chats_;
    DemoFolders folders_;
    DemoTelegram telegram_;
    DemoContacts contacts_;
    DemoProfile profile_;
};

// The container the chat list pictures read; made once.
inline tolm::ProviderContainer& chatListContainer(bool divided = false) {
    auto make = [](bool d) {
        return std::make_unique<tolm::ProviderContainer>(std::vector<tolm::Override>{
            tolm::chatServiceProvider.overrideWithValue(
                std::shared_ptr<tolm::ChatService>(std::make_shared<DemoService>(d))),
            tolm::clockProvider.overrideWithValue(std::shared_ptr<tolm::Clock>(std::make_shared<StillClock>())),
        });
    };
    // Both containers are made on the first call, whichever is asked for. Later calls get the same
    // ones, so state changed through one picture carries over to the next.
    static auto container = make(false);
    static auto dividedContainer = make(true);
    return divided ? *dividedContainer : *container;
}

// Timers that end only when the picture says so.
class SteppedClock final : public tolm::Clock {
public:
    QDateTime now() const override { return StillClock::at(); }
    std::unique_ptr<tolm::TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                                  bool repeating) override {
        // Repeating timers are not kept: the caller gets a null handle and its function is never
        // run.
        if (repeating) return nullptr;
        // The handle and the waiting entry share this flag, so either may go first and the other
        // still reads a valid value.
        auto alive = std::make_shared<bool>(true);
        pending_.push_back({delay, std::move(fire), alive});
        return std::make_unique<Handle>(alive);
    }
    // Ends the waiting timers of this delay.
    void fire(std::chrono::milliseconds delay) {
        // The list is taken out before any function runs, because a function may start a new timer
        // and so add to pending_ during the loop. Such a timer waits for the next call, even if it
        // has the same delay.
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& p : due) {
            // Delays must match exactly; no time is counted. With 300 ms and 500 ms waiting, a
            // call with 300 ends the first and puts the second back. A cancelled timer of the
            // matching delay is dropped without running. The flag is cleared before the function
            // runs, so its handle already reads as inactive inside it.
            if (p.delay != delay) pending_.push_back(std::move(p));
            else if (*p.alive) (*p.alive = false), p.fire();
        }
    }

private:
    class Handle final : public tolm::TimerHandle {
    public:
        explicit Handle(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
        void cancel() override { *alive_ = false; }
        bool isActive() const override { return *alive_; }

    private:
        std::shared_ptr<bool> alive_;
    };
    struct Pending {
        std::chrono::milliseconds delay;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
    };
    std::vector<Pending> pending_;
};

// The search with a bot's user name typed: the bot found stands above the
// chats found.
inline QWidget* botSearchSample(QWidget* parent, bool desktop) {
    auto clock = std::make_shared<SteppedClock>();
    tolm::chatlist::ChatListUses uses = tolm::chatlist::chatListUsesOf(chatListContainer());
    // Must be set before the screen is built from these uses; the container's own clock is a
    // StillClock, which has no way to end a timer from here.
    uses.clock = clock;
    auto* list = new tolm::chatlist::ChatListScreen(std::move(uses), {desktop, {}}, parent);
    list->openSearch();
    list->setSearchText(QStringLiteral("@weather_helper"));
    // Comes after the text is set, as it ends only timers already waiting.
    clock->fire(tolm::chatlist::BotSearchRow::kPause);
    return list;
}

} // namespace tolm::screens

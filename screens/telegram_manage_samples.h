/*
 * Sets up the creation and member-adding screens over a chat list held in memory, with their
 * fields filled as if a user had been at work. The same list of sample chats serves twice: the
 * service publishes it to the screens, and the picked people are taken from its start, so a picked
 * person also exists among the chats. One container, kept for the whole run, supplies the
 * dependencies of all four screens.
 */
#pragma once
// The Telegram creation screens for the pictures: the member pick of a new
// Telegram group with two people picked, the chat page of that group, a new
// channel with its name and description typed, and adding members with a
// typed username.

#include "base/registry/registry.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "features/telegram_manage/telegram_add_members.h"
#include "features/telegram_manage/telegram_new_chat.h"
#include "features/telegram_manage/telegram_people_picker.h"
#include "widgets/search_pill.h"
#include "support/not_built.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>
#include <vector>

namespace tolm::screens {

inline std::vector<tolm::ChatSummaryPtr> telegramPartnerChats() {
    std::vector<tolm::ChatSummaryPtr> chats;
    const char* const names[] = {"Alexei Smirnov", "Daria Kuznetsova", "Elena Popova", "Mikhail Volkov",
                                 "Olga Sokolova", "Pavel Morozov"};
    // The number goes into both the chat id and the partner id, which keeps them distinct and
    // paired: the first chat is !tg100 with partner @telegram_100, the sixth !tg105 with
    // @telegram_105.
    int n = 100;
    for (const char* name : names) {
        auto chat = std::make_shared<tolm::ChatSummary>();
        chat->id = QStringLiteral("!tg%1:vantor.example").arg(n);
        chat->title = QString::fromUtf8(name);
        chat->isDirect = true;
        chat->partnerId = QStringLiteral("@telegram_%1:vantor.example").arg(n);
        chat->network = tolm::ChatNetwork::telegram;
        // The same receiver that the new-group and new-channel samples pass to their screens;
        // change them together.
        chat->receiver = QStringLiteral("42");
        chats.push_back(chat);
        ++n;
    }
    // A group among the direct chats: it has no partner id, and isDirect is left at its default.
    // The add-members sample opens its screen for this chat's id.
    auto club = std::make_shared<tolm::ChatSummary>();
    club->id = QStringLiteral("!club:vantor.example");
    club->title = QStringLiteral("Book club");
    club->network = tolm::ChatNetwork::telegram;
    club->receiver = QStringLiteral("42");
    chats.push_back(club);
    return chats;
}

class TelegramPartnersChatList final : public tolm::NotBuiltChatList {
public:
    std::shared_ptr<tolm::ChatRowsFeed> watchChats() override {
        // Rows are keyed by chat id, so the sample ids have to differ. Each call makes a new feed,
        // filled before it is returned.
        auto feed = std::make_shared<tolm::ChatRowsFeed>([](const tolm::ChatSummaryPtr& c) { return c->id; });
        feed->emit(telegramPartnerChats());
        return feed;
    }
};

class TelegramCreateDemoService final : public tolm::NotBuiltChatService {
public:
    TelegramCreateDemoService() {
        Answers a;
        a.chatList = &chats_;
        answerWith(a);
    }

private:
    // The answers hold this member's address, so it must live as long as the service does.
    TelegramPartnersChatList chats_;
};

inline tolm::ProviderContainer& telegramCreateContainer() {
    static auto container = std::make_unique<tolm::ProviderContainer>(std::vector<tolm::Override>{
        tolm::chatServiceProvider.overrideWithValue(
            std::shared_ptr<tolm::ChatService>(std::make_shared<TelegramCreateDemoService>())),
    });
    return *container;
}

// Takes the first two chats. Direct chats must stay at the head of the list, because a person is
// made from the chat's partner id and the group at the end has none.
inline std::vector<tolm::PickedPerson> telegramPickedSample() {
    std::vector<tolm::PickedPerson> people;
    for (const tolm::ChatSummaryPtr& chat : telegramPartnerChats()) {
        if (people.size() == 2) break;
        people.push_back(tolm::PickedPerson{tolm::TelegramPeerRef{std::nullopt, chat->partnerId, std::nullopt},
                                            chat->title, chat->partnerId, std::nullopt});
    }
    return people;
}

inline QWidget* telegramNewGroupSample(QWidget* parent) {
    auto* screen = new tolm::TelegramNewGroupScreen(tolm::telegramNewGroupUses(telegramCreateContainer()),
                                                    QStringLiteral("42"), parent);
    // Each person is toggled once, starting from an empty pick, so both end up picked.
    for (const tolm::PickedPerson& person : telegramPickedSample()) screen->toggle(person);
    return screen;
}

inline QWidget* telegramNewGroupChatSample(QWidget* parent) {
    auto* screen = new tolm::TelegramNewChatScreen(tolm::telegramNewChatUses(telegramCreateContainer()),
                                                   tolm::TelegramNewChat::group, telegramPickedSample(),
                                                   QStringLiteral("42"), parent);
    screen->nameField()->setText(QStringLiteral("Book club"));
    // setText alone doesn't count as typing, so the edit signal is sent by hand.
    Q_EMIT screen->nameField()->textEdited(screen->nameField()->text());
    return screen;
}

inline QWidget* telegramNewChannelSample(QWidget* parent) {
    auto* screen = new tolm::TelegramNewChatScreen(tolm::telegramNewChatUses(telegramCreateContainer()),
                                                   tolm::TelegramNewChat::channel, {}, QStringLiteral("42"), parent);
    screen->nameField()->setText(QStringLiteral("Hiking news"));
    Q_EMIT screen->nameField()->textEdited(screen->nameField()->text());
    // No signal is needed here: a plain text edit reports setPlainText through textChanged itself.
    screen->aboutField()->setPlainText(QStringLiteral("Trails, weather and meeting points for the weekend."));
    return screen;
}

inline QWidget* telegramAddMembersSample(QWidget* parent) {
    tolm::TelegramChatInfo info;
    info.kind = tolm::TelegramChatKind::supergroup;
    info.manage = true;
    auto* screen = new tolm::TelegramAddMembersScreen(tolm::telegramAddMembersUses(telegramCreateContainer()),
                                                      QStringLiteral("!club:vantor.example"), info, parent);
    // Filling the field isn't a user's edit, so the query is also given to the picker directly;
    // both must hold the same text.
    screen->picker()->field()->field()->setText(QStringLiteral("@olga_s"));
    screen->picker()->setQuery(QStringLiteral("@olga_s"));
    // Taking the front is valid because the picked sample holds two people.
    screen->toggle(telegramPickedSample().front());
    return screen;
}

} // namespace tolm::screens

#pragma once
// Pictures of the chat header in its states (the way back and the avatar,
// online and verified, typing, a group's members, waiting for the network)
// and of the search inside the sample chat: its matches in the chat, and
// the same matches as a list.

#include "conversation_samples.h"

#include "support/searched_chat.h"

#include "features/conversation/chat_header.h"
#include "features/conversation/chat_search.h"

#include <QVBoxLayout>

namespace tolm::screens {

// The sample chat, whose search finds the messages that hold the word.
inline const QString kSearchSampleChatId = QStringLiteral("!trip:vantor.chat");

inline std::vector<Override> chatSearchOverrides() {
    std::vector<Override> overrides;
    overrides.push_back(
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<SearchedChat>(
            SearchedChatSetup{kSearchSampleChatId, QStringLiteral("Weekend trip"), 3, sampleConversation()}))));
    return overrides;
}

// The chat searched for a word the sample's messages share; list: the
// matches as a list over the chat.
inline QWidget* chatSearchSample(ProviderContainer& container, QWidget* parent, bool list) {
    auto* screen = new ConversationScreen(conversationUsesOf(container), kSearchSampleChatId,
                                          parent);
    screen->list()->setPictures([](const QString& mxc, QSize size) { return samplePicture(mxc, size); });
    screen->list()->setMotionAllowed(false);
    screen->openSearch();
    screen->searchController().setFieldText(QStringLiteral("the"));
    screen->searchController().submit(QStringLiteral("the"));
    if (list) screen->searchController().toggleList();
    return screen;
}

// Headers one under the other, each in one of its states.
inline QWidget* chatHeaderSample(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const ServiceAccountIds ids = ServiceAccountIds::forDomain(QStringLiteral("vantor.chat"));
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    auto add = [&](ChatSummary chat, std::optional<UserPresence> presence, bool verified,
                   std::optional<ConnectionStatus> connection) {
        auto* header = new ChatHeader(holder);
        header->setBackShown(true);
        // What the conversation offers: search in the desktop header (the
        // phone's "More" menu holds it), info everywhere (the phone's title
        // pill taps to it).
        const bool desktop = Theme::of(parent).desktop;
        header->setOffers(desktop, false, true);
        ChatStatusFacts facts;
        facts.presence = presence;
        facts.now = now;
        facts.ids = ids;
        header->setStatusFacts(facts);
        header->setConnection(connection);
        header->setVerified(verified, QStringLiteral("Verified account"));
        header->showChat(&chat, std::nullopt);
        header->restyle();
        column->addWidget(header);
    };
    ChatSummary anna;
    anna.id = QStringLiteral("!anna:vantor.chat");
    anna.title = QStringLiteral("Anna Petrova");
    anna.isDirect = true;
    anna.partnerId = QStringLiteral("@anna:vantor.chat");
    add(anna, UserPresence{true, std::nullopt}, true, ConnectionStatus::connected);
    ChatSummary boris = anna;
    boris.id = QStringLiteral("!boris:vantor.chat");
    boris.title = QStringLiteral("Boris Ivanov");
    boris.partnerId = QStringLiteral("@boris:vantor.chat");
    add(boris, UserPresence{false, now.addSecs(-2 * 3600)}, false, ConnectionStatus::connected);
    ChatSummary trip;
    trip.id = QStringLiteral("!trip:vantor.chat");
    trip.title = QStringLiteral("Weekend trip");
    trip.memberCount = 5;
    trip.typing = {QStringLiteral("Anna")};
    add(trip, std::nullopt, false, ConnectionStatus::connected);
    trip.typing.clear();
    add(trip, std::nullopt, false, ConnectionStatus::connected);
    add(trip, std::nullopt, false, ConnectionStatus::waitingForNetwork);
    ChatSummary official;
    official.id = QStringLiteral("!official:vantor.chat");
    official.title = QStringLiteral("Vantor");
    official.isDirect = true;
    official.partnerId = ids.officialBot;
    add(official, std::nullopt, true, ConnectionStatus::connected);
    column->addStretch(1);
    return holder;
}

} // namespace tolm::screens

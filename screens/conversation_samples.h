/*
 * sampleConversation writes its messages oldest first and returns them newest first, the order
 * SampleChat puts into its feed. SampleChat fills its feeds in the constructor, and its watch
 * methods hand out those same feeds whichever chat id is asked for. conversationOverrides wraps it
 * into a provider override for the container that the two conversation builders take by reference;
 * the container stays with the caller. The reply, the pin and the selection all pick messages by
 * position, so a message added or moved can shift what they point at. The last two builders place
 * a sheet alone and need no container.
 */
#pragma once
// A sample chat for the screen pictures of the open conversation: every kind
// of message, own and other, runs, an album, a reply, reactions, a service
// line, a failed send and a pinned message, served by a read-only service.

#include "bubble_samples.h"

#include "support/not_built.h"
#include "data/providers.h"
#include "features/chat/message_list.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_screen.h"
#include "features/input/schedule_picker.h"
#include "widgets/chat_wallpaper.h"

#include <cmath>

namespace tolm::screens {

inline MessageList sampleConversation() {
    std::vector<ChatMessage> out;  // oldest first
    auto add = [&](ChatMessage m) { out.push_back(std::move(m)); };
    const QString ann = QStringLiteral("Ann"), me = QStringLiteral("Me");
    ChatMessage yesterday = sampleMessage(ann, QStringLiteral("Did you book the tickets?"), false, QTime(21, 40));
    // One day back, so the list spans two dates and has a day change right after its first
    // message.
    yesterday.time = yesterday.time.addDays(-1);
    add(yesterday);
    ChatMessage line = sampleMessage(ann, QStringLiteral("Ann pinned a message"), false, QTime(8, 59));
    line.asLine = true;
    add(line);
    add(sampleMessage(ann, QStringLiteral("Morning! Are we still on for the trip?"), false, QTime(9, 1)));
    add(sampleMessage(ann, QStringLiteral("The forecast says sunny all weekend ☀️"), false, QTime(9, 2)));
    ChatMessage reply = sampleMessage(me, QStringLiteral("Yes! I'll bring the map and the snacks."), true, QTime(9, 5));
    reply.replyTo = ReplyPreview{};
    // Index 2 is "Morning! Are we still on for the trip?", after yesterday's question at 0 and the
    // service line at 1. A message added before it would turn the reply to another one.
    reply.replyTo->eventId = out[2].id;
    reply.replyTo->senderName = ann;
    reply.replyTo->text = out[2].text;
    reply.reactions = {Reaction{QStringLiteral("👍"), 2, true, {}}, Reaction{QStringLiteral("❤️"), 1, false, {}}};
    add(reply);
    ChatMessage forward = sampleMessage(QStringLiteral("Bob"), QStringLiteral("The timetable changes on Monday."), false, QTime(10, 15));
    forward.forwardedFrom = ForwardedFrom{QStringLiteral("City Trains"), std::nullopt, QStringLiteral("!trains:vantor.chat")};
    add(forward);
    ChatMessage file = sampleMessage(ann, QString(), false, QTime(10, 20));
    file.kind = MessageKind::file;
    file.attachment = Attachment{};
    file.attachment->name = QStringLiteral("route-plan.pdf");
    file.attachment->size = 2'400'000;
    add(file);
    ChatMessage voice = sampleMessage(me, QString(), true, QTime(10, 31));
    voice.kind = MessageKind::voice;
    voice.attachment = Attachment{};
    voice.attachment->duration = std::chrono::milliseconds(14000);
    // Sixty levels that swing around 512 by at most 480, so each lies between 32 and 992. At i = 0
    // the sine is 0 and the level is 512; the slower cosine changes the height of the swing along
    // the way.
    for (int i = 0; i < 60; ++i) voice.attachment->waveform.push_back(int(512 + 480 * std::sin(i * 0.45) * std::cos(i * 0.13)));
    add(voice);
    // The three photos are tied together by the album key "trip", and each mark carries its own
    // place and the count 3. The middle one is given 2000 where its neighbours have 1200, so the
    // album mixes shapes.
    for (int i = 0; i < 3; ++i) {
        ChatMessage photo = samplePhoto(false, 1600, i == 1 ? 2000 : 1200, QTime(11, 2));
        photo.album = AlbumMark{QStringLiteral("trip"), i, 3};
        add(photo);
    }
    ChatMessage edited = sampleMessage(me, QStringLiteral("Meet at the station at 8, platform 4."), true, QTime(11, 40));
    edited.isEdited = true;
    add(edited);
    ChatMessage failed = sampleMessage(me, QStringLiteral("And don't forget the tent!"), true, QTime(11, 41));
    failed.status = MessageStatus::error;
    add(failed);
    MessageList list;
    // Walked backwards, so index 0 is the newest message: of the 13 built here the failed one
    // comes first, the edited one second and yesterday's question last.
    for (auto it = out.rbegin(); it != out.rend(); ++it) list.push_back(std::make_shared<const ChatMessage>(*it));
    return list;
}

class SampleChat final : public NotBuiltTimeline,
                         public NotBuiltChatList,
                         public NotBuiltPinnedMessage,
                         public NotBuiltChatService {
public:
    // inline lets this header define the string itself, with one object shared by all the sources
    // that include it.
    static inline const QString kChatId = QStringLiteral("!trip:vantor.chat");

    // A Telegram chat gets a bot's question with a reply keyboard.
    explicit SampleChat(ChatNetwork network = ChatNetwork::vantor) {
        // The object names itself as the answer for three of its interfaces, so these pointers
        // hold only while it stays alive at the same address; the shared pointer in
        // conversationOverrides sees to that.
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.pinnedMessages = this;
        answerWith(answers);
        auto summary = std::make_shared<ChatSummary>();
        summary->id = kChatId;
        summary->title = QStringLiteral("Weekend trip");
        summary->memberCount = 3;
        summary->canSend = true;
        summary->network = network;
        // The feeds are filled before anyone can watch them. They keep their latest value, as the
        // read of messages_->value() below shows.
        chats_->emit(ChatRows{summary});
        MessageList messages = sampleConversation();
        if (network == ChatNetwork::telegram) {
            ChatMessage ask = sampleMessage(QStringLiteral("Trip Bot"), QStringLiteral("Which day suits you?"), false,
                                            QTime(11, 45));
            TelegramMarkup keys;
            keys.rows = {{TelegramButton{QStringLiteral("Saturday")}, TelegramButton{QStringLiteral("Sunday")}},
                         {TelegramButton{QStringLiteral("Either day")}}};
            ask.markup = keys;
            // The front is the newest end of the list, and 11:45 is later than the failed send of
            // 11:41.
            messages.insert(messages.begin(), std::make_shared<const ChatMessage>(ask));
        }
        messages_->emit(messages);
        PinnedMessages pins;
        // Index 1 is the second newest message. In a Vantor chat that is "Meet at the station at
        // 8, platform 4."; in a Telegram chat the bot's question has moved all the others back by
        // one, so it is "And don't forget the tent!".
        pins.messages = {(*messages_->value())[1]};
        pins_->emit(pins);
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return messages_; }
    // The thirteen or fourteen messages of the feed are the whole history, so the answer is the
    // end at the first request.
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return OlderMessages::end; }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override { co_return std::nullopt; }
    // Read marks are accepted and dropped, so opening the chat leaves the sample's state as it
    // was.
    QCoro::Task<void> markReadUpTo(QString, QString) override { co_return; }
    QCoro::Task<void> markRead(QString) override { co_return; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats_; }
    FeedPtr<PinnedMessages> watchPinnedMessages(QString) override { return pins_; }

private:
    // These are initialised here because the constructor body already emits into them. Watchers
    // share ownership, so a feed lives on with its watcher even when the service is gone.
    std::shared_ptr<MessageListFeed> messages_ = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats_ = std::make_shared<ChatRowsFeed>(chatRowKey);
    FeedPtr<PinnedMessages> pins_ = std::make_shared<Feed<PinnedMessages>>();
};

inline std::vector<Override> conversationOverrides(ChatNetwork network = ChatNetwork::vantor) {
    std::vector<Override> overrides;
    // Each call makes a new SampleChat, so containers built from separate calls share no feeds.
    overrides.push_back(
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<SampleChat>(network))));
    return overrides;
}

// The open chat; selecting: two messages chosen.
inline QWidget* conversationSample(ProviderContainer& container, QWidget* parent, bool selecting) {
    auto* screen = new ConversationScreen(conversationUsesOf(container), SampleChat::kChatId,
                                          parent);
    // Pictures come from samplePicture, made for the address and size asked for, and motion is
    // off, so the picture does not depend on the moment at which it is taken.
    screen->list()->setPictures([](const QString& mxc, QSize size) { return samplePicture(mxc, size); });
    screen->list()->setMotionAllowed(false);
    if (selecting) {
        for (const int n : {1, 3}) {
            // Counted from the last row: with 13 rows, n = 1 asks for row 11 and n = 3 for row 9.
            // A row without a message is passed over, so fewer than two may end up chosen.
            const ChatMessagePtr m = screen->list()->messageAt(int(screen->list()->rowCount()) - 1 - n);
            if (m) screen->toggleChosen(m->id);
        }
    }
    return screen;
}

// A Telegram chat whose login ended: the banner under the header and a bot's
// reply keyboard under the field; on the phone, over the wallpaper, the rows
// fade under the bars.
inline QWidget* conversationEndedSample(ProviderContainer& container, QWidget* parent) {
    auto* wallpaper = new ChatWallpaper(parent);
    auto* column = new QVBoxLayout(wallpaper);
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new ConversationScreen(conversationUsesOf(container), SampleChat::kChatId,
                                          wallpaper);
    column->addWidget(screen);
    screen->list()->setPictures([](const QString& mxc, QSize size) { return samplePicture(mxc, size); });
    screen->list()->setMotionAllowed(false);
    // The banner shows where its tap has an account screen to open.
    screen->onAccount = [](ChatNetwork) {};
    // Comes after onAccount is set, so the handler is already there when the ended state arrives.
    screen->setLoginState(BridgeLoginState::ended);
    return wallpaper;
}

// The jump-to-date sheet at the foot of the page.
inline QWidget* jumpToDateSample(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new JumpToDateSheet(QDate(2026, 3, 5), holder);
    // As a plain Qt::Widget the sheet stays inside holder instead of opening as a window of its
    // own. The stretch added before it takes up the spare height and so pushes it to the foot.
    sheet->setWindowFlags(Qt::Widget);
    column->addStretch(1);
    column->addWidget(sheet);
    return holder;
}

// The schedule picker sheet at the foot of the page, with "Send When Online".
// Its wheels take their rows from the window, so the window has its size first.
inline QWidget* schedulePickerSample(QWidget* parent, bool desktopLook) {
    // parent must not be null here, since its top-level window is resized before anything is
    // built: 1200 by 800 for the desktop look, otherwise 390 by 844.
    parent->window()->resize(desktopLook ? QSize(1200, 800) : QSize(390, 844));
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new SchedulePickerSheet(QDateTime(QDate(2026, 3, 5), QTime(9, 41)), false, true, std::nullopt, holder);
    column->addStretch(1);
    column->addWidget(sheet);
    return holder;
}

} // namespace tolm::screens

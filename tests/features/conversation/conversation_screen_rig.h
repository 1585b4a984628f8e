/*
 * Runs the real ConversationScreen over an in-memory chat service and canned answers to its
 * dialogs. Requests from the screen land in FakeChat, which records them and, where the list
 * should change, alters its messages and publishes them again, so the screen sees the result
 * through the same feed as in use. Rig builds the provider scope, opens the screen and replaces
 * each of its questions with one that notes what was asked and returns a prepared answer. A test
 * sets the answers first, acts on the screen, calls settle and then reads the records. The unnamed
 * namespace gives each test file that includes this its own copy.
 */
#pragma once
// The conversation screen over a fake chat: the fixture its tests share,
// whichever controller of the screen they look at.

#include "features/conversation/conversation_screen.h"
#include "features/media/viewer_screen.h"
#include "features/conversation/conversation_page.h"
#include "features/chat/history_selection.h"
#include "features/conversation/history_selection_area.h"

#include "data/chat_exception.h"
#include "l10n/app_localizations.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "data/stories/story_lookups.h"
#include "data/settings_controller.h"
#include "features/chat/message_flight.h"
#include "features/chat/message_list.h"
#include "features/conversation/chat_jumps.h"
#include "features/conversation/chat_search.h"
#include "features/conversation/chat_search_bars.h"
#include "features/conversation/read_only_bar.h"
#include "widgets/texts/group_text.h"
#include "widgets/chat_pane.h"
#include "data/drafts_controller.h"
#include "data/preference_stores.h"
#include "features/input/composer_bar.h"
#include "features/conversation/chat_drop_area.h"
#include "features/updates/update_card.h"
#include "features/input/mention_panel.h"
#include "features/input/record_panel.h"
#include "features/media/desktop_file_actions.h"
#include "widgets/desktop_column_scope.h"
#include "features/media/media_slots.h"
#include "data/passcode/passcode_controller.h"
#include "features/media/voice_playback.h"
#include "support/fake_video_engine.h"
#include "platform/error_log.h"
#include "support/temp_home.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/undo_snack.h"
#include "widgets/theme/theme.h"

#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QDropEvent>
#include <QTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <deque>

#include <tuple>

namespace tolm::conversation_screen_cases {
namespace {

using namespace std::chrono_literals;

// The chat the screen is opened on. The fake's summary carries the same id, which is how the
// screen finds its row.
const QString kChat = QStringLiteral("!room:vantor.chat");

// Message n is n minutes past nine, so message(2) is "$2" at 09:02 on the day the rig's clock
// shows. Low numbers therefore stay before the clock's 18:00.
ChatMessagePtr message(int n, bool mine = false, MessageStatus status = MessageStatus::sent) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->senderId = mine ? QStringLiteral("@me:vantor.chat") : QStringLiteral("@ann:vantor.chat");
    m->senderName = mine ? QStringLiteral("Me") : QStringLiteral("Ann");
    m->isMine = mine;
    m->status = status;
    m->text = QStringLiteral("text %1").arg(n);
    m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * n);
    return m;
}

// The chat's back end: one room whose list changes as the screen asks.
class FakeChat final : public NotBuiltTimeline,
                       public NotBuiltChatList,
                       public NotBuiltPinnedMessage,
                       public NotBuiltLeaving,
                       public NotBuiltSearch,
                       public NotBuiltMedia,
                       public NotBuiltMute,
                       public NotBuiltGroup,
                       public NotBuiltTelegramGroup,
                       public NotBuiltDirectory,
                       public NotBuiltScheduled,
                       public NotBuiltTranslation,
                       public NotBuiltHistoryMark,
                       public NotBuiltBlocking,
                       public NotBuiltChatService {
public:
    // translates: the service answers translation; else that group is absent.
    explicit FakeChat(bool translates = true)
        : NotBuiltChatService(translates ? std::initializer_list<ChatGroup>{}
                                         : std::initializer_list<ChatGroup>{ChatGroup::translation}) {
        // Each group the fake answers has to be entered here as well as inherited; inheriting
        // alone does not tell the service whom to ask.
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.pinnedMessages = this;
        answers.leaving = this;
        answers.search = this;
        answers.media = this;
        answers.mutes = this;
        answers.groups = this;
        answers.telegramGroups = this;
        answers.directory = this;
        answers.scheduled = this;
        answers.historyMarks = this;
        // Has to agree with the list given to the base class above: translation is either
        // registered here or declared absent there.
        if (translates) answers.translation = this;
        answers.blocking = this;
        answerWith(answers);
        // The row is filled before the feeds emit, so whoever watches first gets a complete chat.
        // The empty pinned list gives that feed a value too, which means "no pins" rather than
        // "not known yet".
        summary->id = kChat;
        summary->title = QStringLiteral("Ann Lee");
        summary->isDirect = true;
        summary->canSend = true;
        chats->emit(ChatRows{summary});
        pins->emit(PinnedMessages{});
    }

    // Sends the whole list. A test that changes messages by hand must call this, or the screen
    // keeps showing the old ones.
    void publish() { feed->emit(messages); }
    // Arms one failure, taken by the next request that goes through maybeFail, whichever that is.
    void failNext(ChatError error) { failure = error; }

    // Publishes before opening the gate, so an unreadStart waiting on the window answers when the
    // messages are already in the feed. With holdMessages set the gate still opens, but the feed
    // stays without a value.
    std::shared_ptr<MessageListFeed> watchMessages(QString) override {
        if (!holdMessages) publish();
        windowOpened.open();
        return feed;
    }
    // Reports only how loading went and adds no messages; a test that wants older ones puts them
    // in the list itself.
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return older; }
    QCoro::Task<void> sendText(QString, QString text, SendTextOptions options) override {
        // Noted before the possible failure, so sent also counts refused attempts. Deletions and
        // reactions, by contrast, are noted only once they succeed.
        sent.push_back(options);
        co_await maybeFail();
        // The number grows with the list and stays clear of the low ones tests use: with two
        // messages present the new one is "$1002". It is copied into a fresh object so the text
        // can be set before anyone sees it.
        auto m = std::make_shared<ChatMessage>(*message(1000 + int(messages.size()), true));
        m->text = text;
        if (options.replyToId) {
            m->replyTo = ReplyPreview{};
            m->replyTo->eventId = *options.replyToId;
        }
        // The front is the newest end of the list.
        messages.insert(messages.begin(), m);
        publish();
    }
    QCoro::Task<void> editText(QString, QString eventId, QString text, StyleRanges styles) override {
        edits << eventId;
        // Kept even when the edit then fails, like the id in edits, so a test can see what was
        // attempted.
        editStyles = styles;
        co_await maybeFail();
        for (auto& m : messages)
            if (m->id == eventId) {
                // The message is replaced by a changed copy. Objects already handed to the screen
                // keep their old text, and the new one arrives through the feed as a change.
                auto edited = std::make_shared<ChatMessage>(*m);
                edited->text = text;
                edited->isEdited = true;
                m = edited;
            }
        publish();
    }
    QCoro::Task<void> deleteMessage(QString, QString eventId) override {
        co_await maybeFail();
        deleted << eventId;
        drop(eventId);
    }
    QCoro::Task<void> hideMessage(QString, QString eventId) override {
        co_await maybeFail();
        hidden << eventId;
        drop(eventId);
    }
    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork) override {
        ++bridgeAsked;
        BridgeStatus status;
        // The bridge always counts as reachable; only the export offer varies, through exports.
        status.reachable = true;
        status.exportAvailable = exports;
        co_return status;
    }
    bool exports = false;
    int bridgeAsked = 0;
    QCoro::Task<void> forwardMessage(QString, QString eventId, QString toChatId) override {
        co_await maybeFail();
        // Fails by target, while failNext hits just one request. A forward to several chats can so
        // lose one of them and still reach the rest.
        if (goneTargets.contains(toChatId)) throw ChatException(ChatError::chatGone);
        forwarded << eventId + QStringLiteral(" -> ") + toChatId;
    }
    QCoro::Task<QString> openSavedMessages() override { co_return QStringLiteral("!saved:vantor.chat"); }
    QCoro::Task<void> toggleReaction(QString, QString eventId, QString key) override {
        co_await maybeFail();
        reactions << eventId + QLatin1Char(' ') + key;
    }
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback) override {
        // Asked downloads are noted first, including those that fail or are cancelled later.
        downloads << eventId;
        if (downloadFails) throw ChatException(ChatError::network);
        if (holdDownloads) {
            test::Gate gate;
            // held and the local gate are two handles on the same wait: the test opens held, and
            // this download goes on. The local one is kept because a later download puts its own
            // gate into held.
            held = gate;
            co_await gate;
            // Looked at only after the wait. Opening held alone lets the download finish; a cancel
            // notes the id first and then opens it, which ends here instead.
            if (cancelledDownloads.contains(eventId)) throw ChatException(ChatError::cancelled);
        }
        QString path = downloadPath;  // co_return would move the member away
        co_return path;
    }
    QCoro::Task<void> loadInstagramVideo(QString, QString eventId) override {
        reelsAsked << eventId;
        co_return;
    }
    QCoro::Task<void> retrySend(QString, QString eventId) override {
        retried << eventId;
        co_return;
    }
    QCoro::Task<void> markRead(QString) override {
        readAll += 1;
        co_return;
    }
    QCoro::Task<void> markReadUpTo(QString, QString eventId) override {
        readUpTo << eventId;
        co_return;
    }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override {
        // Waits until watchMessages has opened the window. The screen must therefore not wait for
        // the unread start before it watches the messages, or neither would come.
        if (unreadInWindow) co_await windowOpened;
        co_return unread;
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    FeedPtr<PinnedMessages> watchPinnedMessages(QString) override { return pins; }
    QCoro::Task<void> setMessagePinned(QString, QString eventId, bool pinned) override {
        co_await maybeFail();
        pinChanges << (pinned ? QStringLiteral("+") : QStringLiteral("-")) + eventId;
    }
    EventStream<QString>& goneChats() override { return gone; }
    QCoro::Task<void> setMuted(QString, bool muted) override {
        co_await maybeFail();
        mutes << (muted ? QStringLiteral("mute") : QStringLiteral("unmute"));
    }
    QCoro::Task<void> muteFor(QString, std::chrono::milliseconds period) override {
        co_await maybeFail();
        mutes << QStringLiteral("for %1").arg(period.count());
    }
    QCoro::Task<void> telegramMuteChat(QString, bool, std::optional<QDateTime>) override { co_return; }
    QCoro::Task<void> muteChat(QString chatId, MuteChoice choice, bool direct) override {
        wholeMutes.emplace_back(chatId, choice, direct);
        // Runs the base class's own handling after noting the choice. The class name in the call
        // matters: without it this override would call itself.
        auto server = MuteOps::muteChat(chatId, choice, direct);
        co_await std::move(server);
    }
    // Expects the name with its sign: "@bob" finds the person whose username is "bob", while "bob"
    // finds nobody. An unknown name gives an empty answer, not an error.
    QCoro::Task<std::optional<UserIdentity>> resolveUser(QString username) override {
        resolved << username;
        for (const auto& known : people)
            if (QLatin1Char('@') + known.username.value_or(QString()) == username) co_return known;
        co_return std::nullopt;
    }
    // Keeps the text, time, reply and styles. Custom emoji and mentions are accepted but not
    // recorded.
    QCoro::Task<void> scheduleText(QString, QString text, ScheduleAt at, CustomEmojiMap, std::vector<Mention>,
                                   std::optional<QString> replyToId, StyleRanges styles) override {
        co_await maybeFail();
        scheduledTexts.push_back({text, at, replyToId, styles});
    }
    QCoro::Task<Translation> translate(QString text, QString to) override {
        co_await maybeFail();
        // The target language is put in front, so "hi" to "en" becomes "[en] hi" and a test can
        // tell a translation from its source. The source language is reported as Russian whatever
        // the text is.
        co_return Translation{QStringLiteral("[%1] ").arg(to) + text, to, QStringLiteral("ru")};
    }
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    QCoro::Task<UserIdentity> getOwnIdentity() override {
        co_return UserIdentity{QStringLiteral("@me:vantor.chat"), 1, QStringLiteral("me")};
    }
    QCoro::Task<QString> startDirectChat(QString username) override {
        started << username;
        co_return QStringLiteral("!direct:vantor.chat");
    }
    QCoro::Task<void> deleteChat(QString chatId) override {
        co_await maybeFail();
        chatDeletions << QStringLiteral("delete ") + chatId;
    }
    QCoro::Task<bool> clearHistory(QString chatId, bool forEveryone) override {
        co_await maybeFail();
        // The record ends in " true" or " false", for everyone or not. What the service answers is
        // set apart from it, in clearAnswer.
        clears << chatId + QLatin1String(forEveryone ? " true" : " false");
        co_return clearAnswer;
    }
    QCoro::Task<std::vector<Person>> readers(QString, QString eventId) override {
        // Noted before a failure, so a test can see that a failing request was really made.
        readersAsked << eventId;
        if (readersFail) throw ChatException(ChatError::network);
        std::vector<Person> out = readersAnswer;  // co_return would move the member away
        co_return out;
    }
    QCoro::Task<void> deleteTelegramChat(QString chatId, bool forEveryone) override {
        co_await maybeFail();
        chatDeletions << QStringLiteral("bridged %1 %2").arg(chatId).arg(forEveryone);
    }
    QCoro::Task<void> sendImage(QString, OutgoingFile file, std::optional<QString> replyToId) override {
        co_await maybeFail();
        files.push_back({QStringLiteral("image"), file, replyToId});
    }
    QCoro::Task<void> sendVoice(QString, OutgoingFile file, std::chrono::milliseconds duration,
                                std::optional<QString> replyToId, std::vector<int> waveform) override {
        co_await maybeFail();
        // The length in milliseconds and the number of waveform samples go into the label: 1500 ms
        // with 40 samples gives "voice 1500 40".
        files.push_back({QStringLiteral("voice %1 %2").arg(duration.count()).arg(waveform.size()), file, replyToId});
    }
    QCoro::Task<void> sendFile(QString, OutgoingFile file, std::optional<QString> replyToId) override {
        co_await maybeFail();
        files.push_back({QStringLiteral("file"), file, replyToId});
    }
    // Changes a copy and swaps it in, so a row the screen already holds does not change under it.
    // The emitted list holds this chat alone; a test that needs others emits them afterwards.
    void setSummary(const std::function<void(ChatSummary&)>& change) {
        auto next = std::make_shared<ChatSummary>(*summary);
        change(*next);
        summary = next;
        chats->emit(ChatRows{summary});
    }
    // The search in the chat answers its pages in order; a failure when set.
    QCoro::Task<FoundMessages> searchMessages(QString, QString query, std::optional<QString> sender,
                                              std::optional<QString> next) override {
        // Calls are recorded even when they fail. When foundPages has run out, an empty page is
        // answered, and searchFails stays in force until it is cleared.
        searches.push_back({query, sender, next});
        if (searchFails) throw ChatException(*searchFails);
        FoundMessages page;
        if (!foundPages.empty()) {
            page = foundPages.front();
            foundPages.pop_front();
        }
        co_return page;
    }
    struct SearchCall {
        QString query;
        std::optional<QString> sender;
        std::optional<QString> next;
    };
    std::vector<SearchCall> searches;
    std::deque<FoundMessages> foundPages;
    std::optional<ChatError> searchFails;
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        ++chatInfoAsked;
        std::optional<TelegramChatInfo> answer = chatInfo;
        co_return answer;
    }
    std::optional<TelegramChatInfo> chatInfo;
    int chatInfoAsked = 0;
    FeedPtr<std::set<QString>> watchBlockedUsers() override { return blockedUsers; }
    // Only records the request. The feed of blocked users does not follow by itself, so a test
    // emits the new set when the screen should see it.
    QCoro::Task<void> setBlocked(QString userId, bool blocked) override {
        unblocked.push_back({userId, blocked});
        co_return;
    }
    // Starts with an empty set already emitted, so the screen knows at once that nobody is
    // blocked.
    std::shared_ptr<Feed<std::set<QString>>> blockedUsers = [] {
        auto none = std::make_shared<Feed<std::set<QString>>>();
        none->emit(std::set<QString>{});
        return none;
    }();
    // Holds requests in both directions: the flag is the value asked for, false for an unblock.
    std::vector<std::pair<QString, bool>> unblocked;
    QCoro::Task<std::optional<QString>> messageSince(QString, QDateTime time) override {
        // Goes from the oldest message to the newest and stops at the first that is late enough.
        // With messages 3, 2 and 1 and the time 09:01:30, the answer is "$2". If all are earlier
        // there is no answer.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if ((*it)->time >= time) co_return (*it)->id;
        co_return std::nullopt;
    }

    // Newest first. Sending inserts at the front and messageSince reads from the back, so a list
    // given in another order would break both.
    MessageList messages;
    bool holdMessages = false;  // the feed has no value until the test publishes
    OlderMessages older = OlderMessages::end;
    std::optional<UnreadStart> unread;
    // As the service answers where its stored events stop short of the
    // unread part: from the message window, which the message feed opens.
    bool unreadInWindow = false;
    test::Gate windowOpened;
    std::shared_ptr<MessageListFeed> feed = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    FeedPtr<PinnedMessages> pins = std::make_shared<Feed<PinnedMessages>>();
    std::shared_ptr<ChatSummary> summary = std::make_shared<ChatSummary>();
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>(std::nullopt);
    EventStream<QString> gone;
    QStringList deleted, hidden, reactions, readUpTo, pinChanges, retried, forwarded;
    QSet<QString> goneTargets;  // chats a forward finds gone
    int readAll = 0;
    std::optional<ChatError> failure;
    std::vector<SendTextOptions> sent;  // every sendText call, failed ones too
    QStringList edits;
    StyleRanges editStyles;
    QStringList downloads;
    QStringList reelsAsked;  // reels the Instagram bridge was asked to fetch
    QString downloadPath = QStringLiteral("/tmp/tolm-test/report.pdf");
    bool downloadFails = false;
    bool holdDownloads = false;
    test::Gate held;
    QStringList cancelledDownloads;
    void cancelDownload(QString eventId) override {
        // The id must be noted before the gate opens, because the resumed download checks this
        // list to tell a cancel from a normal end.
        cancelledDownloads << eventId;
        held.open();
    }
    QStringList mutes, chatDeletions;
    QStringList clears, readersAsked;
    bool clearAnswer = true;
    bool readersFail = false;
    std::vector<Person> readersAnswer;
    // The user's whole mutes asked for: chat, choice, one-to-one.
    std::vector<std::tuple<QString, MuteChoice, bool>> wholeMutes;
    QStringList resolved, started;
    struct Scheduled {
        QString text;
        ScheduleAt at;
        std::optional<QString> replyTo;
        StyleRanges styles;
    };
    std::vector<Scheduled> scheduledTexts;
    // Those resolveUser can find. The first is the user's own account and matches what
    // getOwnIdentity answers.
    std::vector<UserIdentity> people{UserIdentity{QStringLiteral("@me:vantor.chat"), 1, QStringLiteral("me")},
                                     UserIdentity{QStringLiteral("@bob:vantor.chat"), 2, QStringLiteral("bob")}};
    struct SentFile {
        QString how;
        OutgoingFile file;
        std::optional<QString> replyTo;
    };
    std::vector<SentFile> files;

private:
    // Awaited by requests that a test can make fail. Those without it, such as retrySend or
    // markRead, leave an armed failure for the next one that has it.
    QCoro::Task<void> maybeFail() {
        // The failure is cleared in the same step that reads it, so it strikes once and a second
        // try succeeds.
        if (auto f = std::exchange(failure, std::nullopt)) throw ChatException(*f);
        co_return;
    }
    // Publishes even if no message had the id, so the screen gets a fresh list after each deletion
    // or hiding.
    void drop(const QString& id) {
        std::erase_if(messages, [&](const ChatMessagePtr& m) { return m->id == id; });
        publish();
    }
};

// Saving replaces the text that initial() returns, so a second drafts controller over the same
// store starts from what the first one left.
class KeptDrafts final : public DraftStore {
public:
    const std::optional<QString>& initial() const override { return text; }
    QCoro::Task<void> save(QString document) override {
        text = document;
        co_return;
    }
    std::optional<QString> text;
};

class FakeOpener final : public FileOpener {
public:
    QCoro::Task<bool> open(QString path, std::optional<QString> type) override {
        // Noted as the path, a space and the type. With no type the entry still ends in the space,
        // which an expected value has to include.
        opened << path + QLatin1Char(' ') + type.value_or(QString());
        co_return true;
    }
    QCoro::Task<bool> openWith(QString) override { co_return false; }
    QCoro::Task<bool> showInFolder(QString path) override {
        shown << path;
        co_return true;
    }
    QStringList opened, shown;
};

// An empty answer stands for a dialog that was dismissed, and that is the state most of them start
// in. The lambdas given to the screen capture this, which is why copying is ruled out below.
struct Rig {
    std::shared_ptr<FakeChat> service = std::make_shared<FakeChat>();
    std::shared_ptr<test::FakeClock> clock =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
    // Built in the constructor's body, once the list of overrides is complete.
    std::unique_ptr<ProviderScope> scope;
    ConversationScreen* screen = nullptr;
    std::vector<std::vector<MessageAction>> menus;
    std::optional<MenuChoice> menuAnswer;
    bool realMenu = false;  // the screen's own pop-up instead of menuAnswer
    std::vector<std::vector<QString>> menuReactions;  // the strip of each menu
    std::optional<DeleteChoice> deleteAnswer;
    std::vector<std::pair<int, bool>> deleteAsked;  // count, offered for everyone
    std::optional<bool> deleteChatAnswer;
    int deleteChatAsked = 0;
    // The titles the not-sent question was asked with, and its answer.
    QStringList notSentAsked;
    std::optional<bool> notSentAnswer;
    std::optional<HistoryClearing> clearAnswer;
    int clearAsked = 0;
    std::optional<QString> chatMenuAnswer;
    // Starts with a choice instead of empty, so muting goes ahead unless a test resets it.
    std::optional<MuteChoice> muteAnswer = MuteChoice{};
    // The sheet of a shared contact's number: the numbers it was shown, and
    // its answer (true: call, false: copy).
    QStringList numberAsked;
    std::optional<bool> numberAnswer;
    int muteAsked = 0;
    std::vector<QStringList> chatMenus;
    // The send-files box: the files it was shown, and how it answers.
    std::vector<std::vector<DesktopFile>> boxes;
    std::vector<QString> boxCaptions;
    std::vector<bool> boxAsDocuments;
    // Decides from the files, the document flag and the caption. While it is not set, the box
    // counts as dismissed, though it is still recorded.
    std::function<std::optional<SendFilesChoice>(std::vector<DesktopFile>, bool, QString)> box;
    std::optional<ScheduleAt> scheduleAnswer;
    std::vector<std::pair<bool, bool>> scheduleAsked;  // reminder, when online
    // The forward box: how often it was asked, and its answer.
    int forwardAsked = 0;
    std::optional<ForwardChoice> forwardAnswer;
    // Another chat of the list, a target for forwards.
    ChatSummaryPtr other = [] {
        auto s = std::make_shared<ChatSummary>();
        s->id = QStringLiteral("!other:vantor.chat");
        s->title = QStringLiteral("Bob");
        s->isDirect = true;
        s->canSend = true;
        return s;
    }();

    ThemeScope* theme = nullptr;
    QSet<QWidget*> windowsBefore;
    QDate jumpDay = QDate(2026, 3, 5);

    // The messages go newest first. A test passes its own chat when the fake must be set up before
    // the screen opens, for example one without translation.
    explicit Rig(MessageList messages, bool desktop = true, std::shared_ptr<DraftsController> drafts = nullptr,
                 std::vector<Override> overrides = {}, std::shared_ptr<FakeChat> chat = nullptr) {
        if (chat) service = std::move(chat);
        // Taken before the rig creates any window of its own, so the destructor can tell windows
        // opened during the test from those that stood before.
        for (QWidget* w : QApplication::topLevelWidgets()) windowsBefore.insert(w);
        service->messages = std::move(messages);
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        // The story folders of a Telegram preset alone: the header's ring
        // looks there without making the bridges' controllers ask for status.
        overrides.push_back(storyFoldersProvider.overrideWithValue(
            AsyncValue<std::vector<std::optional<QString>>>::data({std::nullopt})));
        // With no drafts given the provider is overridden with null, rather than left to build a
        // controller of its own.
        overrides.push_back(draftsControllerProvider.overrideWithValue(std::move(drafts)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(Theme::light(desktop));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        column->setContentsMargins(0, 0, 0, 0);
        open();
        scope->resize(600, 700);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        // The window the user works in: the chat on screen is read.
        QApplication::setActiveWindow(scope.get());
        settle();
    }
    // A chat opened with no page stack above stands as a window of its own;
    // it is hidden with the rig, or a later test finds it under the pointer.
    // Hidden, not closed: a test may own the page and delete it itself.
    ~Rig() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !windowsBefore.contains(w)) w->hide();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    // Leaves the chat and opens it again.
    void reopen() {
        // The old screen is deleted at once and its left-over events are run before the next one
        // is built. The service and the scope stay, so what they remember carries over to the new
        // screen.
        delete screen;
        settle();
        open();
        // In the constructor scope->show() brings the screen up with it. Here the scope is visible
        // already, so the screen is shown by itself.
        screen->show();
        settle();
    }
    // Creates the screen under the theme and swaps its dialogs for prepared answers. The answers
    // are read when a question is asked, so a test may change them between two steps.
    void open() {
        screen = new ConversationScreen(conversationUsesOf(scope->container()), kChat, theme);
        theme->layout()->addWidget(screen);
        ConversationScreen::Questions q;
        q.menu = [this](const std::vector<MessageAction>& actions, QPoint) {
            return realMenu ? screen->askMenu(actions) : answerMenu(actions);
        };
        q.deleteMessages = [this](int count, bool offer, std::optional<QString>) -> QCoro::Task<std::optional<DeleteChoice>> {
            deleteAsked.emplace_back(count, offer);
            co_return deleteAnswer;
        };
        // Pinning is always confirmed here; the wording and a refusal are tested on the pins
        // controller alone.
        q.pin = [](QString) -> QCoro::Task<bool> { co_return true; };
        q.jumpDate = [this](QDate) -> QCoro::Task<std::optional<QDate>> { co_return jumpDay; };
        q.notSent = [this](QString title) -> QCoro::Task<std::optional<bool>> {
            notSentAsked << title;
            std::optional<bool> answer = notSentAnswer;  // co_return would move the member away
            co_return answer;
        };
        q.deleteChat = [this](ChatSummaryPtr) -> QCoro::Task<std::optional<bool>> {
            ++deleteChatAsked;
            co_return deleteChatAnswer;
        };
        q.chatMenu = [this](const QStringList& keys, QPoint) {
            chatMenus.push_back(keys);
            return chatMenuAnswer;
        };
        q.clearHistory = [this](ChatSummaryPtr) -> QCoro::Task<std::optional<HistoryClearing>> {
            ++clearAsked;
            std::optional<HistoryClearing> answer = clearAnswer;  // co_return would move the member away
            co_return answer;
        };
        q.sendFiles = [this](std::vector<DesktopFile> files, bool asDocuments,
                             QString caption) -> QCoro::Task<std::optional<SendFilesChoice>> {
            // Copies are recorded before the originals are moved into box below; the other way
            // round, the records would hold emptied values.
            boxes.push_back(files);
            boxCaptions.push_back(caption);
            boxAsDocuments.push_back(asDocuments);
            if (!box) co_return std::nullopt;
            co_return box(std::move(files), asDocuments, std::move(caption));
        };
        q.scheduleAt = [this](bool reminder, bool whenOnline) -> QCoro::Task<std::optional<ScheduleAt>> {
            scheduleAsked.emplace_back(reminder, whenOnline);
            std::optional<ScheduleAt> answer = scheduleAnswer;  // co_return would move the member away
            co_return answer;
        };
        q.pickForward = [this]() -> QCoro::Task<std::optional<ForwardChoice>> {
            ++forwardAsked;
            std::optional<ForwardChoice> answer = forwardAnswer;  // co_return would move the member away
            co_return answer;
        };
        q.mutePeriod = [this]() -> QCoro::Task<std::optional<MuteChoice>> {
            ++muteAsked;
            std::optional<MuteChoice> answer = muteAnswer;  // co_return would move the member away
            co_return answer;
        };
        q.contactNumber = [this](QString number) -> QCoro::Task<std::optional<bool>> {
            numberAsked << number;
            std::optional<bool> answer = numberAnswer;  // co_return would move the member away
            co_return answer;
        };
        screen->setQuestions(q);
        // Kept so a test can take the current set, change one question and hand it back to the
        // screen without rebuilding the others.
        questions = q;
    }
    // Takes the actions by value, as a coroutine may outlive a reference to the caller's list.
    QCoro::Task<std::optional<MenuChoice>> answerMenu(std::vector<MessageAction> actions) {
        menus.push_back(actions);
        // Recorded together with the actions, so menus[i] and menuReactions[i] describe the same
        // menu.
        menuReactions.push_back(screen->menuReactions());
        std::optional<MenuChoice> answer = menuAnswer;  // co_return would move the member away
        co_return answer;
    }
    ConversationScreen::Questions questionsNow() const { return questions; }
    ConversationScreen::Questions questions;
    // Requests, feeds and layout follow each other through posted events, so one pass is not
    // enough. Call it after each action, before reading what was recorded.
    void settle() {
        for (int i = 0; i < 6; ++i) QApplication::processEvents();
    }
    // Looks up a widget below the screen by its object name and gives null when there is none of
    // that type, so a test should check the result where the widget may be missing.
    template <class T>
    T* find(const char* key) {
        return screen->findChild<T*>(QLatin1String(key));
    }
    QTextEdit* field() { return find<QTextEdit>("message-field"); }
    // Fills the composer in one step and then presses Return in the field as a real key event, so
    // the composer's own key handling decides what happens with the text.
    void type(const QString& text) {
        screen->input()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
        settle();
    }
};

} // namespace
} // namespace tolm::conversation_screen_cases

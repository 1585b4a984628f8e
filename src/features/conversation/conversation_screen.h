#pragma once
// One open chat: its header, the pinned bar, the message list, the reply or
// edit strip, the selection header and the bottom bar. The screen reads the
// chat service and providers; every operation it starts runs through one
// error wrapper (a gone chat closes the screen once, any other failure shows
// its snack). It turns what the list reports into read markers, takes jump
// requests for its chat, and runs the message menu (its reactions and its
// file and copy actions), selection, pins, replying, editing, deleting and
// forwarding (the forward box, then at once or waiting in the target's
// composer until its next send), the quick reaction; the chat's own
// commands (mute, delete or leave, info), files dropped, pasted or picked,
// scheduling and translating the typed text, tapped usernames, the room at
// the bottom (a soft keyboard, a bot's reply keyboard) and the banner of a
// network login that ended.
// Element keys: "conversation-screen", "chat-header", "chat-title",
// "chat-status", "pinned-bar", "pinned-text",
// "compose-strip", "compose-strip-title", "compose-strip-text",
// "compose-strip-cancel", "selection-header", "selection-count",
// "selection-close", "selection-edit", "selection-copy", "selection-forward",
// "selection-delete", "selection-bar", "selection-reply",
// "selection-forward-bar", "message-list", "message-input" (the composer bar),
// "chat-more" (search, info, mute, clear, delete or leave), "chat-banner" (a network login
// that ended), "read-only-bar", "bot-keyboard", "bot-keyboard-button",
// "chat-top-veil" and "chat-bottom-veil" (the phone look), "chat-mentions"
// (the people offered while "@" and a name are typed), "chat-commands" (a
// bot's commands while "/" is typed), "bot-start-bar" / "bot-restart-bar".

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "content/mentions.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/forwarding.h"
#include "data/group_ref.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/telegram_story_ops.h"
#include "data/passcode/passcode_controller.h"
#include "data/places/map_tiles.h"
#include "data/rates.h"
#include "data/scheduled.h"
#include "data/settings.h"
#include "data/telegram/bot_chat_store.h"
#include "data/telegram/telegram_contacts.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/telegram/telegram_poll.h"
#include "data/telegram_bots.h"
#include "features/chat/message_list_index.h"
#include "features/chat/row_target.h"
#include "features/conversation/bot_keyboard_view.h"
#include "features/conversation/conversation_call_button.h"
#include "features/conversation/conversation_chrome.h"
#include "features/conversation/conversation_dialogs.h"
#include "features/conversation/conversation_panels.h"
#include "features/conversation/conversation_rates.h"
#include "features/conversation/keyboard_room.h"
#include "features/conversation/message_actions.h"
#include "features/conversation/message_menu.h"
#include "features/conversation/reply_edit_strip.h"
#include "features/input/forward_picking.h"
#include "features/input/record_controller.h"
#include "features/input/send_files_box.h"
#include "features/input/send_menu.h"
#include "features/media/media_policy.h"
#include "features/media/voice_playback.h"
#include "features/player/player_bar.h"
#include "features/stories/story_viewer_entry.h"
#include "features/media/voice_transcriptions.h"
#include "features/panels/emoji_suggestions_layer.h"
#include "features/panels/suggest_emoji_view.h"
#include "features/stickers/panel_sending.h"
#include "features/stories/story_avatar_ring.h"
#include "platform/voice_recorder.h"
#include "widgets/chat_pane.h"
#include "widgets/link_opener.h"
#include "widgets/mute_sheet.h"

#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace tolm {

class AnimatedEmojiSource;
class AnimationBudget;
class AvatarCache;
class HiddenPins;
class MediaProbe;
class SettingsController;
class UpdateRowCards;
class ChatVisibility;
class AttachmentDownloads;
class ConversationMedia;
class LottieLibrary;
class ChatHeader;
class ChatSearchBar;
class StickerMessageFavorites;
class GifPage;
class ChatSearchController;
class ChatSearchHeader;
class ChatSearchList;
class ReadOnlyBar;
class SearchArrows;
class ChatJumps;
class ChatService;
class ConversationVoice;
class ConversationPlayer;
class ConversationReactions;
class MessageMenuFlow;
class ComposeHandOff;
class ChatStories;
class ConversationBots;
class ConversationInlineBots;
class InlineBotSession;
class TelegramBotsOff;
class ConversationCommands;
class BotStartBar;
class BotChatCommands;
class ConversationPolls;
class ConversationComments;
class ChatLanguages;
class TranslationController;
class ConversationPlaces;
class ConversationCallButton;
class ConversationTranslation;
class ConversationPosts;
class ForwardPictures;
class Clock;
class TimerHandle;
class ReplyEditStrip;
class ComposerBar;
class ComposerController;
class ComposerPanel;
class ComposerMemoryController;
class DesktopFileActions;
class FileOpener;
class DesktopColumnScope;
class MessageFlight;
class DraftsController;
class ByteCache;
class MediaSaver;
class VideoPlayback;
class ViewerOpener;
class MessageListView;
class ImageViewerScreen;
class MentionPanel;
class MessagePictures;
class PinnedBar;
class ConversationPins;
struct PinnedListResult;
class ReadAdvance;
class HistorySelection;
class HistorySelectionArea;
class SelectionBars;
class SponsoredFooter;
class WallpaperVeil;
namespace panels {
class CornerReactionArea;
class EmojiSuggestionsController;
}

// Where a conversation leads: chats and sections through the pane, and the
// flows other features own. The chat page factory binds them to the app's
// providers; none: the chat leads nowhere there.
struct ConversationOpeners {
    std::function<void(QWidget* from, const QString& chatId, const std::optional<QString>& title)> chat;
    std::function<void(QWidget* from, const Section& section)> section;
    // The chat's own sound and vibration page, over the chat.
    std::function<void(QWidget* from, const QString& chatId, const QString& title)> notifications;
    std::function<QCoro::Task<std::optional<ForwardChoice>>(QWidget* parent)> forwardBox;
    // The same box choosing one chat (an inline query typed for another chat).
    std::function<QCoro::Task<std::optional<ForwardChoice>>(QWidget* parent)> pickOneChat;
    std::function<QCoro::Task<void>(QPointer<QWidget> from, QString chatId, QString name, QString senderId,
                                    std::optional<QString> avatar)>
        senderProfile;
    std::function<QCoro::Task<void>(QPointer<QWidget> from, QString chatId, QString name, QString userId)>
        forwardedProfile;
    // A file message: downloaded with progress, then opened on the computer.
    std::function<QCoro::Task<void>(QPointer<QWidget> view, QString chatId, ChatMessagePtr message,
                                    std::function<void(double)> onProgress, bool desktopLayout)>
        file;
    std::function<QCoro::Task<bool>(QWidget* context, QUrl url)> groupLink;
    // True when the app took the link; else it goes outside.
    std::function<QCoro::Task<bool>(QWidget* context, QUrl url, std::optional<QString> account)> telegramLink;
    // The contact picker over from's page: the card to share (people:
    // own-network people are offered); none: nothing is shared.
    std::function<QCoro::Task<std::optional<SharedContact>>(QWidget* from, bool people)> pickContact;
    // The location picker over from's page: the point to send; none: nothing is sent.
    std::function<QCoro::Task<std::optional<GeoPoint>>(QWidget* from)> pickPlace;
    // The full view of a place over from's page.
    std::function<void(QWidget* from, GeoPoint point, std::optional<Venue> venue)> viewPlace;
};

// The desktop's emoji, sticker and GIF tabs of the composer, made from the
// app's panel providers; none: the desktop composer has no tabs.
using ConversationPanelsMaker = std::function<panels::ConversationPanels*(
    QWidget* screen, QWidget* composer, QString roomId, panels::ConversationPanels::Ops ops)>;

// What a conversation screen is given by whoever opens it (the chat page
// factory, conversation_page.h; a test's fakes).
struct ConversationUses {
    // The photo editor the send-files box's Edit opens; empty: no Edit.
    PhotoEditorOpener editPhoto;
    // Calls from the header; without a call service the call button stays hidden.
    ConversationCallButton::Uses call;
    // The groups of the chat service the chat reads and changes.
    GroupRef<TimelineOps> timeline;
    GroupRef<LeavingOps> leaving;
    GroupRef<BlockingOps> blocking;
    GroupRef<MediaOps> media;
    GroupRef<HistoryMarkOps> historyMarks;
    GroupRef<ChatListOps> chatList;
    GroupRef<PinnedMessageOps> pinnedMessages;
    GroupRef<GroupOps> groups;
    GroupRef<SearchOps> search;
    GroupRef<ContactOps> contacts;
    GroupRef<TelegramGroupOps> telegramGroups;
    GroupRef<TelegramBotOps> telegramBots;
    // Stories the messages name: their stills and infos, and the viewer a
    // tap opens (none: taps on them do nothing).
    GroupRef<TelegramStoryOps> telegramStories;
    StoryViewerOpener openStory;
    GroupRef<ProfileOps> profile;
    GroupRef<MuteOps> mutes;
    GroupRef<ScheduledOps> scheduled;
    GroupRef<TranslationOps> translation;
    // The languages found per chat for translating drafts; none: the setting alone.
    std::shared_ptr<ChatLanguages> chatLanguages;
    GroupRef<DirectoryOps> directory;
    GroupRef<StickerOps> stickerOps;
    GroupRef<StickerCatalogOps> stickerCatalogs;
    GroupRef<TranscriptionOps> transcription;
    // The bots of Telegram chats: the bot-chat store, the waiting start
    // parameters and the commands of groups (none: no commands panel).
    BotChatsRef botChats;
    std::shared_ptr<BotChatCommands> botCommands;
    // What inline bot queries learned while signed in; none: no inline queries.
    std::shared_ptr<InlineBotSession> inlineBots;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ChatJumps> jumps;
    std::shared_ptr<LinkOpener> linkOpener;
    std::shared_ptr<DraftsController> drafts;  // none: drafts are not kept
    std::shared_ptr<ForwardDrafts> forwards;   // none: forwards go at once only
    std::shared_ptr<AttachmentDownloads> downloads;
    std::shared_ptr<ByteCache> thumbnails;
    std::shared_ptr<ComposerMemoryController> composerMemory;  // none: nothing is remembered
    // The composer's recording, and the switch that stops offering contacts
    // in Telegram chats (none: never stopped).
    RecordUses record;
    std::shared_ptr<TelegramContactsOff> contactsOff;
    // The Telegram chats whose bridge refused polls (none: none refused).
    std::shared_ptr<TelegramPollsOff> pollsOff;
    // Whether management, and with it the voters of polls, is off for a chat.
    std::function<bool(const QString& chatId)> manageOff;
    // The chats whose bridge lacks the bot routes (none: this screen's own).
    std::shared_ptr<TelegramBotsOff> botsOff;
    std::shared_ptr<DesktopFileActions> fileActions;
    std::shared_ptr<FileOpener> fileOpener;
    std::shared_ptr<MediaSaver> mediaSaver;
    std::shared_ptr<VideoPlayback> videoPlayback;  // none: videos in the chat show their still
    std::shared_ptr<ViewerOpener> viewers;  // none: pictures do not open the viewer
    GifService gifs;  // none: no inline "@gif" results
    // Animated stickers: their bytes and the shared library they play in.
    std::shared_ptr<ByteCache> stickers;
    std::shared_ptr<LottieLibrary> lottie;
    std::shared_ptr<AnimationBudget> animations;
    std::shared_ptr<AnimatedEmojiSource> animatedEmoji;  // none: single emoji stay text
    // The settings it follows, and where it changes a few of them.
    Watched<AppSettings> settings;
    Watched<double> voiceSpeed;
    std::shared_ptr<SettingsController> settingsControl;
    Watched<MediaPolicy> mediaPolicy;
    Watched<PasscodeState> passcode;  // locked: nothing plays on
    // The header's status.
    Watched<AsyncValue<ConnectionStatus>> connection;
    Watched<AsyncValue<std::set<QString>>> verifiedPeople;
    Watched<ServiceAccountIds> serviceAccounts;
    // The app's one sound and voice playback, and the transcripts.
    std::shared_ptr<SoundOwner> sound;
    Watched<std::optional<QString>> soundOwner;
    std::shared_ptr<VoicePlaybackController> voice;
    Watched<std::optional<VoicePlayback>> voicePlaying;
    std::shared_ptr<Transcriptions> transcriptions;
    Watched<std::map<QString, TranscriptState>> transcripts;
    // The player bar over the messages, while a playback exists; without a
    // playback controller there is no bar.
    PlayerUses player;
    Watched<bool> playerShown;
    std::shared_ptr<HiddenPins> hiddenPins;
    // The pane the chat may lie in: Escape and back close it.
    std::shared_ptr<ChatPaneController> pane;
    Watched<bool> paneActive;
    // The custom emoji offered while an emoji is typed.
    std::shared_ptr<panels::EmojiPacksNotifier> emojiPacks;
    Watched<panels::EmojiPacks> customEmoji;
    Watched<AsyncValue<EmojiCatalog>> emojiCatalog;         // the phone's
    Watched<AsyncValue<EmojiCatalog>> desktopEmojiCatalog;  // the desktop's
    std::shared_ptr<AvatarCache> avatars;
    // The map tiles of the location messages' stills, read anew for each tile.
    std::function<std::shared_ptr<MapTiles>()> mapTiles;
    std::shared_ptr<MediaProbe> mediaProbe;  // none: videos go without their still and size
    std::shared_ptr<ChatVisibility> visibility;  // none: nothing is told the chat is on screen
    std::shared_ptr<UpdateRowCards> updateCards;
    ConversationOpeners open;
    // The story ring of the header's avatar; without a container none.
    ChatStoryRings::Uses storyRings;
    ConversationPanelsMaker panels;
    // The rates bot's panel over its chat, its coin sheet and its links.
    ConversationRates::Uses rates;
    // The rates bot's coin and link buttons under its messages: none, the
    // panel's controller answers them.
    std::function<void(const OpenCoin& coin)> openRatesCoin;
    std::function<void(const QString& url)> openRatesLink;
};

class ConversationScreen : public QWidget {
    Q_OBJECT
public:
    // What the screen asks the user; tests answer instead of the dialogs.
    struct Questions {
        std::function<QCoro::Task<std::optional<DeleteChoice>>(int count, bool offer, std::optional<QString> peer)>
            deleteMessages;
        // The actions offered for a message (or the chosen ones) and, where
        // reactions are offered, the strip's reactions (menuReactions());
        // none: dismissed.
        std::function<QCoro::Task<std::optional<MenuChoice>>(const std::vector<MessageAction>& actions, QPoint at)>
            menu;
        // The forward box: the chosen chats, or none when cancelled.
        std::function<QCoro::Task<std::optional<ForwardChoice>>()> pickForward;
        ConfirmLink link;
        std::function<QCoro::Task<std::optional<QDate>>(QDate today)> jumpDate;
        std::function<QCoro::Task<bool>(QString question)> pin;
        // Unpinning the pin the bar shows, for everyone.
        std::function<QCoro::Task<bool>()> unpin;
        // The pinned list over the chat; answer gets what it chose (none: back).
        std::function<void(PinnedMessages pinned, bool group,
                           std::function<void(std::optional<PinnedListResult>)> answer)>
            pinnedList;
        // Deleting or leaving the chat: none when cancelled, else for both sides.
        std::function<QCoro::Task<std::optional<bool>>(ChatSummaryPtr chat)> deleteChat;
        // Clearing the chat's history: none when cancelled.
        std::function<QCoro::Task<std::optional<HistoryClearing>>(ChatSummaryPtr chat)> clearHistory;
        // A message the bridge did not deliver, titled with where: true to
        // retry, false to delete, none when dismissed.
        std::function<QCoro::Task<std::optional<bool>>(QString title)> notSent;
        // The header's chat menu: the chosen item's key, none when dismissed.
        std::function<std::optional<QString>(const QStringList& keys, QPoint at)> chatMenu;
        std::function<QCoro::Task<std::optional<SendFilesChoice>>(std::vector<DesktopFile> files, bool asDocuments,
                                                                  QString caption)>
            sendFiles;
        // The platform file picker: the chosen paths.
        std::function<QCoro::Task<QStringList>()> pickFiles;
        // When a scheduled text goes (a reminder in saved messages); none when dismissed.
        std::function<QCoro::Task<std::optional<ScheduleAt>>(bool reminder, bool whenOnline)> scheduleAt;
        // How long to mute the chat; none when dismissed.
        std::function<QCoro::Task<std::optional<MuteChoice>>()> mutePeriod;
        // Whether to start an export of a Telegram chat to the server.
        std::function<QCoro::Task<bool>()> confirmExport;
        // The export sheet for the account; start: it starts one.
        std::function<QCoro::Task<void>(QString accountId, bool start)> exportSheet;
        // The part of a message's text to quote in a reply; none when dismissed.
        std::function<QCoro::Task<std::optional<TelegramQuote>>(ChatMessagePtr message)> pickQuote;
        // Whether to drop an edit whose text changed.
        std::function<QCoro::Task<bool>()> cancelEdit;
        // A shared contact's number: true to call it, false to copy it, none when dismissed.
        std::function<QCoro::Task<std::optional<bool>>(QString number)> contactNumber;
    };

    explicit ConversationScreen(ConversationUses uses, QString chatId, QWidget* parent = nullptr,
                                std::optional<QString> title = std::nullopt);
    ~ConversationScreen() override;

    const QString& chatId() const { return chatId_; }
    MessageListView* list() const { return list_; }
    ConversationMedia* media() const { return media_; }
    // The chat's bots: what the list's bot keys press.
    ConversationBots* bots() const { return bots_.get(); }
    // The rates bot's panel and coin sheet.
    ConversationRates* ratesSide() const { return rates_.get(); }
    ComposerBar* input() const { return input_; }
    MessageFlight& flight() const { return *flight_; }
    void setQuestions(Questions questions);

    // The state, for the owner and for tests.
    const ChatMessagePtr& replyTo() const;
    const ChatMessagePtr& editing() const;
    // The quote picked for the reply target; none without one, or when the
    // picked quote belongs to another message.
    std::optional<TelegramQuote> replyQuote() const;
    const std::set<QString>& chosen() const;
    // The forward that waits in this chat's composer, if any.
    const std::optional<ForwardDraft>& pendingForward() const;
    // The quick reactions the open menu shows; empty: no strip.
    const std::vector<QString>& menuReactions() const;
    // The link under the pointer when the menu opened.
    const std::optional<LinkUnder>& menuLink() const;
    // Who has seen the message of the open menu, once the service told.
    const std::vector<Person>& menuReaders() const;
    // The menu offers who reacted (a group).
    bool menuIsGroup() const;
    // The message menu while it is open.
    MessageMenu* openedMenu() const;
    // The screen's own message menu over its window, with the strip and the
    // rows of the message openMenu() prepared; what the menu question asks by
    // default.
    QCoro::Task<std::optional<MenuChoice>> askMenu(std::vector<MessageAction> actions);
    bool selecting() const;
    bool closing() const { return closing_; }
    std::optional<QString> shownPin() const;
    ConversationPins* pins() const { return pins_; }
    // Go-to loads of the day picker and the search still running.
    int dateJumps() const { return dateJumps_; }
    const std::optional<ReplyKeyboard>& replyKeyboard() const { return replyKeyboard_; }
    bool botKeyboardShown() const;
    double botKeyboardHeightNow() const;
    // The padding under the screen for the keyboard, the panel and a bot keyboard.
    double bottomRoom() const { return bottomRoom_; }
    // The people offered for the "@" query before the caret; the panel shows
    // them unless Escape dismissed this query.
    const std::vector<MentionCandidate>& mentionRows() const { return mentionRows_; }
    int mentionIndex() const { return mentionIndex_; }
    MentionPanel* mentionPanel() const { return mentionPanel_; }

    // Entry points of the menu, the gestures, the keys and the bars.
    void act(const ChatMessagePtr& message, MenuChoice choice);
    // Opens the message menu of a message; at is where the pointer was in the
    // list's viewport (none: a tap), for the link under it.
    // outline: the bubble's outline in the list's viewport, which the menu
    // leaves unveiled.
    void openMenu(const ChatMessagePtr& message, QPoint at, std::optional<QPointF> pointer = std::nullopt,
                  QPainterPath outline = {});
    // The forward box for these messages, then the forward it chose.
    QCoro::Task<void> forwardMessages(std::vector<ChatMessagePtr> messages);
    // A double tap (phone) sends the quick reaction; a double click (desktop)
    // sends it or replies, as the settings say.
    void doubleTap(const ChatMessagePtr& message);
    void doubleClick(const ChatMessagePtr& message);
    void startReply(const ChatMessagePtr& message);
    void startEdit(const ChatMessagePtr& message);
    void cancelCompose();
    // Escape: leaves one thing per press (conversation_keys.h).
    void escape();
    // The back button: closes this page (in the pane, the chat).
    void goBack();
    // Escape's last step: the pane closes, or a topic's forum shows again.
    void leavePane();
    // The back button shows while the chat column stands alone.
    void followColumns();
    void toggleChosen(const QString& eventId);
    void clearChosen();
    // A drag across messages: the messages it covers now and whether it
    // chooses them, counted from the set chosen when the drag began; none
    // when the drag ended.
    void dragSelect(std::optional<std::vector<ChatMessagePtr>> messages, bool select);
    // The desktop look's text selection and its pointer (null on the phone).
    HistorySelection* historySelection() const { return historySelection_.get(); }
    HistorySelectionArea* selectionArea() const { return selectionArea_.get(); }
    // The Telegram channel's sponsored message under the timeline.
    SponsoredFooter* sponsoredFooter() const { return sponsored_; }
    // Up in an empty field: edits the newest own delivered text.
    void editLast();
    // The composer hands over what to send; styles are those of the text.
    // Mentions are those the composer remembered; @usernames typed by hand join them.
    QCoro::Task<void> send(QString text, StyleRanges styles = {}, SendOptions how = {},
                           std::vector<Mention> mentions = {}, CustomEmojiMap emoji = {});
    QCoro::Task<void> deleteMessages(std::vector<ChatMessagePtr> messages);
    QCoro::Task<void> jumpToDate();
    QCoro::Task<bool> showMessage(QString eventId);
    void openLink(const QUrl& link, bool askAnyway = false);
    // Hands link to the system (after the question where one is due).
    void openLinkOutside(const QUrl& link, bool askAnyway);
    // The picture viewer over the window, at this photo; what it hands back
    // (show in chat, reply, forward, delete) is done here.
    void openViewer(const ChatMessagePtr& message);
    ImageViewerScreen* viewer() const;
    // The error wrapper: true when the action succeeded.
    QCoro::Task<bool> run(QCoro::Task<void> action);

    // The soft keyboard's inset, where a platform has one (a desktop has not).
    void setKeyboardInset(double inset);
    // The login of the chat's bridge account as its bridge reports it.
    void setLoginState(std::optional<BridgeLoginState> state);
    // The bot keyboard's button: hides a shown keyboard, shows a hidden one.
    void toggleBotKeyboard();
    void pressKey(const ReplyKeyboard& keyboard, const TelegramButton& button);

    // Chat-level commands of the header, the read-only bar and the search.
    QCoro::Task<void> deleteChat();
    // Asks, clears the chat's history and says so.
    QCoro::Task<void> clearHistory();
    // Replies to the message quoting the words selected in it, else the part
    // the user marks in the picker.
    QCoro::Task<void> quoteReply(ChatMessagePtr message, QString words);
    QCoro::Task<void> mute(MuteChoice choice);
    // The mute sheet, then the mute it chose.
    QCoro::Task<void> askMute();
    void openInfo();
    // The chat's own notification sound and vibration (the mute menu's Customize, phone look).
    void openNotifyScreen();
    void openChatNamed(const QString& chatId, const std::optional<QString>& title);
    QCoro::Task<void> jumpToFound(QString eventId);
    void searchFailed(const ChatException& error);
    void openChatMenu(QPoint at);
    // The search in this chat: Ctrl+F, the header's search, the More menu.
    // Opening it again focuses its field; closing forgets what it found.
    void openSearch();
    void closeSearch();
    // A tapped hashtag of a message: the search opens with it in the field.
    void searchHashtag(const QString& tag);
    // Closes the search and leaves the focus where it is (a reply or an edit starts).
    void leaveSearch();
    ChatSearchController& searchController() const { return *search_; }
    ChatSearchHeader* searchHeader() const { return searchHeader_; }
    ChatSearchBar* searchBar() const { return searchBar_; }
    ChatSearchList* searchList() const { return searchList_; }
    SearchArrows* searchArrows() const { return searchArrows_; }
    // The partner of this direct chat is blocked: the unblock bar stands in for the input.
    bool partnerBlocked() const;
    // The export of a Telegram chat to the server: the running one's sheet,
    // or the question and then a new one. Offered once the bridge says it exports.
    QCoro::Task<void> exportToServer();
    bool exportOffered() const { return exportOffered_; }

    // Files dropped on the chat, pasted into the field or picked: the
    // send-files box first, then one file after the other.
    QCoro::Task<void> sendDesktopFiles(std::vector<DesktopFile> files, bool asDocuments = false,
                                       bool takeCaption = false);
    // The send menu's schedule: true once the text was scheduled (the field
    // and the reply target are then emptied).
    QCoro::Task<bool> schedule(QString text);
    // The typed text in the user's translation language; none on failure.
    QCoro::Task<std::optional<QString>> translateDraft(QString text);
    // A tapped @username of a message, by the chat's network.
    QCoro::Task<void> openUsername(QString name);
    // A tapped forward header: the chat it came from, when the user is in it.
    void openForwarded(const ForwardedFrom& origin);
    // A Matrix permalink opens what it names here: a person's profile (the
    // desktop look; words: the link's text), a listed chat, or a message of
    // one. False when it names nothing the app can open, so it goes outside.
    bool openPermalink(const QUrl& link);
    // The row of a chat in the user's list, none when it is not there.
    ChatSummaryPtr listedChat(const QString& id) const;
    void openChatSoon(QString id, QString title);
    // The name this chat's messages show for a person, else their id.
    QString knownNameOf(const QString& userId) const;
    // "ADD CONTACT" of a shared contact with an account here: the contact editor.
    void addContact(const QString& userId, const SharedContact& contact);
    // A finished voice recording from the input, with the reply target.
    QCoro::Task<void> sendVoice(QString path, std::chrono::milliseconds duration, std::vector<int> waveform);
    // A finished round video from the input (phone look), with the reply target.
    QCoro::Task<void> sendRound(RoundRecording recording);
    // The attach button: the file picker, then the files.
    QCoro::Task<void> attach();

    // The chat's info screen and the network's account screen are the
    // owner's: the header's info item and the ended-login banner show only
    // once the owner gives where they lead.
    std::function<void(const QString& chatId)> onInfo;
    // An own group's permissions and members; without it the menu offers none.
    std::function<void(const QString& chatId)> onRights;
    std::function<void(ChatNetwork network)> onAccount;

    // The chat's row as the chat list last gave it; none until it came.
    const ChatSummaryPtr& summary() const { return summary_; }

    // The composer state the emoji panel shares, and the panel itself (made
    // when it first opens; null before).
    ComposerController* composer() const { return composer_.get(); }
    ComposerPanel* composerPanel();

Q_SIGNALS:
    // The chat is gone; the owner closes the screen.
    void closed();
    // The chat's row changed (its network and bridge account among others).
    void summaryChanged();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Showing, hiding and the window's activation start and stop reading.
    bool event(QEvent* event) override;

private:
    void askWithDialogs();
    void buildMenu();
    void buildHandOff();
    void buildBots();
    void build();
    void buildTop(QVBoxLayout* column);
    void buildList(QVBoxLayout* column);
    // Fetches an avatar into the shared cache; done follows a fetch that worked.
    void loadAvatar(const QString& address, std::function<void()> done);
    void buildBottom(QVBoxLayout* column);
    void wireComposer();
    void buildVeils();
    void wireList();
    void restyle();
    void setMessages(const MessageList& messages, const RowChanges& changes);
    // The chat's messages as the feed holds them (none before the first
    // list): not copied, as a long chat's list would be on every message.
    const MessageList& shownMessages() const;
    void messagesFailed(std::exception_ptr error);
    void refreshHeader();
    void refreshPins();
    void refreshCompose();
    void refreshSelection();
    void showCompose();
    ComposeTarget composeTarget() const;
    void onTap(int row, const bubble::RowTarget& target);
    void closeGone();
    void openFile(const ChatMessagePtr& message);
    void copyMessage(const ChatMessagePtr& message);
    // The message's file on this computer; none when its download was cancelled.
    QCoro::Task<std::optional<QString>> fetchFile(ChatMessagePtr message);
    QCoro::Task<void> saveAs(ChatMessagePtr message);
    QCoro::Task<void> copyImage(ChatMessagePtr message);
    QCoro::Task<void> showInFolder(ChatMessagePtr message);
    QCoro::Task<void> saveToDevice(ChatMessagePtr message);
    QCoro::Task<void> translate(ChatMessagePtr message);
    void takeJump();
    void reading(const ChatMessagePtr& message, bool atEnd);
    // The newest message read when the list sits at its newest end.
    void readEnd();
    ChatMessagePtr find(const QString& eventId) const;
    std::vector<ChatMessagePtr> albumOf(const ChatMessagePtr& message) const;
    std::vector<ChatMessagePtr> chosenMessages() const;
    QCoro::Task<void> startUp();
    QCoro::Task<void> togglePin(ChatMessagePtr message, bool pin);
    QCoro::Task<void> goTo(QString eventId, bool light);
    void refreshBottom();
    void refreshKeyboard();
    void refreshBanner();
    void placeVeils();
    void watchKeyboard(double inset);
    // The reply target for something sent besides text; it goes with it.
    std::optional<QString> takeReply();
    void rememberKeyboard();
    BottomState bottomState() const;
    double kbHeight() const;
    // Mentions: the query follows the field, the rows follow the query, the
    // chat's members and the recent senders.
    void onComposerText();
    void refreshMentions();
    void placeMentionPanel();
    // The inline GIF panel of an "@gif" text, above the composer.
    void showInlineGifs(const std::optional<QString>& query);
    GifPage* inlineGifs_ = nullptr;
    bool mentionKeys(QKeyEvent* key);
    // Ctrl+Up/Down and Ctrl+O in the field; replyStep moves the reply
    // target one message older (up) or newer, false when it did not take the key.
    bool fieldKeys(QKeyEvent* key);
    bool replyStep(bool up);
    // Escape's question before a changed edit is dropped.
    QCoro::Task<void> cancelEditAsked(ChatMessagePtr message);
    void setUpEmojiSuggestions();
    void noteCustomEmojiUse();
    void pickMention(const MentionCandidate& candidate);
    bool mentionsShown() const;
    std::vector<MentionCandidate> memberCandidates() const;
    std::vector<Mention> typedMentionsOf(const QString& text) const;

    ConversationUses uses_;
    QString chatId_;
    std::optional<QString> title_;
    std::shared_ptr<Clock> clock_;
    // The day rows read "Today" and "Yesterday": named again as the day turns.
    std::unique_ptr<TimerHandle> nextDay_;
    void armNextDay();
    std::shared_ptr<ChatJumps> jumps_;
    std::shared_ptr<LinkOpener> linkOpener_;
    std::shared_ptr<DraftsController> drafts_;
    std::shared_ptr<ByteCache> thumbnails_;
    std::shared_ptr<ForwardDrafts> forwards_;
    std::shared_ptr<AttachmentDownloads> downloads_;
    std::shared_ptr<ComposerMemoryController> composerMemory_;
    std::shared_ptr<DesktopFileActions> fileActions_;
    std::shared_ptr<FileOpener> fileOpener_;
    std::shared_ptr<MediaSaver> mediaSaver_;
    std::shared_ptr<VideoPlayback> videoPlayback_;
    std::shared_ptr<ViewerOpener> viewers_;
    GifService gifs_;
    MessagePictures* pictures_ = nullptr;
    QPointer<ImageViewerScreen> viewer_;
    ConversationVoice* voice_ = nullptr;  // the voice and music taps, a child
    ConversationPosts* posts_ = nullptr;  // a channel's view counts, a child
    std::unique_ptr<ForwardPictures> forwardPictures_;  // the avatars of forwards' origins
    std::shared_ptr<ByteCache> stickers_;
    StickerMessageFavorites* stickerFavorites_ = nullptr;  // a child; none without the sticker groups
    std::shared_ptr<LottieLibrary> lottie_;
    std::shared_ptr<AnimationBudget> animations_;
    // GIFs, animated stickers and progress rings of the rows.
    ConversationMedia* media_ = nullptr;
    Subscription policySub_;
    Subscription soundSub_;  // a round video with sound falls silent when another sound starts
    Subscription lockSub_;   // the passcode lock stops what plays
    Subscription voiceSub_;  // a voice note that ends hands over to a round video
    Questions questions_;

    ChatHeader* header_ = nullptr;
    QPointer<DesktopColumnScope> columns_;
    QMetaObject::Connection columnsWatch_;
    PinnedBar* pinsBar_ = nullptr;
    ConversationPins* pins_ = nullptr;  // a child
    QPoint chatMenuAt_;  // where the chat menu last opened: the mute menu opens there
    QRect chatMenuAnchor_;  // the control the chat menu last opened at (global)
    ReplyEditStrip* composeStrip_ = nullptr;
    SelectionBars* selection_ = nullptr;
    ReadOnlyBar* readOnlyBar_ = nullptr;
    EndedBanner* banner_ = nullptr;
    BotKeyboardView* botKeyboard_ = nullptr;
    QPushButton* botKeyboardButton_ = nullptr;
    WallpaperVeil* topVeil_ = nullptr;
    WallpaperVeil* bottomVeil_ = nullptr;
    MessageListView* list_ = nullptr;
    std::shared_ptr<class UpdateRowCards> updateCards_;
    ComposerBar* input_ = nullptr;
    // Members, so they go while the list still stands (the area first).
    std::unique_ptr<HistorySelection> historySelection_;
    std::unique_ptr<HistorySelectionArea> selectionArea_;
    std::optional<std::set<QString>> dragBase_;
    SponsoredFooter* sponsored_ = nullptr;
    bool exportOffered_ = false;
    bool exportAsked_ = false;
    void askExportOffered();

    std::shared_ptr<MessageListFeed> messagesFeed_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    FeedPtr<PinnedMessages> pinsFeed_;
    Subscription messagesSub_;
    // Messages whose failed send went into the error log.
    std::set<QString> notedFailures_;
    Subscription chatsSub_;
    Subscription pinsSub_;
    Subscription goneSub_;
    Subscription jumpsSub_;
    Subscription settingsSub_;
    Subscription draftsSub_;
    Subscription forwardSub_;
    FeedPtr<std::optional<ChatDetails>> detailsFeed_;
    Subscription detailsSub_;
    std::optional<ChatDetails> details_;
    std::optional<MentionQuery> mentionQuery_;
    // The start of the query whose suggestions Escape closed.
    std::optional<int> mentionsDismissedAt_;
    int mentionIndex_ = 0;
    std::vector<MentionCandidate> mentionRows_;
    MentionPanel* mentionPanel_ = nullptr;
    // The chat's kept draft as the drafts state last published it.
    std::optional<ChatDraft> keptDraft_;

    ChatSummaryPtr summary_;
    // The reply, the edit, the kept draft's reply target and the waiting forward.
    std::unique_ptr<ComposeHandOff> handOff_;
    bool sendByCtrlEnter_ = false;
    bool closing_ = false;
    bool started_ = false;
    std::unique_ptr<ReadAdvance> reading_;
    // The list sits at its newest end; the newest message reported read there.
    bool atEnd_ = false;
    QString readEndId_;
    std::unique_ptr<KeyboardRoom> room_;
    KeyboardPeak peak_;
    double restInset_ = 0;
    double inset_ = 0;
    double bottomRoom_ = 0;
    std::optional<BridgeLoginState> login_;
    BotKeyboardShow botShow_;
    std::optional<ReplyKeyboard> replyKeyboard_;
    // The shown messages by id, and their reply keyboard, kept from each change.
    MessageListIndex index_;
    ReplyKeyboardWatch keyboardWatch_;
    std::optional<QString> usedKeyboard_;
    // What the bot keyboard and its button last showed, and where the veils
    // were last placed: a sync that changes neither leaves the widgets be.
    struct KeyboardShown {
        std::optional<ReplyKeyboard> keyboard;
        int height = 0;
        bool button = false;
        QString buttonText;
        double room = 0;
        bool operator==(const KeyboardShown&) const = default;
    };
    struct VeilsPlaced {
        QRect list;
        QSize screen;
        qreal dpr = 0;
        bool operator==(const VeilsPlaced&) const = default;
    };
    std::optional<KeyboardShown> keyboardShown_;
    std::optional<VeilsPlaced> veilsPlaced_;
    int dateJumps_ = 0;
    // The search in the chat and what draws it.
    void buildSearch(QVBoxLayout* column);
    void refreshSearch();
    void placeSearchLayers();
    void refreshSearchMembers();
    void watchPartner();
    std::unique_ptr<ChatSearchController> search_;
    ChatSearchHeader* searchHeader_ = nullptr;
    ChatSearchBar* searchBar_ = nullptr;
    ChatSearchList* searchList_ = nullptr;
    SearchArrows* searchArrows_ = nullptr;
    MentionPanel* searchMembers_ = nullptr;
    ReadOnlyBar* unblockBar_ = nullptr;
    // An encrypted chat: the refusal in place of the input.
    ReadOnlyBar* encryptedBar_ = nullptr;
    std::optional<ConnectionStatus> connection_;
    std::set<QString> verifiedPeople_;
    std::set<QString> blocked_;
    std::optional<UserPresence> partnerPresence_;
    std::optional<QString> telegramSubtitle_;
    bool telegramInfoAsked_ = false;
    std::optional<TelegramChatInfo> telegramInfo_;  // a Telegram group's, once answered
    // A poll may be made here (the menu's entry).
    bool offersPoll() const;
    void newPoll();
    void buildPolls();
    QString presenceOf_;
    Subscription connectionSub_;
    Subscription verifiedSub_;
    Subscription blockedSub_;
    Subscription presenceSub_;
    FeedPtr<std::set<QString>> blockedFeed_;
    FeedPtr<std::optional<UserPresence>> presenceFeed_;
    // The send flight: the bar launches it, the list lands it.
    std::unique_ptr<MessageFlight> flight_;
    // The emoji panel under the composer.
    std::unique_ptr<ComposerController> composer_;
    ComposerPanel* composerPanel_ = nullptr;
    void refreshComposerPanel();

    std::shared_ptr<ChatVisibility> visibility_;
    // The desktop's emoji, sticker and GIF tabs (a child; null on the phone).
    panels::ConversationPanels* panels_ = nullptr;
    panels::EmojiSuggestionsController* suggestions_ = nullptr;  // desktop only
    panels::EmojiSuggestionsLayer* suggestionsLayer_ = nullptr;
    panels::SuggestEmojiView* suggestBubble_ = nullptr;  // phone only
    panels::CornerReactionArea* corner_ = nullptr;  // the desktop's, a child of the list
    TaskScope tasks_;
    // Controllers whose tasks run through the screen's error wrapper: they
    // go first.
    std::unique_ptr<ConversationReactions> reactions_;
    std::unique_ptr<MessageMenuFlow> menu_;
    std::unique_ptr<ConversationBots> bots_;
    std::unique_ptr<ChatStories> stories_;
    void buildStories();
    std::unique_ptr<ConversationCommands> commands_;
    std::unique_ptr<BotStartBar> startBar_;
    std::unique_ptr<class ConversationBotHelp> botHelp_;
    void buildBotBars();
    void buildBotHelp();
    // Any loaded message is the user's own: a bot chat keeps no START bar.
    bool ownMessagesShown() const;
    std::unique_ptr<ConversationInlineBots> inlineBots_;
    void buildInlineBots();
    std::unique_ptr<ConversationPolls> polls_;
    std::unique_ptr<ConversationComments> comments_;
    std::unique_ptr<ConversationPlaces> places_;
    std::unique_ptr<ConversationPlayer> player_;  // the floating player bar
    std::unique_ptr<ConversationCallButton> callButton_;
    std::unique_ptr<ConversationTranslation> translation_;
    std::unique_ptr<TranslationController> translator_;
    Subscription draftLanguageWatch_;
    std::unique_ptr<ConversationRates> rates_;
    // Sends a text as a plain message into the chat (the bot's commands).
    void sendCommand(const QString& text);
};

} // namespace tolm

/*
 * Runs one open chat: it owns the list, the composer, the bars around them and the helpers for
 * pins, polls, search and media, and joins them to the services in uses_ by callbacks. The
 * constructor makes the helpers, then the widgets, then spawns startUp(), which subscribes to the
 * feeds. Their listeners store what came in members such as summary_, details_ and blocked_ and
 * call the refresh functions, which derive what is visible from those members. User actions run as
 * coroutines in tasks_, mostly through run(), which shows a service error or closes a chat that is
 * gone.
 */
#include "features/conversation/conversation_screen.h"

#include "features/conversation/chat_stories.h"

#include <QTextCursor>
#include <QTextEdit>
#include "base/running_count.h"
#include "data/ops/blocking_ops.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/contact_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/draft_ops.h"
#include "data/ops/group_ops.h"
#include "data/ops/history_mark_ops.h"
#include "data/ops/leaving_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/mute_ops.h"
#include "data/ops/pinned_message_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/scheduled_ops.h"
#include "data/ops/search_ops.h"
#include "data/ops/session_ops.h"
#include "data/ops/sticker_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/ops/translation_ops.h"
#include "features/telegram_manage/group_links.h"
#include "features/telegram_manage/telegram_join.h"

#include "features/notifications/notification_records.h"

#include "features/chat/history_selection.h"
#include "features/conversation/chosen_copy.h"
#include "features/conversation/conversation_keys.h"
#include "features/conversation/history_selection_area.h"
#include "features/conversation/sponsored_card.h"
#include "features/conversation/telegram_export_sheet.h"

#include "base/async_errors.h"
#include "platform/error_log.h"
#include "features/conversation/conversation_media.h"
#include "features/media/media_providers.h"
#include "features/media/message_pictures.h"

#include "base/clock.h"
#include "base/pause.h"
#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/composer_memory_controller.h"
#include "data/media_still.h"
#include "content/link_words.h"
#include "content/message_content.h"
#include "content/message_copy.h"
#include "content/text_styles.h"
#include "data/draft_fields.h"
#include "data/drafts_controller.h"
#include "data/providers.h"
#include "data/chat_deletion.h"
#include "data/settings_controller.h"
#include "data/folder_rules.h"
#include "features/chat/chat_items.h"
#include "features/chat/message_flight.h"
#include "features/chat/message_list.h"
#include "features/conversation/chat_drop_area.h"
#include "features/updates/update_card.h"
#include "features/conversation/chat_header.h"
#include "features/conversation/chat_more_menu.h"
#include "features/conversation/quote_picker.h"
#include "features/conversation/pinned_bar.h"
#include "widgets/mute_menu.h"
#include "widgets/texts/mute_text.h"
#include "features/conversation/conversation_pins.h"
#include "features/conversation/pinned_list_screen.h"
#include "data/hidden_pins.h"
#include "features/conversation/chat_jumps.h"
#include "features/conversation/chat_search.h"
#include "features/conversation/chat_search_bars.h"
#include "features/conversation/read_only_bar.h"
#include "data/verified_people.h"
#include "widgets/badges.h"
#include "widgets/avatar_cache.h"
#include "widgets/texts/group_text.h"
#include "widgets/chat_avatar.h"
#include "features/conversation/reply_edit_strip.h"
#include "features/conversation/read_advance.h"
#include "features/conversation/selection_bars.h"
#include "widgets/chat_pane.h"
#include "widgets/desktop_column_scope.h"
#include "features/diagnostics/send_timings.h"
#include "features/input/composer_controller.h"
#include "features/input/composer_panel.h"
#include "features/input/emoji_page.h"
#include "features/input/composer_bar.h"
#include "features/input/record_panel.h"
#include "features/conversation/contact_number_sheet.h"
#include "features/input/mention_panel.h"
#include "widgets/glyphs.h"
#include "widgets/mute_sheet.h"
#include "features/input/schedule_picker.h"
#include "features/media/attachment_downloads.h"
#include "features/media/desktop_file_actions.h"
#include "features/conversation/conversation_panels.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/emoji_suggestions.h"
#include "features/panels/emoji_suggestions_layer.h"
#include "features/panels/suggest_emoji_view.h"
#include "features/panels/corner_reaction.h"
#include "features/media/file_opening.h"
#include "features/media/media_slots.h"
#include "features/media/viewer_opener.h"
#include "features/media/viewer_screen.h"
#include "data/passcode/passcode_controller.h"
#include "features/media/video_probe.h"
#include "features/media/viewer_video.h"
#include "features/media/voice_playback.h"
#include "features/conversation/conversation_voice.h"
#include "features/conversation/conversation_player.h"
#include "features/conversation/conversation_posts.h"
#include "features/conversation/forward_pictures.h"
#include "features/conversation/conversation_reactions.h"
#include "features/conversation/message_menu_flow.h"
#include "features/conversation/compose_hand_off.h"
#include "features/conversation/conversation_inline_bots.h"
#include "features/conversation/conversation_bots.h"
#include "features/conversation/bot_command_panel.h"
#include "features/conversation/bot_start_bar.h"
#include "features/conversation/bot_help_card.h"
#include "features/conversation/conversation_call_button.h"
#include "features/conversation/conversation_comments.h"
#include "features/conversation/conversation_places.h"
#include "features/conversation/conversation_polls.h"
#include "features/polls/poll_sections.h"
#include "features/conversation/conversation_translation.h"
#include "features/conversation/translation_controller.h"
#include "features/input/forward_box.h"
#include "features/stickers/gif_page.h"
#include "features/stickers/pack_sheet.h"
#include "features/stickers/panel_sending.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_favorites.h"
#include "features/stickers/sticker_source.h"
#include "features/telegram_manage/member_actions.h"
#include "platform/downloads.h"
#include "widgets/texts/forward_text.h"
#include "widgets/texts/time_format.h"
#include "widgets/translation_sheet.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/formatted_text_view.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/local_time.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QShortcut>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {
namespace {

// The schedule picker in a dialog; none when closed without a choice.
QCoro::Task<std::optional<ScheduleAt>> askScheduleAt(QWidget* parent, QDateTime now, bool reminder, bool whenOnline) {
    auto* dialog = new ThemedDialog(parent);
    dialog->setObjectName(QStringLiteral("schedule-dialog"));
    auto* sheet = new SchedulePickerSheet(now, reminder, whenOnline, std::nullopt);
    dialog->setContent(sheet);
    // The picked handler and this coroutine share the choice. It is written before accept() ends
    // the dialog, so it is in place when the wait for finished resumes. A dialog closed in another
    // way leaves it empty, and the caller takes that as no choice.
    auto chosen = std::make_shared<std::optional<ScheduleAt>>();
    QObject::connect(sheet, &SchedulePickerSheet::picked, dialog, [dialog, chosen](ScheduleAt at) {
        *chosen = at;
        dialog->accept();
    });
    // The parent may delete the dialog while the wait lasts. The guard is null then, and
    // deleteLater() is not called on a destroyed object.
    QPointer<ThemedDialog> guard = dialog;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (guard) guard->deleteLater();
    co_return *chosen;
}

QString muteBulletin(const AppLocalizations& l10n, const MuteChoice& choice) { return muteBulletinText(l10n, choice); }

// Forwards a waiting forward's messages, in their order, into the chat.
QCoro::Task<void> sendWaiting(TimelineOps& ops, ForwardDraft draft, QString target) {
    // The draft and the target come by value, so they live in the coroutine's frame for as long as
    // the forwarding takes, even when the caller's copies have gone. The ops are a reference and
    // have to outlive the task. The ids keep the order of the draft's messages.
    std::vector<QString> ids;
    for (const ChatMessage& m : draft.messages) ids.push_back(m.id);
    std::vector<QString> into{std::move(target)};
    co_await forwardNow(ops, draft.fromChatId, std::move(ids), std::move(into));
}

// Tries of a jump request while the list is not ready.
constexpr int kJumpTries = 10;
// A question nobody can answer here.
QCoro::Task<bool> unansweredQuestion() { co_return false; }

// A notice that replaces the one showing.
void replaceSnack(QWidget* widget, const QString& text) {
    SnackHost* host = SnackHost::of(widget);
    if (host->current()) host->next();
    host->show(text);
}

// The menu question's answer when no one asks: dismissed.
QCoro::Task<std::optional<MenuChoice>> noMenuChoice() { co_return std::nullopt; }
QCoro::Task<std::optional<ForwardChoice>> noForwardChoice() { co_return std::nullopt; }

} // namespace

// The order of construction matters. Lambdas given to the helpers reach list_, pins_, input_ and
// others through this at call time, so the helpers may be made before those exist. build(),
// though, dereferences comments_, translator_ and handOff_ directly, so these three have to stand
// before it. What needs the finished widgets, such as rates_, the keyboard room and startUp(),
// follows after build().
ConversationScreen::ConversationScreen(ConversationUses uses, QString chatId, QWidget* parent,
                                       std::optional<QString> title)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), title_(std::move(title)),
      clock_(uses_.clock), jumps_(uses_.jumps),
      linkOpener_(uses_.linkOpener), drafts_(uses_.drafts),
      thumbnails_(uses_.thumbnails), forwards_(uses_.forwards),
      downloads_(uses_.downloads), composerMemory_(uses_.composerMemory),
      fileActions_(uses_.fileActions), fileOpener_(uses_.fileOpener),
      mediaSaver_(uses_.mediaSaver), videoPlayback_(uses_.videoPlayback),
      viewers_(uses_.viewers), gifs_(uses_.gifs), stickers_(uses_.stickers), lottie_(uses_.lottie),
      animations_(uses_.animations) {
    setObjectName(QStringLiteral("conversation-screen"));
    askWithDialogs();
    ConversationReactions::Uses reactionUses;
    reactionUses.toggle = [this](QString eventId, QString key) {
        // The coroutine is a lambda without captures that gets its data as parameters. Parameters
        // are copied into the coroutine's frame, while captures would live in the lambda object,
        // which is gone after the first suspension. Most tasks spawned in this class have the same
        // shape, and a capture added to one of them would dangle.
        return [](ConversationScreen* self, QString id, QString k) -> QCoro::Task<> {
            co_await self->run(self->uses_.timeline->toggleReaction(self->chatId_, id, k));
        }(this, std::move(eventId), std::move(key));
    };
    reactionUses.memory = composerMemory_;
    reactionUses.summary = [this] { return summary_; };
    reactionUses.quickReaction = [this] { return uses_.settings().quickReaction; };
    reactions_ = std::make_unique<ConversationReactions>(std::move(reactionUses));
    TranslationController::Uses translationUses;
    translationUses.translation = uses_.translation;
    translationUses.languages = uses_.chatLanguages;
    translationUses.translateTo = [this] { return uses_.settings().translateTo; };
    translationUses.messageTextSize = [this] { return uses_.settings().messageTextSize; };
    translator_ = std::make_unique<TranslationController>(std::move(translationUses), this, chatId_);
    buildMenu();
    buildHandOff();
    buildBots();
    buildStories();
    ConversationComments::Uses commentUses;
    commentUses.chatId = chatId_;
    commentUses.counters = [this] { return posts_ ? posts_->controller() : nullptr; };
    commentUses.open = [this](const Section& section) { uses_.open.section(this, section); };
    comments_ = std::make_unique<ConversationComments>(std::move(commentUses));
    // Subsystems still to come: owned here, with nothing to show yet.
    callButton_ = std::make_unique<ConversationCallButton>(uses_.call);
    translation_ = std::make_unique<ConversationTranslation>(ConversationTranslation::Uses{});
    flight_ = std::make_unique<MessageFlight>(AnimationTicker::of(this), SendTimings::shared());
    // Enter or Ctrl+Enter sends, as the settings say.
    // One read at opening: each read copies the whole settings record.
    const AppSettings openedWith = uses_.settings();
    sendByCtrlEnter_ = openedWith.sendByCtrlEnter;
    settingsSub_ = uses_.settings.listen([this](const AppSettings& s) {
        if (list_) list_->setLargeEmoji(s.largeEmoji);
        if (list_) list_->setMessageLook(s.messageTextSize, s.bubbleRadius);
        if (media_) media_->voiceSpeedChanged(s.voiceSpeed);
        // The lines above apply on each settings change. The composer is redrawn only when the
        // sending key really flipped, because the comparison with sendByCtrlEnter_ returns early
        // otherwise. New settings that do not concern the composer belong above this line.
        if (s.sendByCtrlEnter == sendByCtrlEnter_) return;
        sendByCtrlEnter_ = s.sendByCtrlEnter;
        showCompose();
    });
    build();
    // Made after build() because it takes list_ as an argument, which must already point at the
    // list. The rates bot's button handlers were wired earlier, in buildList(), and so test rates_
    // for null when they are pressed.
    rates_ = std::make_unique<ConversationRates>(uses_.rates, chatId_, this, list_,
                                                 [this](const QString& text) { sendCommand(text); });
    // The first messages start under the rates panel.
    rates_->onRoom = [this](double room) {
        // The panel's room is added to the list's usual inset of 8, and the bottom inset stays. A
        // panel that needs 40 gives a top inset of 48, and one that leaves gives 8 again.
        if (list_) list_->setListInsets(8 + room, 8);
    };
    if (uses_.stickerOps.offered(ChatGroup::stickers) && uses_.stickerCatalogs.offered(ChatGroup::stickerCatalogs))
        stickerFavorites_ = new StickerMessageFavorites(std::make_shared<ServerStickerSource>(uses_.stickerOps, uses_.stickerCatalogs,
                                              clock_ ? clock_ : SystemClock::shared()), this);
    list_->setLargeEmoji(openedWith.largeEmoji);
    list_->setMessageLook(openedWith.messageTextSize, openedWith.bubbleRadius);
    // A desktop has no soft keyboard: the room starts at rest with nothing below.
    room_ = std::make_unique<KeyboardRoom>(
        AnimationTicker::of(this),
        KeyboardRoom::Handlers{[this](double inset) { return roomOver(bottomState(), inset); },
                               [this](double inset) { watchKeyboard(inset); },
                               [this](double inset) {
                                   if (inset == restInset_) return;
                                   restInset_ = inset;
                                   refreshBottom();
                               }});
    // Sets inset_ and bottomRoom_ for the first time and lays out the bottom. It calls
    // room_->build(), so room_ has to be made first, and refreshBottom(), which needs the bars
    // from build().
    setKeyboardInset(0);
    // The list and the composer hold the same flight as plain pointers. The destructor therefore
    // deletes the composer and clears the list's pointer before it ends the flight.
    list_->setFlight(flight_.get(), &SendTimings::shared());
    input_->setFlight(flight_.get());
    setAcceptDrops(true);
    // On the desktop two zones choose documents or media while files hover.
    if (Theme::of(this).desktop)
        new ChatDropArea(this, [this](const QStringList& paths, bool asDocuments) {
            std::vector<DesktopFile> files;
            for (const QString& path : paths) files.push_back(DesktopFile::of(path));
            tasks_.spawn(sendDesktopFiles(std::move(files), asDocuments));
        });
    // Two ways to mark as read: up to one message, or the whole chat. The whole-chat mark goes
    // through run(), so its service error is shown to the user or closes the screen; the mark for
    // a single message is spawned directly. The last argument tells whether the chat is being
    // looked at right now, and event() keeps that up to date afterwards.
    reading_ = std::make_unique<ReadAdvance>(
        ReadAdvance::Marks{
            [this](const QString& eventId) { tasks_.spawn(uses_.timeline->markReadUpTo(chatId_, eventId)); },
            [this] { tasks_.spawn([](ConversationScreen* self) -> QCoro::Task<> {
                         co_await self->run(self->uses_.timeline->markRead(self->chatId_));
                     }(this)); }},
        clock_, isVisible() && isActiveWindow());
    // A waiting forward shows in the strip from the first frame.
    if (forwards_)
        forwardSub_ = forwards_->drafts().listen([this](const std::map<QString, ForwardDraft>& all) {
            const auto it = all.find(chatId_);
            handOff_->forwardChanged(it == all.end() ? std::nullopt : std::optional<ForwardDraft>(it->second));
        });
    goneSub_ = uses_.leaving->goneChats().listen([this](const QString& id) {
        if (id == chatId_) closeGone();
    });
    // A QCoro task runs at once up to its first suspension, so startUp() already works inside this
    // call. The list, the composer, the pins and the subscriptions made above therefore have to
    // exist before it is spawned.
    tasks_.spawn(startUp());
    // Notifications of this chat stay away while it is on screen.
    visibility_ = uses_.visibility;
    if (visibility_) visibility_->enter(chatId_);
}

// The list is a child widget, so QWidget's destructor deletes it after this body and after the
// members are destroyed. It must hold no pointer into anything that dies earlier, which is why its
// flight, pictures and avatars are cleared here before their owners go. The composer is released
// and deleted first, while the services and the draft store are still there, and the tasks are
// cancelled at the end.
ConversationScreen::~ConversationScreen() {
    if (visibility_) visibility_->leave(chatId_);
    // What was read goes out before the screen goes; the draft is kept and
    // the chat released while the service is still there.
    if (reading_) reading_->dispose();
    if (input_) input_->releaseDraft();
    // The viewer over the window pages through this chat only.
    if (viewer_) viewer_->close();
    // An open message menu belongs to this chat.
    if (menu_) menu_->close();
    // A waiting forward stays for the next opening on the desktop only.
    if (forwards_ && !Theme::of(this).desktop) forwards_->drop(chatId_);
    // The field's last signals find no mention list to update.
    if (input_) {
        disconnect(input_, nullptr, this, nullptr);
        // This handler captures the screen and reaches the command box and the emoji suggestions.
        // It is cleared together with the connections, so a key event during the field's
        // destruction does not call into parts that are going away.
        input_->onFieldKey = nullptr;
    }
    delete input_;
    input_ = nullptr;
    // The flight ends with the screen; the list lets go of it first.
    list_->setFlight(nullptr, nullptr);
    // The rows' media go before the list they feed.
    policySub_ = {};
    // The media policy, the sound's owner, the passcode lock and the voice playback report into
    // media_. Their subscriptions are let go before media_ is deleted, so no late report meets a
    // half-dismantled feed.
    soundSub_ = {};
    lockSub_ = {};
    voiceSub_ = {};
    delete media_;
    media_ = nullptr;
    // The pictures go before the cache they read: the list lets go first.
    list_->setPictures({}, {});
    list_->setForwardAvatars({});
    forwardPictures_.reset();
    delete pictures_;
    pictures_ = nullptr;
    delete voice_;  // it lets go of the list before the list goes
    voice_ = nullptr;
    player_.reset();
    delete posts_;
    posts_ = nullptr;
    polls_.reset();  // it lets go of the list before the list goes
    flight_->end();
    // Coroutines hold the screen as a plain pointer, so none may carry on past this point. Guards
    // inside them that act when they unwind, such as those in takeJump() and jumpToFound(), ask
    // the cancel token before they touch the screen.
    tasks_.cancel();
}

// The questions asked with the app's own dialogs, menus and sheets.
void ConversationScreen::askWithDialogs() {
    questions_.deleteMessages = [this](int count, bool offer, std::optional<QString> peer) {
        return askDeleteMessages(this, count, offer, std::move(peer));
    };
    questions_.menu = [this](const std::vector<MessageAction>& actions, QPoint) { return askMenu(actions); };
    questions_.clearHistory = [this](ChatSummaryPtr chat) {
        return confirmClearHistory(this, std::vector<ChatSummaryPtr>{std::move(chat)});
    };
    questions_.pickForward = [this] {
        return uses_.open.forwardBox ? uses_.open.forwardBox(this) : noForwardChoice();
    };
    questions_.jumpDate = [this](QDate today) { return askJumpDate(this, today); };
    questions_.notSent = [this](QString title) { return askNotSent(this, std::move(title)); };
    questions_.contactNumber = [this](QString number) { return askContactNumber(this, std::move(number)); };
    // The answer is flattened to an optional bool: empty when the user backed out, false to delete
    // for the user alone, true to delete for both. deleteChat() has to tell the empty answer from
    // false, since both would read as false in a plain test of the value.
    questions_.deleteChat = [this](ChatSummaryPtr chat) -> QCoro::Task<std::optional<bool>> {
        auto ask = confirmDeleteChat(this, std::move(chat));
        const std::optional<ChatDeletion> agreed = co_await std::move(ask);
        co_return agreed ? std::optional<bool>(agreed->forBoth) : std::nullopt;
    };
    questions_.chatMenu = [this](const QStringList& keys, QPoint) { return popupChatMoreMenu(this, keys, chatMenuAnchor_); };
    questions_.sendFiles = [this](std::vector<DesktopFile> files, bool asDocuments, QString caption) {
        return showSendFilesBox(this, std::move(files), asDocuments, std::move(caption),
                                [this]() -> QCoro::Task<QStringList> { return questions_.pickFiles(); },
                                uses_.editPhoto);
    };
    questions_.scheduleAt = [this](bool reminder, bool whenOnline) {
        return askScheduleAt(this, clock_->now(), reminder, whenOnline);
    };
    // The chat menu's mute item: the mute menu where the chat menu opened.
    questions_.mutePeriod = [this] {
        MuteMenuInputs inputs;
        inputs.muted = summary_ && summary_->isMuted;
        inputs.periods = uses_.settings().mutePeriods;
        // The chat's own sound and vibration: a page of the phone look.
        if (!Theme::of(this).desktop) inputs.customize = [this] { openNotifyScreen(); };
        // Back to the chat menu, while its button is still there.
        inputs.onBack = [this] {
            // Reopening waits for the next turn of the event loop, so that the mute menu has
            // closed before the chat menu opens. The button is looked up at that moment, because a
            // selection or a search begun meanwhile hides the header it sits in.
            QTimer::singleShot(0, this, [this] {
                if (const auto* more = header_->findChild<QWidget*>(QStringLiteral("chat-more")); more && more->isVisible())
                    openChatMenu(chatMenuAt_);
            });
        };
        return showMuteMenu(this, chatMenuAnchor_, std::move(inputs));
    };
    questions_.confirmExport = [this] {
        const AppLocalizations l10n = AppLocalizations::of(this);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("telegram-export-confirm");
        options.detail = l10n.text("telegramExportDetail");
        return confirm(this, l10n.text("telegramExportAction"), l10n.text("telegramExportTitle"), options);
    };
    questions_.pickQuote = [this](ChatMessagePtr message) { return showQuotePicker(this, std::move(message)); };
    questions_.exportSheet = [this](QString accountId, bool start) {
        return showTelegramExport(this, *uses_.historyMarks, clock_, std::move(accountId), chatId_, start);
    };
    questions_.pickFiles = [this]() -> QCoro::Task<QStringList> {
        co_return QFileDialog::getOpenFileNames(this);
    };
    questions_.unpin = [this] {
        const AppLocalizations l10n = AppLocalizations::of(this);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("unpin-confirm");
        options.detail = l10n.text("unpinMessageQuestion");
        return confirm(this, l10n.text("msgActionUnpin"), l10n.text("unpinMessageTitle"), options);
    };
    // The result comes through a callback instead of a task, since the page is a widget over the
    // screen that answers whenever the user leaves it. The page has the screen as its parent and
    // goes with it.
    questions_.pinnedList = [this](PinnedMessages, bool group, std::function<void(std::optional<PinnedListResult>)> answer) {
        auto* page = new PinnedListScreen(uses_.pinnedMessages, clock_, chatId_, group, std::move(answer), this);
        page->cover();
    };
    questions_.cancelEdit = [this] {
        const AppLocalizations l10n = AppLocalizations::of(this);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("cancel-edit");
        return confirm(this, l10n.text("inputCancelEditYes"), l10n.text("inputCancelEditQuestion"), options);
    };
    questions_.pin = [this](QString question) {
        const AppLocalizations l10n = AppLocalizations::of(this);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("pin-confirm");
        options.detail = question;
        return confirm(this, l10n.text("msgActionPin"), l10n.text("pinMessageTitle"), options);
    };
}

// Replaces the whole set, so an entry left empty is empty afterwards. Some callers have an answer
// of their own for that, such as the menu, pinning, unpinning and cancelling an edit. Others call
// without a test, so deleteMessages, jumpDate, pickFiles, sendFiles, scheduleAt, deleteChat,
// mutePeriod and chatMenu have to be set before their actions can be used.
void ConversationScreen::setQuestions(Questions questions) { questions_ = std::move(questions); }

const std::set<QString>& ConversationScreen::chosen() const { return selection_->chosen(); }

// What the message menu offers comes from the screen's parts; what its
// entries do goes back to them.
void ConversationScreen::buildMenu() {
    // This runs before the list, the pins and the selection are made. The callbacks below
    // dereference them without a test, which holds because the menu asks only once it is used,
    // long after build(). Copying such a member into a capture here would store it before it is
    // set.
    MessageMenuFlow::Uses uses;
    uses.host = this;
    uses.desktop = Theme::of(this).desktop;
    uses.summary = [this] { return summary_; };
    uses.readers = [this](QString eventId) { return uses_.timeline->readers(chatId_, std::move(eventId)); };
    uses.avatars = uses_.avatars;
    uses.media = uses_.media;
    uses.question = [this](const std::vector<MessageAction>& actions, QPoint at) {
        return questions_.menu ? questions_.menu(actions, at) : noMenuChoice();
    };
    uses.reactions = [this] { return reactions_->offered(); };
    uses.downloading = [this](const QString& eventId) { return downloads_ && downloads_->entry(eventId).has_value(); };
    uses.canPin = [this] { return pins_->pinned().canPin; };
    uses.pinned = [this](const QString& eventId) {
        const auto barPins = pins_->shownPins();
        return std::any_of(barPins.begin(), barPins.end(), [&](const ChatMessagePtr& p) { return p->id == eventId; });
    };
    uses.canTranslate = [this] { return translator_->offered(); };
    uses.canRetractVote = [this](const ChatMessage& message) { return polls_ && polls_->canRetract(message); };
    uses.stickerFavorite = [this](const ChatMessagePtr& message) -> std::optional<bool> {
        return stickerFavorites_ ? stickerFavorites_->isFavorite(message->sticker) : std::nullopt;
    };
    uses.isChosen = [this](const QString& eventId) { return selecting() && selection_->has(eventId); };
    uses.chosen = [this] { return chosenMessages(); };
    uses.album = [this](const ChatMessagePtr& message) { return albumOf(message); };
    // Gives the words selected by dragging only when four things hold: the selection exists, it
    // has text, it lies in the message that was pressed, and the pointer is over it. A right click
    // beside the selected words therefore counts as a click on the message, not on the selection.
    uses.selectionUnder = [this](const QString& eventId, QPointF pointer) -> std::optional<MessageMenuFlow::Selected> {
        if (!historySelection_ || !historySelection_->hasText() || historySelection_->selectedKey() != eventId ||
            !historySelection_->isOverSelection(pointer))
            return std::nullopt;
        return MessageMenuFlow::Selected{historySelection_->selectedWords(), historySelection_->selectedText()};
    };
    uses.targetAt = [this](QPointF pointer) -> std::optional<bubble::RowTarget> {
        const auto hit = list_->targetAt(pointer);
        if (!hit) return std::nullopt;
        return hit->second;
    };
    uses.listOffset = [this] { return QPointF(list_->viewport()->mapTo(window(), QPoint(0, 0))); };
    uses.bottomInset = [this] { return inset_; };
    MessageMenuFlow::Acts& acts = uses.acts;
    acts.react = [this](const ChatMessagePtr& message, const QString& key) {
        reactions_->react(message, key, ReactionSource::menuStrip);
    };
    acts.reply = [this](const ChatMessagePtr& message) {
        // A plain reply from the menu quotes nothing.
        handOff_->plainReply(message);
    };
    acts.quote = [this](ChatMessagePtr message, QString words) {
        tasks_.spawn(quoteReply(std::move(message), std::move(words)));
    };
    acts.copy = [this](const ChatMessagePtr& message) { copyMessage(message); };
    acts.forward = [this](std::vector<ChatMessagePtr> messages) { tasks_.spawn(forwardMessages(std::move(messages))); };
    acts.pin = [this](ChatMessagePtr message, bool pin) { tasks_.spawn(togglePin(std::move(message), pin)); };
    acts.edit = [this](const ChatMessagePtr& message) { startEdit(message); };
    acts.remove = [this](std::vector<ChatMessagePtr> messages) { tasks_.spawn(deleteMessages(std::move(messages))); };
    acts.select = [this](const QString& eventId) { toggleChosen(eventId); };
    acts.translate = [this](ChatMessagePtr message) { tasks_.spawn(translate(std::move(message))); };
    acts.cancelDownload = [this](const QString& eventId) {
        if (downloads_) downloads_->cancel(eventId);
    };
    acts.saveAs = [this](ChatMessagePtr message) { tasks_.spawn(saveAs(std::move(message))); };
    acts.copyImage = [this](ChatMessagePtr message) { tasks_.spawn(copyImage(std::move(message))); };
    acts.showInFolder = [this](ChatMessagePtr message) { tasks_.spawn(showInFolder(std::move(message))); };
    acts.save = [this](ChatMessagePtr message) { tasks_.spawn(saveToDevice(std::move(message))); };
    acts.chosenCopy = [this] {
        return chosenCopyText(chosenMessages(), AppLocalizations::of(this), Theme::of(this).desktop);
    };
    acts.clearChosen = [this] { clearChosen(); };
    acts.retractVote = [this](ChatMessagePtr message) {
        if (polls_ && message) tasks_.spawn(polls_->retract(*message));
    };
    acts.faveSticker = [this](const StickerRef& sticker, bool favorite) {
        if (stickerFavorites_) stickerFavorites_->change(sticker, favorite);
    };
    menu_ = std::make_unique<MessageMenuFlow>(std::move(uses));
}

bool ConversationScreen::selecting() const { return selection_ && selection_->active(); }

// The order of these calls is the order of the column from top to bottom, and also one of
// dependence. buildTop() makes the selection bars and the search bar, which buildBottom() then
// places in the column. buildList() makes the list that the custom emoji painter, the bot help and
// the veils attach to. The refresh calls stand last because they touch widgets from the other
// steps.
void ConversationScreen::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTop(column);
    buildList(column);
    buildBottom(column);
    buildBotHelp();
    buildVeils();
    wireList();
    // The filter keeps the veils and the search layers on the list's place. On the phone
    // buildVeils() has installed the same filter already; Qt keeps a filter object once for each
    // watched object, so the events do not come twice.
    list_->installEventFilter(this);
    restyle();
    refreshHeader();
    refreshPins();
    refreshCompose();
    refreshSelection();
}

// The header, the ended-login banner, the selection's header and the pinned bar.
void ConversationScreen::buildTop(QVBoxLayout* column) {
    header_ = new ChatHeader(this);
    header_->setAvatarGroups(uses_.media, uses_.profile);
    header_->setStoryRings(uses_.storyRings);
    connect(header_, &ChatHeader::backClicked, this, &ConversationScreen::goBack);
    connect(header_, &ChatHeader::searchClicked, this, &ConversationScreen::openSearch);
    connect(header_, &ChatHeader::infoClicked, this, &ConversationScreen::openInfo);
    connect(header_, &ChatHeader::callClicked, this, [this](bool video) {
        if (summary_) callButton_->call(this, *summary_, chatTitle(AppLocalizations::of(this), *summary_), video);
    });
    connect(header_, &ChatHeader::menuClicked, this, &ConversationScreen::openChatMenu);
    column->addWidget(header_);
    buildSearch(column);

    banner_ = new EndedBanner(this);
    banner_->hide();
    connect(banner_, &EndedBanner::tapped, this, [this] {
        if (summary_ && onAccount) onAccount(summary_->network);
    });
    column->addWidget(banner_);

    selection_ = new SelectionBars(this);
    connect(selection_, &SelectionBars::changed, this, &ConversationScreen::refreshSelection);
    connect(selection_, &SelectionBars::closeClicked, this, &ConversationScreen::clearChosen);
    // These three actions concern the chosen messages together, so no single message is passed.
    // The menu flow gets the chosen ones through its own callback.
    connect(selection_, &SelectionBars::copyClicked, this, [this] { act(nullptr, MessageAction::copyChosen); });
    connect(selection_, &SelectionBars::forwardClicked, this, [this] { act(nullptr, MessageAction::forwardChosen); });
    connect(selection_, &SelectionBars::deleteClicked, this, [this] { act(nullptr, MessageAction::deleteChosen); });
    connect(selection_, &SelectionBars::editClicked, this, [this] {
        // The chosen messages are read before clearChosen() empties the selection. The selection
        // has to end before the edit starts, because refreshBottom() keeps the field hidden while
        // messages are being chosen.
        const auto chosen = chosenMessages();
        if (chosen.size() == 1) {
            clearChosen();
            startEdit(chosen.front());
        }
    });
    connect(selection_, &SelectionBars::replyClicked, this, [this] {
        const auto chosen = chosenMessages();
        if (chosen.size() != 1) return;
        clearChosen();
        startReply(chosen.front());
    });
    column->addWidget(selection_->header());

    pinsBar_ = new PinnedBar(this);
    // The pictures are made later, in buildList(), and deleted in the destructor while the bar
    // still exists. In both spans the bar gets no picture instead of a call through null.
    pinsBar_->setPictures([this](const QString& id, QSize size) { return pictures_ ? pictures_->picture(id, size) : std::nullopt; });
    ConversationPins::Links pinLinks;
    pinLinks.pins = uses_.pinnedMessages;
    pinLinks.clock = clock_;
    pinLinks.hidden = uses_.hiddenPins;
    pinLinks.chatId = chatId_;
    pinLinks.summary = [this] { return summary_; };
    pinLinks.loaded = [this](const QString& id) { return find(id) != nullptr; };
    pinLinks.showMessage = [this](QString id) { return showMessage(std::move(id)); };
    pinLinks.run = [this](QCoro::Task<void> action) { return run(std::move(action)); };
    pinLinks.confirmPin = [this](QString question) {
        return questions_.pin ? questions_.pin(std::move(question)) : unansweredQuestion();
    };
    pinLinks.confirmUnpin = [this] { return questions_.unpin ? questions_.unpin() : unansweredQuestion(); };
    pinLinks.openList = [this](PinnedMessages pinned, bool group, std::function<void(std::optional<PinnedListResult>)> answer) {
        // Without a page to show, the callback is still answered, with nothing, so whoever opened
        // the list is not left waiting.
        if (questions_.pinnedList) questions_.pinnedList(std::move(pinned), group, std::move(answer));
        else answer(std::nullopt);
    };
    pins_ = new ConversationPins(std::move(pinLinks), pinsBar_, this);
    column->addWidget(pinsBar_);
}

void ConversationScreen::loadAvatar(const QString& address, std::function<void()> done) {
    if (!uses_.media) return;
    tasks_.spawn([](ConversationScreen* self, QString a, std::function<void()> then) -> QCoro::Task<> {
        try {
            auto load = self->uses_.media->loadAvatar(a);
            auto bytes = co_await self->tasks_.run(std::move(load));
            // Empty bytes are not put in the cache, yet the callback below still runs, so the
            // asker learns that the load has ended. After a service error it does not run, and the
            // row keeps what it shows. The address serves as the cache key.
            if (bytes && !bytes->isEmpty() && self->uses_.avatars) self->uses_.avatars->put(a, *bytes);
        } catch (const ChatException&) {
            co_return;  // the initials stay
        }
        then();
    }(this, address, std::move(done)));
}

// Sends straight through the timeline instead of send(). The reply, an edit in progress, a waiting
// forward and the text in the field are left as they are, which suits a press on a button inside a
// message.
void ConversationScreen::sendCommand(const QString& text) {
    tasks_.spawn([](ConversationScreen* self, QString command) -> QCoro::Task<> {
        const SendTextOptions plain;
        co_await self->run(self->uses_.timeline->sendText(self->chatId_, command, plain));
    }(this, text));
}

void ConversationScreen::buildList(QVBoxLayout* column) {
    list_ = new MessageListView(this);
    list_->setClock(clock_);
    // buildBots() and buildStories() run before the list exists and find list_ null, so the
    // handing over happens here. They do it themselves too when a list is there, so either order
    // works.
    if (bots_) list_->setBotKeys(bots_->keys());
    if (stories_) list_->setStoryCells(stories_.get());
    places_ = std::make_unique<ConversationPlaces>(
        ConversationPlaces::Uses{uses_.mapTiles, uses_.open.viewPlace}, list_, this);
    // The rates bot's buttons: a command goes as a plain message from the
    // user; coins and links go to the rates side unless the opener overrides.
    bubble::MessageButtonActions rates;
    rates.command = [this](const QString& command) { sendCommand(command); };
    rates.openCoin = uses_.openRatesCoin ? uses_.openRatesCoin : [this](const OpenCoin& coin) {
        if (rates_) rates_->openCoin(coin);
    };
    rates.openLink = uses_.openRatesLink ? uses_.openRatesLink : [this](const QString& url) {
        if (rates_) rates_->openLink(url);
    };
    list_->setMessageButtonPress(
        [rates](const ChatMessage&, const MessageButton& button) { bubble::runMessageButton(rates, button); });
    list_->setListInsets(8, 8);
    // A phone list scrolls by touch; only the desktop shows a bar.
    if (!Theme::of(this).desktop) list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list_, 1);
    // A Telegram channel's sponsored message is the list's last row.
    auto sponsored = std::make_unique<SponsoredFooter>(uses_.historyMarks, uses_.media, linkOpener_, chatId_, list_);
    // Ownership moves to the list in setFooter() below. This pointer only refers to the footer and
    // stays valid as long as the list keeps it.
    sponsored_ = sponsored.get();
    list_->setFooter(std::move(sponsored));
    // A message of the update bot that carries an offer shows the update
    // card in its bubble.
    updateCards_ = uses_.updateCards;
    list_->setRowCards(updateCards_);
    // The rows' pictures: thumbnails from the cache or the service, decoded
    // off the UI thread; a finished one repaints the list.
    pictures_ = new MessagePictures(*uses_.media, *thumbnails_, chatId_,
                                    [this] { return uses_.mediaPolicy(); }, this);
    // The second callback tells both the pictures and the media when the list lets go of a
    // message. The media are made further down in this function and deleted in the destructor,
    // hence the test before they are told.
    list_->setPictures([pictures = pictures_](const QString& id, QSize size) { return pictures->picture(id, size); },
                       [this](const QString& id) {
                           pictures_->release(id);
                           if (media_) media_->released(id);
                       });
    connect(pictures_, &MessagePictures::changed, list_, [this] {
        list_->viewport()->update();
        list_->placeReelButtons();  // a reel's still came: its load button stands
    });
    list_->setPictureShapes([pictures = pictures_](const QString& id) { return pictures->shapeOf(id); });
    connect(pictures_, &MessagePictures::shapeKnown, list_, [this] { list_->pictureShapeKnown(); });
    // The senders' and forwards' origins' pictures, through the shared cache.
    list_->setAvatars(uses_.avatars, [this](const QString& address, std::function<void()> done) {
        loadAvatar(address, std::move(done));
    });
    ForwardPictures::Uses forwardUses;
    if (uses_.chatList) forwardUses.chats = uses_.chatList->watchChats();
    if (uses_.profile)
        forwardUses.profile = [profile = uses_.profile](QString userId) { return profile->getProfile(std::move(userId)); };
    forwardPictures_ = std::make_unique<ForwardPictures>(std::move(forwardUses), [this] {
        if (list_) list_->viewport()->update();
    });
    list_->setForwardAvatars([pictures = forwardPictures_.get()](const ForwardedFrom& origin) {
        return pictures->avatarOf(origin);
    });
    ConversationVoice::Uses voiceUses;
    voiceUses.playback = uses_.voice;
    voiceUses.playing = uses_.voicePlaying;
    voiceUses.voiceSpeed = uses_.voiceSpeed;
    voiceUses.settings = uses_.settingsControl;
    voiceUses.transcriptions = uses_.transcriptions;
    voiceUses.transcripts = uses_.transcripts;
    voiceUses.sound = uses_.sound;
    // The current messages are handed over by address, without a copy. The address is not null
    // even before the first messages, because shownMessages() falls back to an empty static list.
    // It should be asked for anew at each use, since the feed may put another list in its place.
    voice_ = new ConversationVoice(*list_, std::move(voiceUses), chatId_, [this] { return &shownMessages(); }, clock_,
                                   this);
    voice_->setTranscribing(uses_.transcription.offered(ChatGroup::transcription));
    if (uses_.player.playback)
        player_ = std::make_unique<ConversationPlayer>(uses_.player, uses_.playerShown, chatId_, *list_, *this);
    posts_ = new ConversationPosts(*list_, uses_.telegramGroups, chatId_, clock_,
                                   [this] { return isVisible() && isActiveWindow(); }, this);
    comments_->install(*list_);
    buildPolls();
    // GIFs, animated stickers and the rings: they follow the media policy
    // and play only while the chat is on screen in the active window.
    ConversationMedia::Uses feedUses;
    feedUses.media = &*uses_.media;
    feedUses.downloads = downloads_;
    feedUses.stickers = stickers_;
    feedUses.library = lottie_;
    feedUses.budget = animations_;
    feedUses.animatedEmoji = uses_.animatedEmoji;
    feedUses.find = [this](const QString& id) { return find(id); };
    feedUses.playback = videoPlayback_;
    feedUses.sound = uses_.sound;
    feedUses.playAfter = [this](const QString& id) { uses_.voice->playAfter(chatId_, id); };
    feedUses.voiceSpeed = [this] { return uses_.voiceSpeed(); };
    feedUses.nextAfter = [this](const QString& id) { return nextVoiceAfter(shownMessages(), id); };
    if (clock_) feedUses.clock = clock_;  // the circle of a round video grows on the screen's clock
    feedUses.pictureWait = [pictures = pictures_](const QString& id) { return pictures->waitOf(id); };
    feedUses.loadPicture = [pictures = pictures_](const QString& id) { pictures->load(id); };
    media_ = new ConversationMedia(*list_, chatId_, std::move(feedUses), uses_.mediaPolicy(), this);
    // Sets the starting state, as the screen may already be visible when it is built. Later
    // changes come from event(), which also takes the open viewer into account.
    media_->setWatching(isVisible() && isActiveWindow());
    soundSub_ = uses_.soundOwner.listen([this](const std::optional<QString>& owner) {
        if (media_) media_->soundOwnerChanged(owner);
    });
    // A voice note that ends hands over to a round video after it.
    voiceSub_ = uses_.voicePlaying.listen([this](const std::optional<VoicePlayback>& v) {
        if (media_) media_->voicePlaybackChanged(v);
    });
    // Locked, nothing plays on: the viewer's video pauses, a round video falls silent.
    lockSub_ = uses_.passcode.listen([this](const PasscodeState& s) {
        if (!s.locked) return;
        if (viewer_ && viewer_->video() && viewer_->video()->controller()) viewer_->video()->controller()->pause();
        if (media_) media_->silence();
    });
    policySub_ = uses_.mediaPolicy.listen([this](const MediaPolicy& p) {
        if (media_) media_->setPolicy(p);
    });
    // The desktop selects text in a message and messages by dragging.
    if (Theme::of(this).desktop) {
        // Made on the desktop only, so the rest of the class tests historySelection_ for null
        // before it uses it. The area gets the list and the selection by reference; both have to
        // outlive it.
        historySelection_ = std::make_unique<HistorySelection>();
        HistorySelectionArea::Hooks hooks;
        hooks.selectedIds = [this] { return selection_ ? selection_->chosen() : std::set<QString>{}; };
        hooks.onDragSelect = [this](std::optional<std::vector<ChatMessagePtr>> messages, bool select) {
            dragSelect(std::move(messages), select);
        };
        hooks.focusComposer = [this] {
            if (input_) input_->focusField();
        };
        hooks.onDoubleClick = [this](const ChatMessagePtr& message) {
            // The event carries the message as its row held it. It is looked up again by id, so
            // the handler works with the newest state, and a message that left the list meanwhile
            // becomes null, which doubleClick() ignores.
            if (!selecting()) doubleClick(find(message->id));
        };
        selectionArea_ = std::make_unique<HistorySelectionArea>(*list_, *historySelection_, clock_, std::move(hooks));
    }
}

// The reply and edit strip, the selection's bar, the read-only bar, the
// composer with the mention panel over it, and the bot keyboard.
void ConversationScreen::buildBottom(QVBoxLayout* column) {
    composeStrip_ = new ReplyEditStrip(this);
    connect(composeStrip_, &ReplyEditStrip::cancelClicked, this, &ConversationScreen::cancelCompose);
    column->addWidget(composeStrip_);

    // From here down several bars share the place of the composer. They are all put in the column
    // at once, and refreshBottom() decides which of them is visible; none of them shows or hides
    // another by itself.
    column->addWidget(selection_->bar());

    // Where the user may not write: the mute toggle instead of the input.
    readOnlyBar_ = new ReadOnlyBar(this);
    readOnlyBar_->hide();
    readOnlyBar_->onMutedChange = [this](bool muted) {
        // The bar has a plain toggle without a period, so muting here means forever. A muted chat
        // is unmuted by the same path with the other kind. The label follows when the chat's row
        // comes back with the new state.
        tasks_.spawn(mute(MuteChoice{muted ? MuteChoice::Kind::forever : MuteChoice::Kind::unmute}));
    };
    column->addWidget(readOnlyBar_);
    // A blocked partner: the way to unblock instead of the input.
    unblockBar_ = new ReadOnlyBar(this);
    unblockBar_->setObjectName(QStringLiteral("unblock-bar"));
    unblockBar_->hide();
    unblockBar_->onTap = [this] {
        if (!summary_ || !summary_->partnerId) return;
        tasks_.spawn([](ConversationScreen* self, QString partner) -> QCoro::Task<> {
            // The bar is not hidden here. The feed of blocked users reports the change, its
            // listener updates blocked_ and calls refreshBottom(), and the composer takes the
            // place back. If the request fails, run() tells so and the bar stays.
            co_await self->run(self->uses_.blocking->setBlocked(partner, false));
        }(this, *summary_->partnerId));
    };
    column->addWidget(unblockBar_);
    // The app cannot encrypt: it says so where the input would be, and does nothing on a tap.
    encryptedBar_ = new ReadOnlyBar(this);
    encryptedBar_->setObjectName(QStringLiteral("encrypted-bar"));
    encryptedBar_->setCursor(Qt::ArrowCursor);
    encryptedBar_->setFocusPolicy(Qt::NoFocus);
    encryptedBar_->onTap = [] {};
    encryptedBar_->hide();
    column->addWidget(encryptedBar_);
    column->addWidget(searchBar_);

    botKeyboardButton_ = chromeFlatButton(this, "bot-keyboard-button", QString());
    botKeyboardButton_->hide();
    connect(botKeyboardButton_, &QPushButton::clicked, this, &ConversationScreen::toggleBotKeyboard);

    input_ = new ComposerBar(ComposerGroups{uses_.timeline, uses_.media, uses_.scheduled, uses_.chatList},
                             ComposerBarUses{uses_.record, uses_.contactsOff}, drafts_.get(), chatId_, this);
    input_->offersPoll = [this] { return offersPoll(); };
    input_->newPoll = [this] { newPoll(); };
    if (uses_.open.pickContact) {
        // The callback is stored inside the bar and can open a page that outlasts it. A QPointer
        // turns null when the bar is deleted, so the page gets a null parent and not a stale one.
        QPointer<ComposerBar> bar(input_);
        input_->pickContact = [bar, pick = uses_.open.pickContact](bool people) { return pick(bar.data(), people); };
    }
    if (uses_.open.pickPlace) {
        QPointer<ComposerBar> bar(input_);
        input_->pickPlace = [bar, pick = uses_.open.pickPlace]() { return pick(bar.data()); };
    }
    wireComposer();
    column->addWidget(botKeyboardButton_, 0, Qt::AlignLeft);
    buildBotBars();
    // A bot's menu button and the "/" box stand by the keyboard's button.
    column->addWidget(commands_->menuButton(), 0, Qt::AlignLeft);
    column->addWidget(commands_->fieldButton(), 0, Qt::AlignLeft);
    column->addWidget(input_);
    column->addWidget(startBar_->bar());
    composer_ = std::make_unique<ComposerController>(clock_ ? clock_ : SystemClock::shared());
    // On the desktop the emoji button belongs to the tabbed panel below; the
    // composer panel is the phone's.
    if (!Theme::of(this).desktop) input_->setComposer(composer_.get());
    // The panel follows both the controller and the text, because the face of the emoji button
    // depends on whether the field is empty.
    connect(composer_.get(), &ComposerController::changed, this, [this] { refreshComposerPanel(); });
    connect(input_, &ComposerBar::fieldChanged, this, [this] { refreshComposerPanel(); });

    // The people for "@": a layer just above the bar, over the list.
    mentionPanel_ = new MentionPanel(Theme::of(this).desktop, this);
    mentionPanel_->setObjectName(QStringLiteral("chat-mentions"));
    mentionPanel_->hide();
    mentionPanel_->onPick = [this](const MentionCandidate& candidate) { pickMention(candidate); };
    connect(input_, &ComposerBar::fieldChanged, this, &ConversationScreen::onComposerText);
    input_->installEventFilter(this);
    commands_->onShownChange = [this] { placeMentionPanel(); };
    buildInlineBots();
    // The desktop's emoji, sticker and GIF tabs: the pop-up over the screen
    // and the compose target of the third column.
    if (Theme::of(this).desktop) {
        panels::ConversationPanels::Ops ops;
        ops.sendSticker = [this](const Sticker& sticker) {
            // The reply is taken at the moment of the pick and travels with this sticker. Taking
            // it also clears it in the hand-off, so the next sticker or text does not answer the
            // same message again. The GIF below works the same way.
            tasks_.spawn([](ConversationScreen* self, Sticker sent, std::optional<QString> reply) -> QCoro::Task<> {
                QCoro::Task<void> sending = self->uses_.stickerOps->sendSticker(self->chatId_, sent, reply);
                co_await self->run(std::move(sending));
            }(this, sticker, takeReply()));
        };
        ops.sendGif = [this](const panels::GifPick& pick) {
            tasks_.spawn([](ConversationScreen* self, WebGif sent, std::optional<QString> reply) -> QCoro::Task<> {
                QCoro::Task<void> sending = self->uses_.stickerOps->sendGif(self->chatId_, sent, reply);
                co_await self->run(std::move(sending));
            }(this, pick.gif, takeReply()));
        };
        if (uses_.panels) panels_ = uses_.panels(this, input_, chatId_, std::move(ops));
    }
    setUpEmojiSuggestions();
    // The desktop's quick reaction at the corner of a hovered bubble.
    if (Theme::of(this).desktop && list_) {
        corner_ = new panels::CornerReactionArea(
            list_,
            [this](const ChatMessagePtr& message, const QString& key) {
                reactions_->react(find(message->id), key, ReactionSource::corner);
            },
            [this] { return reactions_->offered(); },
            AnimationTicker::of(this).clock());
        // The area is told its state once here; refreshSelection() turns it off and on as messages
        // are chosen. While a selection is active, a click near a bubble's corner belongs to the
        // choosing.
        corner_->setEnabled(!selecting());
    }

    botKeyboard_ = new BotKeyboardView(this);
    botKeyboard_->hide();
    botKeyboard_->onPress = [this](const ReplyKeyboard& keyboard, const TelegramButton& button) {
        pressKey(keyboard, button);
    };
    column->addWidget(botKeyboard_);
}

// The screen owns sending, the reply and the edit: the bar hands over
// its text and keys and shows the state the screen gives it.
void ConversationScreen::wireComposer() {
    input_->onSend = [this](QString text, StyleRanges styles) {
        // The emoji map is read before the text is moved into the task. In the other order
        // customEmoji() would be asked about an emptied string and the custom emoji would be lost
        // from the message.
        CustomEmojiMap emoji = input_->customEmoji(text);
        tasks_.spawn(send(std::move(text), std::move(styles), {}, input_->mentions(), std::move(emoji)));
    };
    input_->onEscape = [this] { escape(); };
    input_->onEditLast = [this] { editLast(); };
    // Pasted files take the field's text as their caption.
    input_->onFiles = [this](const QStringList& paths) {
        std::vector<DesktopFile> files;
        for (const QString& path : paths) files.push_back(DesktopFile::of(path));
        tasks_.spawn(sendDesktopFiles(std::move(files), false, true));
    };
    // The send menu's entries: without sound, scheduling and translating.
    input_->onSendWith = [this](QString text, StyleRanges styles, SendOptions how) {
        CustomEmojiMap emoji = input_->customEmoji(text);
        tasks_.spawn(send(std::move(text), std::move(styles), how, input_->mentions(), std::move(emoji)));
    };
    input_->onSchedule = [this](QString text) { return schedule(std::move(text)); };
    // Translating the draft is offered only where the service translates.
    if (translator_->offered())
        input_->onTranslate = [this](QString text) { return translateDraft(std::move(text)); };
    input_->draftLanguage = translator_->draftLanguage();
    // A language found for this chat later becomes the draft's.
    if (uses_.chatLanguages)
        draftLanguageWatch_ = uses_.chatLanguages->listen(
            [this](const ChatLanguages::Languages&) { input_->draftLanguage = translator_->draftLanguage(); });
    input_->translateHintsShown = [this] { return uses_.settings().translateHintsShown; };
    input_->setTranslateHintsShown = [this](int n) { uses_.settingsControl->setTranslateHintsShown(n); };
    input_->loadLinkPreview = [this](QString url) { return uses_.historyMarks->linkPreview(std::move(url)); };
    // The network is not known yet, so the bar starts with the rule for an unknown one. The
    // listener of the chat list in startUp() sets it again as soon as the chat's row arrives, and
    // whenever that row changes.
    input_->setLinkFollowing(linkFollowingOf(std::nullopt));
    input_->onVoice = [this](VoiceRecording recording) {
        tasks_.spawn(sendVoice(std::move(recording.path),
                               std::chrono::duration_cast<std::chrono::milliseconds>(recording.duration),
                               std::move(recording.waveform)));
    };
    // Round videos are recorded on the phone look only.
    if (!Theme::of(this).desktop)
        input_->setOnRound([this](RoundRecording recording) { tasks_.spawn(sendRound(std::move(recording))); });
    // The desktop picks files into the send-files box; the phone keeps the
    // bar's own attachment sheet.
    if (Theme::of(this).desktop) input_->onAttach = [this] { tasks_.spawn(attach()); };
    input_->onTyping = [this](bool typing) { tasks_.spawn(uses_.timeline->setTyping(chatId_, typing)); };
    // The bar may have come up with a kept draft that answers a message. The hand-off takes that
    // reply over, because from now on the bar's view is written from the hand-off's target in
    // showCompose() and a reply known to the bar alone would be overwritten.
    handOff_->setDraftReply(input_->view().replyTo);
}

void ConversationScreen::buildVeils() {
    // On the phone the rows fade under the header and the bottom bar.
    if (!Theme::of(this).desktop) {
        const VeilGeometry top = topVeilOf(0, devicePixelRatioF());
        topVeil_ = new WallpaperVeil(top.opacities, top.stops, this);
        topVeil_->setObjectName(QStringLiteral("chat-top-veil"));
        // Built with no height, since the bars below the list have not been laid out yet.
        // placeVeils() works out the real height and sets the mask again before the veil is of any
        // use.
        const VeilGeometry bottom = bottomVeilOf(0, 0);
        bottomVeil_ = new WallpaperVeil(bottom.opacities, bottom.stops, this);
        bottomVeil_->setObjectName(QStringLiteral("chat-bottom-veil"));
        // The veils follow the list wherever the layout puts it.
        list_->installEventFilter(this);
    }
}

// Taps, menus, double taps, swipes and reading from the list.
void ConversationScreen::wireList() {
    MessageListCallbacks callbacks;
    callbacks.loadOlder = [this]() { return uses_.timeline->loadOlder(chatId_); };
    callbacks.historyFailed = [this] {
        ErrorLog::noteShown(QStringLiteral("the history of ") + chatId_ + QStringLiteral(" could not be loaded"),
                            QStringLiteral("chat history"));
    };
    callbacks.reading = [this](const ChatMessagePtr& m, bool atEnd) { reading(m, atEnd); };
    callbacks.newestVisible = [this](const std::optional<QDateTime>& time) { pins_->newestVisible(time); };
    // The pins take the direction the other way round: for them true means towards the newer end.
    // A scroll up into the history arrives as true and is passed on as false.
    callbacks.userScroll = [this](bool towardOlder) { pins_->userScrolled(!towardOlder); };
    list_->setCallbacks(std::move(callbacks));
    connect(list_, &bubble::BubbleListView::tapped, this, &ConversationScreen::onTap);
    connect(list_, &bubble::BubbleListView::menuRequested, this, [this](int row, const QPainterPath& outline) {
        const ChatMessagePtr m = list_->messageAt(row);
        if (!m) return;
        // A menu opened with the pointer appears at that point. One asked for without a pointer
        // has none, and the middle of the bubble's outline stands in. Both are screen coordinates
        // at this stage.
        const std::optional<QPointF> pointer = list_->menuPoint();
        const QPoint at = pointer ? list_->viewport()->mapToGlobal(pointer->toPoint())
                                  : outline.boundingRect().center().toPoint();
        // The list gives the outline on the screen; the menu takes it in the viewport.
        const QPoint origin = list_->viewport()->mapToGlobal(QPoint(0, 0));
        // The outline is shifted by the viewport's place on the screen. With the viewport at (300,
        // 120), a bubble whose outline starts at (340, 200) is handed over as starting at (40,
        // 80). The pointer already is in the viewport's coordinates and goes along unchanged.
        openMenu(find(m->id), at, pointer, outline.translated(-origin.x(), -origin.y()));
    });
    // A double tap is the quick reaction on the phone look.
    list_->setDoubleTapEnabled(!Theme::of(this).desktop);
    connect(list_, &bubble::BubbleListView::doubleTapped, this, [this](int row) {
        // Rows without a message give null and end here. The others are looked up by id, so the
        // reaction applies to the message's present state.
        if (const ChatMessagePtr m = list_->messageAt(row)) doubleTap(find(m->id));
    });
    connect(list_, &MessageListView::selectionTapped, this, &ConversationScreen::toggleChosen);
    connect(list_, &MessageListView::swipedReply, this, [this](const QString& id) { startReply(find(id)); });
    connect(list_, &MessageListView::doubleClicked, this, [this](const QString& id) {
        if (!selecting()) doubleClick(find(id));
    });
}

// Runs at the end of build() and again when the style, the palette or the parent changes. A new
// parent can bring another theme, so the colours are read afresh each time and nothing from an
// earlier run is relied on.
void ConversationScreen::restyle() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    header_->restyle();
    pinsBar_->restyle();
    composeStrip_->restyle();
    selection_->restyle();
    QPalette link = botKeyboardButton_->palette();
    link.setColor(QPalette::ButtonText, theme.colors.accentText);
    botKeyboardButton_->setPalette(link);
    QPalette bar = readOnlyBar_->palette();
    bar.setColor(QPalette::Button, theme.colors.background);
    bar.setColor(QPalette::Window, theme.colors.background);
    bar.setColor(QPalette::ButtonText, theme.colors.accentText);
    readOnlyBar_->setPalette(bar);
    encryptedBar_->setPalette(bar);
    list_->setRussian(l10n.isRussian());
    list_->setSwipeEnabled(!theme.desktop);
}

void ConversationScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange) {
        if (header_) restyle();
    }
    if (event->type() == QEvent::ParentChange) followColumns();
}

void ConversationScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followColumns();
    // Snacks float over the composer and the bars beside it, not on them.
    SnackHost::of(this)->liftOver(this, [this] {
        // QRect's bottom() is the last row inside the rectangle, hence the extra 1. In a screen
        // 800 high whose list ends at row 699, the bars below take 800 - 699 - 1 = 100 pixels.
        // Before the list exists the height is 0. It is computed at each call, so the notice
        // follows a composer that grows.
        const int bars = list_ ? height() - list_->geometry().bottom() - 1 : 0;
        return bars + scaledPixels(this, kConversationMetrics.snackOverBars);
    });
    // The page sets its openers (the info's) after making the screen, when
    // the chat may already be known.
    refreshHeader();
    // On the desktop a chat opened from the list is typed into at once:
    // the keys would otherwise go to the list's search.
    if (columns_ && input_ && input_->isVisibleTo(this) && !isAncestorOf(QApplication::focusWidget()))
        input_->focusField();
}

void ConversationScreen::followColumns() {
    DesktopColumnScope* scope = DesktopColumnScope::maybeOf(this);
    // Called on showing, on a change of parent and by the scope's own signal. The connection is
    // made anew only when the scope is a different one; otherwise each signal would add a further
    // connection and the calls would multiply. The back arrow is set on each call, since the
    // number of columns can change within the same scope.
    if (scope != columns_) {
        columns_ = scope;
        columnsWatch_ = {};
        if (scope) columnsWatch_ = connect(scope, &DesktopColumnScope::changed, this, [this] { followColumns(); });
    }
    if (header_) header_->setBackShown(DesktopColumnScope::oneColumnOf(this));
}

void ConversationScreen::goBack() {
    // A recording in progress has the first word and can keep the screen open. After that a page
    // on a stack is popped, which is how the screen sits on the phone, and only when there was no
    // page to pop does the pane close.
    if (input_ && input_->recordPanel()->holdsLeave()) return;
    if (PageStack::popPageOf(this)) return;
    if (uses_.paneActive && uses_.paneActive()) uses_.pane->close();
}

void ConversationScreen::leavePane() {
    if (!uses_.paneActive || !uses_.paneActive()) return;
    // A forum's topic took the place of the forum's topics in the pane: they come back.
    if (summary_ && summary_->forumId && uses_.open.section) {
        uses_.open.section(this, Section{SectionKind::forum, *summary_->forumId,
                                         {summary_->forumTitle.value_or(QString())}, false});
        return;
    }
    uses_.pane->close();
}

void ConversationScreen::escape() {
    const ChatMessagePtr& edited = handOff_->editing();
    // The facts are collected here and escapeStep() decides which of them counts first. One press
    // carries out one step, so with a search open over a waiting reply the user needs a press for
    // each.
    EscapeState state;
    state.desktop = Theme::of(this).desktop;
    state.searchOpen = search_ && search_->active();
    state.chosen = selecting();
    state.textSelected = historySelection_ && historySelection_->hasText();
    state.editing = bool(edited);
    // Both texts are compared after trimming, so a space added at the end of the edited text is no
    // change. "hello " against "hello" ends the edit without a question, while "hello!" asks
    // first.
    state.editChanged = edited && trimmedText(input_->text()) != trimmedText(edited->text);
    state.replyTarget = handOff_->replyTo() || handOff_->draftReply();
    state.fieldEmpty = input_->text().isEmpty();
    state.forwardWaiting = handOff_->forward().has_value();
    state.paneActive = uses_.paneActive && uses_.paneActive();
    switch (escapeStep(state)) {
    case EscapeStep::none: return;
    case EscapeStep::closeSearch: closeSearch(); return;
    case EscapeStep::endSelection: clearChosen(); return;
    case EscapeStep::clearTextSelection: historySelection_->clear(); return;
    case EscapeStep::askCancelEdit: tasks_.spawn(cancelEditAsked(edited)); return;
    case EscapeStep::endEdit:
    case EscapeStep::clearReply: cancelCompose(); return;
    case EscapeStep::dropForward:
        // The hand-off is not told directly. Dropping the draft changes the store, and the
        // listener from the constructor then finds no entry for this chat and reports an empty
        // forward.
        if (forwards_) forwards_->drop(chatId_);
        return;
    case EscapeStep::closePane:
        if (input_ && input_->recordPanel()->holdsLeave()) return;
        leavePane();
        return;
    }
}

QCoro::Task<void> ConversationScreen::cancelEditAsked(ChatMessagePtr message) {
    // Named first: GCC 12 destroys a task made inside co_await twice.
    QCoro::Task<bool> question = questions_.cancelEdit ? questions_.cancelEdit() : unansweredQuestion();
    auto asked = tasks_.run(std::move(question));
    const bool yes = co_await std::move(asked);
    // The edit may have ended or moved to another message meanwhile.
    const ChatMessagePtr& edited = handOff_->editing();
    // Compared by id and not by pointer, since the feed may have replaced the message with a newer
    // object while the question was open. An edit of another message started in the meantime goes
    // on untouched.
    if (!yes || !edited || !message || edited->id != message->id) co_return;
    cancelCompose();
    input_->focusField();
}

bool ConversationScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeVeils();
    if (watched == list_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeSearchLayers();
    if (watched == input_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeMentionPanel();
    return QWidget::eventFilter(watched, event);
}

// The unread answer is the single wait in this function. What follows it runs without suspension,
// so the feeds, the jumps and the drafts are subscribed in one turn of the event loop, and the
// first messages find the list already told where to open.
QCoro::Task<void> ConversationScreen::startUp() {
    // The unread answer decides where the list opens; the messages follow it.
    // Their window opens first all the same: where the stored events stop
    // short of the unread part, the answer is read from that window.
    std::shared_ptr<MessageListFeed> opening = uses_.timeline->watchMessages(chatId_);
    std::optional<UnreadStart> unread;
    try {
        unread = co_await tasks_.run(uses_.timeline->unreadStart(chatId_));
    } catch (const TaskCancelled&) {
        // A cancelled wait means the screen is going, so the exception has to travel on and end
        // the coroutine; carrying on would subscribe on behalf of a dying screen. Other failures
        // merely cost the unread mark, and the chat opens without it.
        throw;
    } catch (...) {
        unread.reset();
    }
    const bool jumping = jumps_->has(chatId_);
    // A waiting jump decides where the list stands. The unread mark is still set, but the second
    // argument tells the list not to open at it. Reading is held as well, until takeJump()
    // settles, so that passing rows are not marked as read on the way.
    list_->setUnreadFrom(unread ? std::optional<QString>(unread->eventId) : std::nullopt, !jumping);
    // Opened for a jump: no read positions until it settles.
    if (jumping) list_->setHoldReading(true);
    chatsFeed_ = uses_.chatList->watchChats();
    chatsSub_ = chatsFeed_->listen([this](const ChatRows& rows) {
        ChatSummaryPtr found;
        for (const auto& row : rows)
            if (row && row->id == chatId_) found = row;
        // Compared by pointer: a row that changed comes as a new object. The list of chats reports
        // whenever any chat changes, so without this test each message elsewhere would refresh the
        // whole screen. When the row is absent, summary_ becomes null and the parts below return
        // to their state for an unknown chat.
        if (found == summary_) return;
        summary_ = found;
        // In the saved messages a scheduled message is a reminder.
        if (summary_ && (summary_->isSaved || summary_->isTelegramSaved))
            input_->scheduleLabel = AppLocalizations::of(this).text("scheduleReminderTitle");
        else
            input_->scheduleLabel.reset();
        input_->setLinkFollowing(linkFollowingOf(summary_ ? std::optional(summary_->network) : std::nullopt));
        list_->setInGroup(summary_ && !summary_->isDirect);
        // An unknown chat counts as a group here, unlike in setInGroup() just above, where it does
        // not. The user's own id may still be empty at this point; the listener of the chat
        // details repeats this call once it is known.
        list_->setReactionPeople(!summary_ || !summary_->isDirect, details_ ? details_->ownUserId : QString());
        list_->setMentionCount(summary_ ? int(summary_->mentionCount) : 0);
        watchPartner();
        if (posts_) posts_->setChat(summary_);
        if (polls_) polls_->setChat(summary_);
        if (commands_) commands_->setChat(summary_);
        if (botHelp_) botHelp_->setChat(summary_);
        if (summary_ && uses_.botChats)
            tasks_.spawn(uses_.botChats.store->open(*summary_, uses_.telegramGroups));
        list_->setTelegramChat(summary_ && summary_->network == ChatNetwork::telegram);
        refreshHeader();
        refreshBanner();
        refreshBottom();
        refreshKeyboard();
        refreshSearch();
        askExportOffered();
        noteCustomEmojiUse();
        if (bots_) bots_->summaryChanged();
        Q_EMIT summaryChanged();
    });
    pinsFeed_ = uses_.pinnedMessages->watchPinnedMessages(chatId_);
    pinsSub_ = pinsFeed_->listen([this](const PinnedMessages& pins) {
        pins_->setPinned(pins);
    });
    detailsFeed_ = uses_.groups->watchChatDetails(chatId_);
    detailsSub_ = detailsFeed_->listen([this](const std::optional<ChatDetails>& details) {
        details_ = details;
        refreshMentions();
        list_->setReactionPeople(!summary_ || !summary_->isDirect, details_ ? details_->ownUserId : QString());
    });
    // The window was opened at the start, but it is listened to only now. The list gets its first
    // messages after setUnreadFrom(), and the listeners for the chat's row, the pins and the
    // details are already in place.
    messagesFeed_ = std::move(opening);
    messagesSub_ = messagesFeed_->listenChanges(
        [this](const MessageList& messages, const RowChanges& changes) { setMessages(messages, changes); },
        [this](std::exception_ptr error) { messagesFailed(error); });
    // takeJump() turns requests away until this is set. It has to be raised before the listener
    // below is added, so that a request already waiting can be taken once that listener is called.
    started_ = true;
    jumpsSub_ = jumps_->requests().listen([this](const ChatJumps::Requests&) { takeJump(); });
    // The header's status: the connection, the verified people, the partner's presence.
    auto connectionChanged = [this](const AsyncValue<ConnectionStatus>& status) {
        connection_ = status.value();
        refreshHeader();
    };
    connectionSub_ = uses_.connection.follow(connectionChanged);
    auto verifiedChanged = [this](const AsyncValue<std::set<QString>>& people) {
        verifiedPeople_ = people.value().value_or(std::set<QString>{});
        refreshHeader();
    };
    verifiedSub_ = uses_.verifiedPeople.follow(verifiedChanged);
    blockedFeed_ = uses_.blocking->watchBlockedUsers();
    if (blockedFeed_)
        blockedSub_ = blockedFeed_->listen([this](const std::set<QString>& blocked) {
            blocked_ = blocked;
            refreshBottom();
        });
    if (drafts_) {
        // The draft kept at opening is the baseline. The composer was made with the same draft
        // store, so a first report that brings this very draft is no change and must not write
        // into the field.
        keptDraft_ = drafts_->of(chatId_);
        draftsSub_ = drafts_->drafts().listen([this](const std::map<QString, ChatDraft>& all) {
            const auto it = all.find(chatId_);
            std::optional<ChatDraft> next = it == all.end() ? std::nullopt : std::optional<ChatDraft>(it->second);
            if (next == keptDraft_) return;
            // The old and the new draft are both handed on. The hand-off needs the old one to see
            // whether the field still shows it; text the user has changed since is not to be
            // replaced by a draft that arrives from elsewhere.
            std::optional<ChatDraft> previous = std::exchange(keptDraft_, next);
            // The field shows a kept draft that arrives, unless the user changed it.
            if (input_) handOff_->draftChanged(previous, next);
        });
    }
    // Leaving the app keeps the field's draft and sends it out at once.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && input_) input_->releaseDraft();
    });
}

void ConversationScreen::messagesFailed(std::exception_ptr error) {
    // The pane says so; the log has why.
    ErrorLog::noteShown(QStringLiteral("the messages of ") + chatId_ + QStringLiteral(" could not be shown: ") +
                            describeError(error),
                        QStringLiteral("chat history"));
    list_->setFailed(true);
}

void ConversationScreen::armNextDay() {
    // Set for the time left in the day: ten minutes when it is 23:50. When it fires, the list gets
    // the same messages with an empty set of changes and a new "now", which is enough for what
    // depends on the date to be drawn again.
    nextDay_ = clock_->startTimer(untilNextDay(clock_->now()), [this] {
        // The same messages on the new day; the next night is armed from
        // the event loop, not inside this timer's own call.
        list_->setMessages(shownMessages(), RowChanges{}, localNow(*clock_));
        QMetaObject::invokeMethod(this, [this] { armNextDay(); }, Qt::QueuedConnection);
    });
}

void ConversationScreen::setMessages(const MessageList& messages, const RowChanges& changes) {
    list_->setFailed(false);
    // The index and the keyboard watch are brought up to date first. find() reads the index, and
    // the selection's clean-up, the compose strip and the bot keyboard further down rely on them.
    // Feeding them later would judge the new messages by the old state.
    index_.apply(messages, changes);
    keyboardWatch_.apply(messages, changes);
    if (startBar_) startBar_->refresh(summary_, ownMessagesShown());
    if (updateCards_) updateCards_->setMessages(messages, changes);
    // A message of the user's that could not be sent shows its mark; the
    // log has it too, once (its text stays out). Only new and changed
    // messages can be newly failed.
    const auto noteFailure = [&](const ChatMessagePtr& m) {
        // insert() sits at the end of the condition, so only failed messages of the user's own
        // enter the set. Its second value is true the first time a key comes in; a later update of
        // the same failed message is therefore not logged again.
        if (m && m->isMine && (m->status == MessageStatus::error || m->status == MessageStatus::failed) &&
            notedFailures_.insert(messageKey(m)).second)
            ErrorLog::noteShown(QStringLiteral("a message to ") + chatId_ + QStringLiteral(" was not sent (") +
                                    (m->status == MessageStatus::failed ? QStringLiteral("the network refused it")
                                                                        : QStringLiteral("the server refused it")) +
                                    QStringLiteral(")"),
                                QStringLiteral("send"));
    };
    // The positions refer to the new list, for moved messages the place they moved to. An index
    // beyond the list is skipped. A first load reports its messages as inserted, so failures from
    // before the opening are seen too.
    for (const auto* touched : {&changes.inserted, &changes.updated})
        for (std::size_t i : *touched)
            if (i < messages.size()) noteFailure(messages[i]);
    for (const auto& move : changes.moved)
        if (move.to < messages.size()) noteFailure(messages[move.to]);
    list_->setMessages(messages, changes, localNow(*clock_));
    if (media_) media_->refresh();
    // Armed with the first messages and kept running by armNextDay() itself. The test keeps each
    // later update from starting the timer over.
    if (!nextDay_ || !nextDay_->isActive()) armNextDay();
    // What arrives while the user sits at the newest message is read at once.
    if (atEnd_) readEnd();
    handOff_->messagesChanged();
    // A message that was deleted or replaced under a new id leaves the selection here. Without
    // this, the selection's count would include messages that no action can reach any more.
    selection_->keepOnly([this](const QString& id) { return find(id) != nullptr; });
    refreshCompose();
    refreshKeyboard();
}

// The list runs from the newest to the oldest, so the first match is the name the person used
// last. Someone who has not written in the loaded part is named by the plain id, which the caller
// can still show.
QString ConversationScreen::knownNameOf(const QString& userId) const {
    // A link's words are the sender's to choose, so they never name a person.
    for (const ChatMessagePtr& m : shownMessages())
        if (m && m->senderId == userId && !m->senderName.isEmpty()) return m->senderName;
    return userId;
}

// Returns a reference into the feed, or to an empty static list before anything came. Callers can
// loop over it without a test, but must not hold it across a wait, as the feed may have put other
// messages in its place by then.
const MessageList& ConversationScreen::shownMessages() const {
    static const MessageList none;
    return messagesFeed_ && messagesFeed_->value() ? *messagesFeed_->value() : none;
}

ChatMessagePtr ConversationScreen::find(const QString& eventId) const { return index_.find(eventId); }

std::vector<ChatMessagePtr> ConversationScreen::albumOf(const ChatMessagePtr& message) const {
    if (!message) return {};
    if (!message->album) return {message};
    std::vector<ChatMessagePtr> out;
    for (const auto& m : shownMessages())
        if (m && m->album && m->album->id == message->album->id && m->senderId == message->senderId) out.push_back(m);
    // The list runs newest first, so an album of three is met as index 2, 1, 0 and sorted back to
    // 0, 1, 2. The sender is compared along with the album's id, so equal ids from two people do
    // not merge. An item that is no longer in the list comes back alone, which keeps the result
    // from being empty for a given message.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->album->index < b->album->index; });
    if (out.empty()) out.push_back(message);
    return out;
}

std::vector<ChatMessagePtr> ConversationScreen::chosenMessages() const {
    // Oldest first.
    std::vector<ChatMessagePtr> out;
    for (auto it = shownMessages().rbegin(); it != shownMessages().rend(); ++it)
        if (*it && selection_->has((*it)->id)) out.push_back(*it);
    return out;
}

// Builds the whole header from the members at each call. The listeners for the connection, the
// presence, the verified people and the chat's row each store their own value and then call this,
// so the order in which they arrive makes no difference.
void ConversationScreen::refreshHeader() {
    header_->showChat(summary_.get(), title_);
    const bool saved = summary_ && (summary_->isSaved || summary_->isTelegramSaved);
    const bool desktop = Theme::of(this).desktop;
    // The phone shows search in the header only where the More button is not.
    header_->setOffers(summary_ && (desktop || saved), callButton_ && callButton_->offered(summary_.get()),
                       onInfo && summary_ && !saved);
    const ServiceAccountIds ids = uses_.serviceAccounts ? uses_.serviceAccounts() : ServiceAccountIds{};
    ChatStatusFacts facts;
    facts.presence = partnerPresence_;
    facts.telegramSubtitle = telegramSubtitle_;
    facts.now = localNow(*clock_);
    facts.ids = ids;
    header_->setStatusFacts(facts);
    header_->setConnection(connection_);
    const bool verified = summary_ && chatWearsVerifiedBadge(*summary_, verifiedPeople_, ids);
    const bool serviceAccount = summary_ && summary_->isVerified(ids);
    header_->setVerified(verified, verifiedBadgeLabel(AppLocalizations::of(this), serviceAccount));
}

std::optional<QString> ConversationScreen::shownPin() const { return pins_->shownPin(); }

void ConversationScreen::refreshPins() { pins_->setSuppressed(selecting()); }

ComposeTarget ConversationScreen::composeTarget() const { return handOff_->target(); }

std::optional<TelegramQuote> ConversationScreen::replyQuote() const { return handOff_->replyQuote(); }
const ChatMessagePtr& ConversationScreen::replyTo() const { return handOff_->replyTo(); }
const ChatMessagePtr& ConversationScreen::editing() const { return handOff_->editing(); }
const std::optional<ForwardDraft>& ConversationScreen::pendingForward() const { return handOff_->forward(); }

void ConversationScreen::showCompose() {
    if (!input_) return;
    input_->setView(composerViewFor(input_->view(), composeTarget(), sendByCtrlEnter_));
}

void ConversationScreen::refreshCompose() {
    showCompose();
    composeStrip_->showTarget(composeTarget(), selecting());
}

void ConversationScreen::refreshSelection() {
    const bool on = selecting();
    if (corner_) corner_->setEnabled(!on);
    // refreshSearch(), called next, sets the header again and hides it when the search is open.
    // Leaving the selection during a search therefore does not bring the chat's header back over
    // the search header.
    header_->setVisible(!on);
    refreshSearch();
    selection_->showChosen(chosenMessages());
    refreshKeyboard();
    refreshBottom();
    // No set at all means the list is not in selection mode, while a set, even an empty one, means
    // it is. The two must not be mixed up, or the list would keep its check marks after the mode
    // has ended.
    list_->setSelected(on ? std::optional<std::set<QString>>(selection_->chosen()) : std::nullopt);
    if (historySelection_) historySelection_->setSelectionMode(on);
    refreshPins();
    refreshCompose();
}

// ---- reading and jumps

void ConversationScreen::reading(const ChatMessagePtr& message, bool atEnd) {
    atEnd_ = atEnd;
    if (atEnd) {
        // Forgets which message was reported last, so that arriving at the end reports the newest
        // one again even if it is the same. The repeated calls from setMessages() keep the id and
        // stay quiet for a message already reported.
        readEndId_.clear();
        readEnd();
        return;
    }
    if (message) reading_->seen(message->id, false);
}

void ConversationScreen::readEnd() {
    // Walks from the newest message past those still being sent and those whose id starts with
    // "~". With [sending, delivered, older] the second one becomes the read position. The id goes
    // to reading_ with true, which marks the end of the chat, unlike the false in reading().
    const auto newest = std::find_if(shownMessages().begin(), shownMessages().end(), [](const ChatMessagePtr& m) {
        return m && m->status != MessageStatus::sending && !m->id.startsWith(u'~');
    });
    if (newest == shownMessages().end() || (*newest)->id == readEndId_) return;
    readEndId_ = (*newest)->id;
    reading_->seen(readEndId_, true);
}

bool ConversationScreen::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // These four events are the ones that can change whether the user is looking at the chat. Each
    // of them works the answer out again instead of flipping a stored flag, so a window that is
    // activated while the screen is hidden still counts as not watched. Posts and polls are
    // resumed only when the answer is yes.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Read only while the chat is on screen in the window the user works in.
        if (reading_) reading_->setWatching(isVisible() && isActiveWindow());
        // Inline videos and GIFs hold while the viewer lies over the chat.
        if (media_) media_->setWatching(isVisible() && isActiveWindow() && !viewer_);
        if (posts_ && isVisible() && isActiveWindow()) posts_->resume();
        if (polls_ && isVisible() && isActiveWindow()) polls_->resume();
        break;
    default:
        break;
    }
    return handled;
}

void ConversationScreen::takeJump() {
    if (!started_) return;
    // Taking removes the request, so it is served once even though the listener is called for each
    // change of the store. Requests for other chats give nothing here and stay where they are.
    const auto eventId = jumps_->take(chatId_);
    if (!eventId) return;
    tasks_.spawn([](ConversationScreen* self, QString id) -> QCoro::Task<> {
        // The list may still be placing itself: a few turns more before the
        // request is dropped; reading waits until the jump settles.
        // Not on the way out of a screen that is gone.
        const CancelToken alive = self->tasks_.token();
        // The destructor runs on each way out: a jump that arrived, the tries used up, or an
        // exception. Leaving reading on hold would mean that this chat is not marked as read any
        // more. The token is copied because self may no longer be valid when a cancelled coroutine
        // unwinds.
        struct Settle {
            ConversationScreen* self;
            CancelToken alive;
            ~Settle() {
                if (!alive.cancelled()) self->list_->setHoldReading(false);
            }
        } settle{self, alive};
        // The first try comes at once, and a pause precedes each further one. Ten tries thus span
        // nine turns of the event loop. showMessage() answers false while the message cannot be
        // shown yet, and the first true ends the loop.
        for (int attempt = 0; attempt < kJumpTries; ++attempt) {
            if (attempt > 0) {
                auto turn = pauseFor(std::chrono::milliseconds(0));  // the next frame
                co_await self->tasks_.run(std::move(turn));
            }
            auto showing = self->showMessage(id);
            if (co_await std::move(showing)) break;
        }
    }(this, *eventId));
}

QCoro::Task<bool> ConversationScreen::showMessage(QString eventId) {
    co_return co_await tasks_.run(list_->showMessage(eventId));
}

QCoro::Task<void> ConversationScreen::jumpToDate() {
    const auto day = co_await tasks_.run(questions_.jumpDate(clock_->now().date()));
    if (!day) co_return;
    std::optional<QString> since;
    // The found id comes back through a reference to since. That holds because since lives in this
    // coroutine's frame, which stays until the inner task has ended. run() itself can return no
    // more than whether the action went through.
    const bool ok = co_await run([](ConversationScreen* self, QDate d, std::optional<QString>& out) -> QCoro::Task<void> {
        out = co_await self->uses_.search->messageSince(self->chatId_, d.startOfDay());
    }(this, *day, since));
    if (!ok) co_return;
    // An answer without a message is not a failure: the search worked, and no message was found
    // from that day on. A failed search has already been told by run(), so the two cases do not
    // show two notices.
    if (!since) {
        replaceSnack(this, AppLocalizations::of(this).text("jumpNoMessagesForDay"));
        co_return;
    }
    // The day's first row is shown, not lit.
    co_await goTo(*since, false);
}

QCoro::Task<void> ConversationScreen::jumpToFound(QString eventId) {
    // The search header shows its ring until the list stands at the message.
    struct Busy {
        ConversationScreen* self;
        CancelToken alive;
        ~Busy() {
            if (!alive.cancelled()) self->refreshSearch();
        }
    } busy{this, tasks_.token()};
    // A QCoro task starts at once, so goTo() has raised dateJumps_ by the time refreshSearch()
    // reads it and the ring appears before the wait. Awaiting goTo() in one step would leave no
    // place for that refresh. When it ends, its count falls first, and the guard above then
    // refreshes the header without the ring.
    auto going = goTo(std::move(eventId), true);
    refreshSearch();
    co_await std::move(going);
}

QCoro::Task<void> ConversationScreen::goTo(QString eventId, bool light) {
    // Overlapping loads keep the search busy until the last one ends, failed or not.
    const RunningCount jumping(tasks_, dateJumps_);
    co_await tasks_.run(list_->showMessage(std::move(eventId), light));
}

void ConversationScreen::searchFailed(const ChatException& error) { showChatError(this, error); }

// ---- errors and closing

QCoro::Task<bool> ConversationScreen::run(QCoro::Task<void> action) {
    // The common way for actions that can fail. True means the action went through. A service
    // error gives false after the user was told, or after the screen was closed when the chat is
    // gone. Other exceptions, the cancellation of the task among them, pass through, so callers
    // need no test for a screen that is closing.
    try {
        co_await tasks_.run(std::move(action));
        co_return true;
    } catch (const ChatException& e) {
        if (e.error() == ChatError::chatGone) closeGone();
        else showChatError(this, e);
        co_return false;
    }
}

void ConversationScreen::closeGone() {
    // The gone chat can be reported twice, by the leaving feed and by a failing action; the flag
    // lets the first one through. deleteChat() raises it in advance, so a deletion by the user
    // takes this early return and shows no notice.
    if (closing_) return;
    closing_ = true;
    // The notice is shown by the window and not by this screen, since closed() below leads to the
    // screen being taken away.
    showSnack(window(), AppLocalizations::of(this).text("errorChatGone"));
    Q_EMIT closed();
}

// ---- composing and sending

void ConversationScreen::startReply(const ChatMessagePtr& message) { handOff_->reply(message); }

QCoro::Task<void> ConversationScreen::quoteReply(ChatMessagePtr message, QString words) {
    // Words selected in the message are the quote; else the user marks it.
    std::optional<TelegramQuote> quote = quoteOfWords(message->text, words);
    if (!quote && questions_.pickQuote) {
        auto picking = tasks_.run(questions_.pickQuote(message));
        quote = co_await std::move(picking);
    }
    if (!quote) co_return;
    // The message may have gone while the picker was open.
    const ChatMessagePtr now = find(message->id);
    if (!now) co_return;
    handOff_->quoteReply(now, *quote);
}

void ConversationScreen::startEdit(const ChatMessagePtr& message) { handOff_->edit(message); }

void ConversationScreen::editLast() {
    // The newest own text that the server has; on equal times the one nearer
    // the newest end of the list.
    if (const ChatMessagePtr last = newestEditable(shownMessages())) startEdit(last);
}

void ConversationScreen::cancelCompose() { handOff_->cancel(); }

QCoro::Task<void> ConversationScreen::send(QString text, StyleRanges styles, SendOptions how,
                                          std::vector<Mention> mentions, CustomEmojiMap emoji) {
    // Kept to see whether trimming changed the text. Styles are ranges in the text as it was
    // typed: in " hi" the word covers 1 to 3, in "hi" it covers 0 to 2. After a change the ranges
    // would mark the wrong letters, so they are dropped.
    const QString given = text;
    text = text.trimmed();
    // An empty text is let through in one case, when a forward waits and no edit is open; the
    // forward is then sent alone further down. An edit to nothing is ignored and stays open.
    if (text.isEmpty() && (handOff_->editing() || !handOff_->forward())) co_return;
    if (panels_) panels_->sent();
    // Styles belong to the text they were taken with.
    if (given != text) styles.clear();
    if (handOff_->editing()) {
        // An edit carries no custom emoji: they go as their alt texts.
        for (const auto& [unit, custom] : emoji) text.replace(unit, custom.alt);
        // Copied, because editing() returns a reference to whatever is being edited at the moment,
        // and that can change while the service answers.
        const ChatMessagePtr target = handOff_->editing();
        // Nothing was changed, so the edit just ends and the service is not asked. Styles count as
        // a change of their own, as the same words may have been made bold.
        if (text == target->text && styles.empty()) {
            cancelCompose();
            co_return;
        }
        if (co_await run(uses_.timeline->editText(chatId_, target->id, text, std::move(styles)))) {
            // The user may have gone on to edit another message during the wait. Only an edit of
            // the same message is ended, found by pointer or, when the feed has replaced the
            // object, by id. A failed edit keeps the field and its text.
            const ChatMessagePtr& editing = handOff_->editing();
            if (editing == target || (editing && editing->id == target->id)) cancelCompose();
        }
        co_return;
    }
    SendTextOptions options;
    if (handOff_->replyTo()) options.replyToId = handOff_->replyTo()->id;
    // The picked quote goes with this send only.
    options.quote = handOff_->takeQuote();
    options.styles = std::move(styles);
    options.silent = how.silent;
    options.noPreview = how.noPreview;
    // Names typed by hand join the mentions picked from the panel. A person who was picked is
    // found in the typed text as well; the comparison leaves such a pair as one entry.
    for (Mention& typed : typedMentionsOf(text))
        if (std::find(mentions.begin(), mentions.end(), typed) == mentions.end()) mentions.push_back(std::move(typed));
    options.mentions = std::move(mentions);
    options.emoji = std::move(emoji);
    SendTimings::shared().note((summary_ ? chatNetworkName(summary_->network) : QStringLiteral("chat")) +
                               (handOff_->replyTo() ? QStringLiteral(", reply") : QString()));
    // The answered message is remembered before the wait. handOff_->sent() gets it afterwards and
    // can tell the reply that went out from one the user has chosen since.
    const ChatMessagePtr answered = handOff_->replyTo();
    // The waiting forward goes right after the text, and leaves the store at once.
    std::optional<ForwardDraft> forward = forwards_ ? forwards_->take(chatId_) : std::nullopt;
    if (text.isEmpty()) {
        if (forward) co_await run(sendWaiting(*uses_.timeline, *forward, chatId_));
        co_return;
    }
    // The field empties once the send was handed over; a failed send keeps it.
    const bool sent = co_await run(uses_.timeline->sendText(chatId_, text, options));
    if (!sent) co_return;
    // The user can type on while the message is under way. The field is emptied only if it still
    // holds what was sent: "hello" sent and "hello again" in the field leaves the field alone. The
    // trimmed texts are compared, since the sent one was trimmed too.
    if (input_->text().trimmed() == text) {
        input_->setText(QString());
        input_->clearMentions();
        input_->clearDraftSoon();
    }
    handOff_->sent(answered);
    list_->scrollToBottom();
    if (forward) co_await run(sendWaiting(*uses_.timeline, *forward, chatId_));
}

// ---- the menu, selection and actions

void ConversationScreen::openMenu(const ChatMessagePtr& message, QPoint at, std::optional<QPointF> pointer,
                                  QPainterPath outline) {
    menu_->open(message, at, pointer, std::move(outline));
}

QCoro::Task<std::optional<MenuChoice>> ConversationScreen::askMenu(std::vector<MessageAction> actions) {
    return menu_->ask(std::move(actions));
}

const std::vector<QString>& ConversationScreen::menuReactions() const { return menu_->reactions(); }
const std::optional<LinkUnder>& ConversationScreen::menuLink() const { return menu_->link(); }
const std::vector<Person>& ConversationScreen::menuReaders() const { return menu_->readers(); }
bool ConversationScreen::menuIsGroup() const { return menu_->isGroup(); }
MessageMenu* ConversationScreen::openedMenu() const { return menu_->opened(); }

void ConversationScreen::doubleTap(const ChatMessagePtr& message) { reactions_->doubleTap(message); }

void ConversationScreen::doubleClick(const ChatMessagePtr& message) {
    // Failed messages stop here, as neither a reply nor a reaction can refer to them. The setting
    // is read at each double click, so a change applies without reopening the chat. A message
    // still being sent passes on, and the hand-off or the reactions decide about it.
    if (!message || message->status == MessageStatus::error || message->status == MessageStatus::failed) return;
    if (!uses_.settings().doubleClickReaction) {
        startReply(message);
        return;
    }
    reactions_->doubleClick(message);
}

void ConversationScreen::copyMessage(const ChatMessagePtr& message) {
    if (!message) return;
    // An album with one caption copies that caption, whichever item was pressed.
    QApplication::clipboard()->setText(messageCopyOf(*message, albumOf(message), Theme::of(this).desktop));
}

void ConversationScreen::act(const ChatMessagePtr& message, MenuChoice choice) { menu_->act(message, choice); }

namespace {

// The attachment's own name, else the path's last segment.
QString nameToSave(const ChatMessage& message, const QString& path) {
    const QString name = message.attachment ? message.attachment->name : QString();
    return name.isEmpty() ? path.section(u'/', -1) : name;
}

} // namespace

// The result has three forms: a path, nothing when the user cancelled the download, and an
// exception when it failed. The callers run it inside run(), which turns the exception into a
// notice, and leave quietly when there is no path.
QCoro::Task<std::optional<QString>> ConversationScreen::fetchFile(ChatMessagePtr message) {
    if (!downloads_) {
        std::optional<QString> path = co_await uses_.media->downloadAttachment(chatId_, message->id);
        co_return path;
    }
    // Through the downloads in flight, so the menu offers to cancel it
    // meanwhile; a cancel ends quietly, a failure is the service's error.
    std::optional<QString> path = co_await tasks_.run(downloads_->load(chatId_, message->id, true));
    if (!path)
        if (const auto failure = downloads_->failure(message->id)) throw ChatException(*failure);
    co_return path;
}

QCoro::Task<void> ConversationScreen::saveAs(ChatMessagePtr message) {
    // The shared pointer is passed into the coroutine, which keeps the file actions alive until
    // the save dialog has been answered, whatever becomes of the screen. The three functions after
    // this one hold their helpers in the same way.
    auto actions = fileActions_;
    co_await run([](ConversationScreen* self, ChatMessagePtr m, std::shared_ptr<DesktopFileActions> files)
                     -> QCoro::Task<void> {
        const std::optional<QString> fetched = co_await self->fetchFile(m);
        if (!fetched) co_return;
        const QString path = *fetched;
        // The dialog's answer is not told: a cancel is the user's own.
        co_await files->saveAs(path, nameToSave(*m, path));
    }(this, std::move(message), std::move(actions)));
}

QCoro::Task<void> ConversationScreen::copyImage(ChatMessagePtr message) {
    auto actions = fileActions_;
    co_await run([](ConversationScreen* self, ChatMessagePtr m, std::shared_ptr<DesktopFileActions> files)
                     -> QCoro::Task<void> {
        const std::optional<QString> fetched = co_await self->fetchFile(m);
        if (!fetched) co_return;
        const QString path = *fetched;
        co_await files->copyImage(path);
    }(this, std::move(message), std::move(actions)));
}

QCoro::Task<void> ConversationScreen::showInFolder(ChatMessagePtr message) {
    auto opener = fileOpener_;
    co_await run([](ConversationScreen* self, ChatMessagePtr m, std::shared_ptr<FileOpener> files)
                     -> QCoro::Task<void> {
        const std::optional<QString> fetched = co_await self->fetchFile(m);
        if (!fetched) co_return;
        QString path = *fetched;
        // A copy in the Downloads folder is what the user is shown, when one can be kept.
        if (const auto folder = downloadsFolder()) {
            try {
                // When keepIn() throws, the assignment does not take place and path still names
                // the fetched file, so the call below has a file to show in either case.
                path = keepIn(*folder, path);
            } catch (const FileSystemError&) {
                // The cached file is shown instead.
            }
        }
        co_await files->showInFolder(path);
    }(this, std::move(message), std::move(opener)));
}

QCoro::Task<void> ConversationScreen::saveToDevice(ChatMessagePtr message) {
    auto saver = mediaSaver_;
    std::optional<QString> type;
    bool saved = false;
    const bool ok = co_await run([](ConversationScreen* self, ChatMessagePtr m, std::shared_ptr<MediaSaver> to,
                                    std::optional<QString>& kind, bool& done) -> QCoro::Task<void> {
        const std::optional<QString> fetched = co_await self->fetchFile(m);
        if (!fetched) co_return;
        const QString path = *fetched;
        // The type comes from the attachment if it names one, else from the file's name, else it
        // is the general binary type. A picture without a declared type whose file is "a.png" thus
        // gets its type from the ending. Both results are references into the caller's frame,
        // because the notice after the save depends on them.
        kind = m->attachment && m->attachment->mimeType && !m->attachment->mimeType->isEmpty()
                   ? m->attachment->mimeType
                   : mimeOfName(path);
        if (!kind) kind = QStringLiteral("application/octet-stream");
        done = co_await to->save(path, kind, nameToSave(*m, path));
    }(this, std::move(message), std::move(saver), type, saved));
    if (!ok) co_return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString t = type.value_or(QString());
    // A download the user cancelled also gets here, since it is no error: run() returned true and
    // saved is still false, so the notice says that nothing was saved. The other three texts
    // depend on the type found above, and anything that is neither video nor image counts as a
    // file.
    const char* key = !saved                                      ? "savedNothing"
                      : t.startsWith(QLatin1String("video/")) ? "savedVideoToGallery"
                      : t.startsWith(QLatin1String("image/")) ? "savedPhotoToGallery"
                                                               : "savedFileToDownloads";
    replaceSnack(this, l10n.text(key));
}

QCoro::Task<void> ConversationScreen::translate(ChatMessagePtr message) {
    co_await translator_->translateMessage(std::move(message));
}

QCoro::Task<void> ConversationScreen::forwardMessages(std::vector<ChatMessagePtr> messages) {
    std::erase(messages, nullptr);
    if (messages.empty() || !questions_.pickForward) co_return;
    const std::optional<ForwardChoice> choice = co_await tasks_.run(questions_.pickForward());
    if (!choice || choice->chats.empty()) co_return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Two ways from here. Forwarding at once sends to each chosen chat with the comment and tells
    // about it. Otherwise nothing is sent yet: the messages are stored as a waiting forward for
    // the first chosen chat, and they go with that chat's next send.
    if (choice->sendNow) {
        std::vector<QString> ids, targets;
        for (const auto& m : messages) ids.push_back(m->id);
        for (const auto& c : choice->chats) targets.push_back(c->id);
        // A target that has gone is not this chat: its error is told and this chat stays.
        bool done = false;
        try {
            co_await tasks_.run(forwardNow(*uses_.timeline, chatId_, ids, targets, choice->comment));
            done = true;
        } catch (const ChatException& e) {
            showChatError(this, e);
        }
        if (done)
            replaceSnack(this, forwardedNotice(l10n, choice->chats, std::int64_t(messages.size()),
                                               Theme::of(this).desktop));
        co_return;
    }
    // One ordinary chat: the forward waits in its composer for the next send.
    const ChatSummaryPtr target = choice->chats.front();
    ForwardDraft draft;
    draft.fromChatId = chatId_;
    // The messages are copied whole into the draft, not referred to. The draft is shown and sent
    // by another chat's screen, at a time when this one and its message list may be gone.
    for (const auto& m : messages) draft.messages.push_back(*m);
    if (forwards_) forwards_->put(target->id, std::move(draft));
    // A forward back into this chat needs no page to open. The store's listener already shows it
    // in the strip, and the field is ready for the words to go with it.
    if (target->id == chatId_) {
        input_->focusField();
        co_return;
    }
    // Opening it may replace this screen: not from inside this task.
    QTimer::singleShot(0, this, [this, id = target->id, title = chatTitle(l10n, *target)] {
        openChatNamed(id, title);
    });
}

void ConversationScreen::toggleChosen(const QString& eventId) {
    const ChatMessagePtr m = find(eventId);
    // Rows drawn as a line, as well as messages that have left the list, cannot be chosen.
    if (!m || m->asLine) return;
    // A message beyond the hundredth is not chosen.
    if (!selection_->has(eventId) && selection_->chosen().size() >= SelectionBars::kMost) return;
    selection_->toggle(eventId);
}

void ConversationScreen::clearChosen() {
    selection_->clear();
}

void ConversationScreen::dragSelect(std::optional<std::vector<ChatMessagePtr>> messages, bool select) {
    if (!messages) {
        dragBase_.reset();
        return;
    }
    // The selection from before the drag is kept as the base. With A chosen, dragging over B and C
    // gives A, B, C; drawing back to B gives A, B, which adding to the current selection could not
    // do. A call without messages ends the drag and drops the base, so the next drag starts from
    // what is chosen then.
    if (!dragBase_) dragBase_ = selection_->chosen();
    // Each report counts from the base, so narrowing the drag gives back what was chosen.
    std::set<QString> chosen = *dragBase_;
    for (const ChatMessagePtr& m : *messages) {
        // Deselecting has no limit, but adding stops at kMost. Messages beyond it are passed over,
        // and the rest of the report is still looked at.
        if (!m || m->asLine) continue;
        if (!select) chosen.erase(m->id);
        else if (chosen.size() < SelectionBars::kMost) chosen.insert(m->id);
    }
    selection_->setChosen(std::move(chosen));
}

QCoro::Task<void> ConversationScreen::deleteMessages(std::vector<ChatMessagePtr> messages) {
    if (messages.empty()) co_return;
    const bool saved = summary_ && (summary_->isSaved || summary_->isTelegramSaved);
    std::vector<ChatMessagePtr> onServer;
    for (const auto& m : messages)
        if (isDelivered(*m)) onServer.push_back(m);
    bool offer = false;
    if (!onServer.empty() && !saved) {
        // Deleting for the other people is offered when the delivered messages are all the user's
        // own, or when the user may remove those of others. One message of somebody else among ten
        // is enough to need that right. Messages that did not reach the server do not count.
        const bool allOwn = std::all_of(onServer.begin(), onServer.end(), [](const auto& m) { return m->isMine; });
        offer = allOwn || (summary_ && summary_->canRedact);
    }
    std::optional<QString> peer;
    if (summary_ && summary_->isDirect && !saved) {
        // The dialog names the partner by the first word of the chat's title: "  Blue  Sky "
        // becomes "Blue". A title made of blanks gives no name. Groups and the saved messages have
        // no single partner, so they give none either.
        const QStringList words = summary_->title.simplified().split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty()) peer = words.front();
    }
    const auto answer = co_await tasks_.run(questions_.deleteMessages(int(messages.size()), offer, peer));
    if (!answer) co_return;
    const bool forEveryone = saved || answer->forEveryone;
    for (const auto& m : messages) {
        // Hiding is for delivered messages that are to go for this user alone. One that was not
        // delivered has nothing on the server to hide and is deleted whatever was answered. In the
        // saved messages the flag above is true without a choice, so these are deleted as well.
        auto op = !forEveryone && isDelivered(*m) ? uses_.timeline->hideMessage(chatId_, m->id)
                                                  : uses_.timeline->deleteMessage(chatId_, m->id);
        // The messages are handled one after another, and the first failure ends the loop. run()
        // has told about it by then, so the user sees one notice and not one for each message
        // left.
        if (!co_await run(std::move(op))) break;
    }
    std::set<QString> gone;
    for (const auto& m : messages) gone.insert(m->id);
    selection_->keepOnly([&gone](const QString& id) { return gone.count(id) == 0; });
}

QCoro::Task<void> ConversationScreen::togglePin(ChatMessagePtr message, bool pin) {
    // Unpinning waits behind its undo snack; pinning asks first.
    if (!pin) {
        pins_->unpinWithUndo(message);
        co_return;
    }
    auto pinning = pins_->pin(message);
    co_await tasks_.run(std::move(pinning));
}

// ---- taps and keys

void ConversationScreen::onTap(int row, const bubble::RowTarget& target) {
    // A tap can name its message or just the row. An album's row holds several messages, so the id
    // in the target comes first and the row's own message is the fallback. The result may be null,
    // and the branches below test it where they need a message.
    const ChatMessagePtr m = find(target.eventId.isEmpty() && list_->messageAt(row) ? list_->messageAt(row)->id
                                                                                     : target.eventId);
    // From here the order decides. Each part is offered the tap and the first that claims it ends
    // the function. The media checks stand before the switch because its media case would
    // otherwise open the viewer for a GIF or a video that still has to be loaded or played in
    // place.
    if (voice_ && voice_->tap(target, m)) return;
    if (target.scope == bubble::RowScope::comments) {
        // A row can hold several messages, and the comments get all of its items to find the post
        // they belong to. A negative row has no message row, and the tap is then dropped.
        if (const bubble::MessageRow* r = row >= 0 ? list_->messageRowAt(std::size_t(row)) : nullptr)
            comments_->tap(target, r->items());
        return;
    }
    if (places_ && places_->tap(target, m)) return;
    if (target.scope == bubble::RowScope::story) {
        if (stories_ && m) stories_->tap(this, target, *m);
        return;
    }
    // An Instagram reel the bridge has not fetched: the tap asks for it.
    if (target.scope == bubble::RowScope::media && m && media_ && media_->tapReel(m->id)) return;
    // A GIF waiting for its tap loads and plays.
    if (target.scope == bubble::RowScope::media && m && media_ && media_->askGif(m->id)) return;
    // A round video plays in place; a video's pill starts or stops its download.
    if (target.scope == bubble::RowScope::media && m && media_ &&
        (media_->tapRound(m->id) || media_->tapVideo(m->id, target.part)))
        return;
    switch (target.scope) {
    case bubble::RowScope::link:
        if (target.link.isValid()) openLink(target.link);
        break;
    case bubble::RowScope::mention:
        // A username; a link to a person (a Matrix id) opens their profile.
        if (target.value.contains(u':')) {
            if (!openPermalink(target.link)) openLink(target.link);
        } else if (!target.value.isEmpty()) {
            tasks_.spawn(openUsername(target.value));
        }
        break;
    case bubble::RowScope::hashtag:
        if (!target.value.isEmpty()) searchHashtag(target.value);
        break;
    case bubble::RowScope::command:
        // A bot command in a message goes to the chat as it is written.
        if (!target.value.isEmpty() && summary_ && summary_->canSend) tasks_.spawn(send(target.value));
        break;
    case bubble::RowScope::reply:
        if (!target.value.isEmpty())
            tasks_.spawn([](ConversationScreen* self, QString id) -> QCoro::Task<> {
                co_await self->showMessage(id);
            }(this, target.value));
        break;
    case bubble::RowScope::reaction:
        reactions_->react(m, target.value, ReactionSource::chip);
        break;
    case bubble::RowScope::file:
        // A file on its way up: the tap on its upload ring withdraws the send.
        if (m && m->kind == MessageKind::file && m->status == MessageStatus::sending)
            tasks_.spawn([](ConversationScreen* self, QString id) -> QCoro::Task<> {
                try {
                    co_await self->tasks_.run(self->uses_.timeline->deleteMessage(self->chatId_, id));
                } catch (const ChatException&) {
                    // A send that cannot be withdrawn goes on; the row stays.
                }
            }(this, m->id));
        else
            openFile(m);
        break;
    case bubble::RowScope::media:
        // A video on its way up: the tap on its upload ring withdraws the send.
        if (m && m->kind == MessageKind::video && m->status == MessageStatus::sending && target.part == u"video-upload")
            tasks_.spawn([](ConversationScreen* self, QString id) -> QCoro::Task<> {
                try {
                    co_await self->tasks_.run(self->uses_.timeline->deleteMessage(self->chatId_, id));
                } catch (const ChatException&) {
                    // A send that cannot be withdrawn goes on; the row stays.
                }
            }(this, m->id));
        else if (m && (m->kind == MessageKind::image || m->kind == MessageKind::video || m->kind == MessageKind::gif) &&
                 isDelivered(*m))
            openViewer(m);
        break;
    case bubble::RowScope::forward:
        if (m && m->story && target.part.startsWith(u"story-forward")) {
            // A shared story's header opens its author.
            ForwardedFrom author{m->story->name, std::nullopt, std::nullopt};
            // A story without an author's id leaves this empty. openForwarded() then finds neither
            // a chat nor a person and shows the notice for a hidden origin.
            if (!target.value.isEmpty()) author.userId = target.value;
            openForwarded(author);
        } else if (m && m->forwardedFrom) {
            openForwarded(*m->forwardedFrom);
        }
        break;
    case bubble::RowScope::sender:
        if (m && !m->senderId.isEmpty())
            if (uses_.open.senderProfile)
                tasks_.spawn(uses_.open.senderProfile(QPointer<QWidget>(this), chatId_, m->senderName, m->senderId,
                                                      m->senderAvatar));
        break;
    case bubble::RowScope::openContact:
        if (!target.value.isEmpty() && m && m->contact) {
            const SharedContact& c = *m->contact;
            const QString name = c.lastName.isEmpty() ? c.firstName : c.firstName + QLatin1Char(' ') + c.lastName;
            // The direct chat with the person, found or made.
            tasks_.spawn([](ConversationScreen* self, QString userId, QString title) -> QCoro::Task<> {
                QString chat;
                const bool started = co_await self->run([](ConversationScreen* s, QString id, QString& out) -> QCoro::Task<void> {
                    out = co_await s->uses_.chatList->startDirectChat(id);
                }(self, userId, chat));
                if (!started || chat.isEmpty()) co_return;
                // Opening it may replace this screen: not from inside this task.
                QTimer::singleShot(0, self, [self, chat, title] { self->openChatNamed(chat, title); });
            }(this, target.value, name.isEmpty() ? target.value : name));
        }
        break;
    case bubble::RowScope::viaBot:
        // "@bot " in the field starts a new query with the same bot.
        if (!target.value.isEmpty() && input_ && input_->isVisible() && summary_ &&
            summary_->network == ChatNetwork::telegram) {
            // Setting the text runs onComposerText(), as typing would, and the inline bots take
            // the name from there. The space at the end closes the name, so what is typed next is
            // the query.
            input_->setText(QStringLiteral("@") + target.value + QLatin1Char(' '));
            input_->clearMentions();
            input_->focusField();
        }
        break;
    case bubble::RowScope::callBack:
        // While choosing messages, or on a note that failed to send, the tap is the bubble's.
        // The same call as the header's button places.
        if (m && !selecting() && m->status != MessageStatus::error && m->status != MessageStatus::failed && summary_ &&
            callButton_)
            callButton_->call(this, *summary_, chatTitle(AppLocalizations::of(this), *summary_), target.value == u"video");
        break;
    case bubble::RowScope::poll:
        if (m && polls_) polls_->tap(*m, target.part);
        break;
    case bubble::RowScope::addContact:
        if (!target.value.isEmpty() && m && m->contact) addContact(target.value, *m->contact);
        break;
    case bubble::RowScope::contactNumber:
        if (!target.value.isEmpty() && questions_.contactNumber)
            tasks_.spawn([](ConversationScreen* self, QString number) -> QCoro::Task<> {
                auto asking = self->tasks_.run(self->questions_.contactNumber(number));
                const std::optional<bool> call = co_await std::move(asking);
                // The answer has three values: nothing when the sheet was closed, false to copy
                // the number and true to call it. The number goes into a "tel" address, which the
                // system's own handler is asked to open; a refusal is told in a notice.
                if (!call) co_return;
                if (!*call) {
                    QGuiApplication::clipboard()->setText(number);
                    replaceSnack(self, AppLocalizations::of(self).text("contactPhoneCopied"));
                    co_return;
                }
                QUrl dial;
                dial.setScheme(QStringLiteral("tel"));
                dial.setPath(dialledNumber(number));
                if (!self->linkOpener_ || !self->linkOpener_->open(dial))
                    showSnack(self, AppLocalizations::of(self).text("linkOpenFailed"));
            }(this, target.value));
        break;
    case bubble::RowScope::copyPhone:
        if (!target.value.isEmpty()) {
            QGuiApplication::clipboard()->setText(target.value);
            replaceSnack(this, AppLocalizations::of(this).text("contactPhoneCopied"));
        }
        break;
    case bubble::RowScope::bubble:
        // A file message opens from anywhere on its body.
        if (m && m->kind == MessageKind::file) openFile(m);
        break;
    case bubble::RowScope::status:
        if (m && (m->status == MessageStatus::error || m->status == MessageStatus::failed))
            tasks_.spawn([](ConversationScreen* self, QString id, bool bridged) -> QCoro::Task<> {
                // What the bridge refused may be deleted instead; a send the
                // app could not finish is simply tried again.
                if (bridged) {
                    if (!self->questions_.notSent) co_return;
                    const std::optional<ChatNetwork> network =
                        self->summary_ ? std::optional(self->summary_->network) : std::nullopt;
                    const auto retry = co_await self->tasks_.run(
                        self->questions_.notSent(bridgeSendFailed(AppLocalizations::of(self), network)));
                    // Closing the question changes nothing, false deletes the message, and true
                    // falls through to the retry below. A message that was not refused by the
                    // bridge skips the question and is retried straight away.
                    if (!retry) co_return;
                    if (!*retry) {
                        co_await self->run(self->uses_.timeline->deleteMessage(self->chatId_, id));
                        co_return;
                    }
                }
                co_await self->run(self->uses_.timeline->retrySend(self->chatId_, id));
            }(this, m->id, m->status == MessageStatus::failed));
        break;
    default: break;
    }
}

void ConversationScreen::buildStories() {
    ChatStories::Uses uses;
    uses.container = uses_.storyRings.container;
    uses.opener = uses_.openStory;
    uses.account = [this] { return summary_ ? summary_->receiver : std::nullopt; };
    uses.changed = [this] {
        if (list_) list_->storiesChanged();
    };
    uses.snack = [](QWidget* from, QString text) { showSnack(from, text); };
    uses.failed = [](QWidget* from, ChatError error) { showChatError(from, error); };
    stories_ = std::make_unique<ChatStories>(std::move(uses));
    if (list_) list_->setStoryCells(stories_.get());
}

void ConversationScreen::buildBots() {
    ConversationBots::Uses uses;
    ChatBots::Uses& keys = uses.keys;
    keys.requests.bots = uses_.telegramBots;
    keys.requests.telegram = uses_.telegramGroups;
    keys.requests.linkOpener = linkOpener_;
    keys.off = uses_.botsOff;
    keys.summary = [this] { return summary_; };
    keys.canWrite = [this] { return summary_ && summary_->canSend && input_; };
    keys.writeInField = [this](const QString& text) {
        if (!input_) return;
        input_->setText(text);
        // The mentions recorded so far belong to the text that was just replaced. Left in place,
        // they would go out with a message that does not contain those names.
        input_->clearMentions();
        input_->focusField();
    };
    keys.keysChanged = [this] {
        if (list_) list_->botKeysChanged();
    };
    keys.pickChat = [this] {
        return uses_.open.pickOneChat ? uses_.open.pickOneChat(this) : noForwardChoice();
    };
    keys.drafts = drafts_;
    keys.clock = clock_;
    keys.openChat = [this](const QString& id, const QString& title) { openChatSoon(id, title); };
    // This callback captures the store itself and not the screen, so it can be asked whatever
    // state the screen is in. A bot that is unknown and one without a username give the same empty
    // answer.
    keys.requests.botUsername = [store = uses_.botChats.store](const QString& chatId) -> std::optional<QString> {
        auto info = store ? store->bot(chatId) : std::nullopt;
        if (!info || info->username.isEmpty()) return std::nullopt;
        return info->username;
    };
    if (uses_.botCommands) {
        keys.chatBots = [commands = uses_.botCommands](ChatSummaryPtr chat) -> QCoro::Task<std::vector<ChatBot>> {
            if (!chat) co_return std::vector<ChatBot>();
            auto asked = commands->of(*chat);
            co_return co_await std::move(asked);
        };
    }
    bots_ = std::make_unique<ConversationBots>(std::move(uses), this);
    if (list_) list_->setBotKeys(bots_->keys());
}

// The reply, the edit, the kept draft and the waiting forward: the field
// and the strip show what the hand-off holds.
void ConversationScreen::buildHandOff() {
    // The callbacks that write into the field use input_ without a test, although the composer is
    // made later. The hand-off must not call them before buildBottom() has run; its first use is
    // setDraftReply() at the end of wireComposer().
    ComposeHandOff::Uses uses;
    uses.summary = [this] { return summary_; };
    uses.find = [this](const QString& eventId) { return find(eventId); };
    uses.forwards = forwards_;
    uses.chatId = chatId_;
    uses.fieldDraft = [this](std::optional<QString> reply) {
        return draftOfField({}, input_->mentions(), reply, input_->styles(), input_->text(), clock_->now());
    };
    uses.showDraft = [this](const std::optional<ChatDraft>& draft) { input_->showDraft(draft); };
    uses.setText = [this](const QString& text) { input_->setText(text); };
    uses.focusField = [this] { input_->focusField(); };
    uses.leaveSearch = [this] { leaveSearch(); };
    uses.refresh = [this] { refreshCompose(); };
    handOff_ = std::make_unique<ComposeHandOff>(std::move(uses));
}

ImageViewerScreen* ConversationScreen::viewer() const { return viewer_.data(); }

void ConversationScreen::openViewer(const ChatMessagePtr& message) {
    if (!message || !window() || viewer_ || !viewers_) return;
    ImageViewerOpen open = ImageViewerOpen::at(chatId_, message);
    // The viewer lies over the window and does not belong to this screen, so its callback holds a
    // pointer that turns null with the screen. Showing a message in the chat works by id and needs
    // no loaded message. The other actions need the message and do nothing when it is gone.
    open.onAction = [self = QPointer<ConversationScreen>(this)](ViewerAction action, QString eventId) {
        if (!self) return;
        const ChatMessagePtr m = self->find(eventId);
        switch (action) {
        case ViewerAction::showInChat:
            self->tasks_.spawn([](ConversationScreen* screen, QString id) -> QCoro::Task<> {
                co_await screen->showMessage(id);
            }(self, eventId));
            break;
        case ViewerAction::reply:
            if (m) self->startReply(m);
            break;
        case ViewerAction::forward:
            if (m) self->tasks_.spawn(self->forwardMessages(self->albumOf(m)));
            break;
        case ViewerAction::delete_:
            if (m) self->tasks_.spawn(self->deleteMessages(self->albumOf(m)));
            break;
        }
    };
    viewer_ = viewers_->open(std::move(open), window());
    // Keys go back to the chat once the viewer is gone.
    // A closed viewer goes later; the next picture may open at once.
    connect(viewer_, &ImageViewerScreen::closed, this, [this] {
        // Cleared before the watching state is worked out, because a set viewer_ counts as
        // covering the chat in event(). It is also what lets the next picture open, since
        // openViewer() refuses while a viewer is there.
        viewer_ = nullptr;
        list_->setFocus(Qt::OtherFocusReason);
        if (media_) media_->setWatching(isVisible() && isActiveWindow());
    });
    if (media_) media_->setWatching(false);
}

void ConversationScreen::addContact(const QString& userId, const SharedContact& contact) {
    // The saved name when there is one, else the contact's own.
    std::optional<ContactName> saved;
    if (uses_.contacts.offered(ChatGroup::contacts)) {
        const auto names = uses_.contacts->watchContactNames();
        // The names are read as they stand at this moment, without waiting for the feed. If they
        // have not been loaded, the person counts as not saved and the page opens with the name
        // from the shared contact. The last value in the section tells the page which of the two
        // cases it has.
        if (names && names->value()) {
            const auto it = names->value()->find(userId);
            if (it != names->value()->end()) saved = it->second;
        }
    }
    const ContactName initial = saved.value_or(ContactName{contact.firstName, contact.lastName});
    const bool known = saved.has_value();
    if (uses_.open.section)
        uses_.open.section(this, Section{SectionKind::editContact, userId, {initial.firstName, initial.lastName}, known});
}

void ConversationScreen::openForwarded(const ForwardedFrom& origin) {
    // A chat the user is in opens, a person opens their profile; a hidden
    // origin tells that it stays shut.
    if (origin.roomId) {
        // An origin in this very chat has nowhere to go and is ignored. A chat the user is in
        // opens. A chat that is not in the list falls through to the notice at the end, the same
        // as an origin that names neither a chat nor a person.
        if (*origin.roomId == chatId_) return;
        if (listedChat(*origin.roomId)) {
            openChatSoon(*origin.roomId, origin.name);
            return;
        }
    } else if (origin.userId) {
        if (uses_.open.forwardedProfile)
            tasks_.spawn(uses_.open.forwardedProfile(QPointer<QWidget>(this), chatId_, origin.name, *origin.userId));
        return;
    }
    replaceSnack(this, AppLocalizations::of(this).text("forwardHidden"));
}

void ConversationScreen::openFile(const ChatMessagePtr& message) {
    if (!message || message->kind != MessageKind::file || !isDelivered(*message)) return;
    // A second tap while it is fetched starts nothing.
    if (media_ && media_->progress(message->id)) return;
    if (!uses_.open.file) return;
    tasks_.spawn([](ConversationScreen* self, ChatMessagePtr m) -> QCoro::Task<> {
        const QString id = m->id;
        QPointer<ConversationMedia> feed = self->media_;
        // Progress is set to 0 before the download reports anything. That shows the ring at once
        // and makes the test for a file already being fetched work from the first moment on.
        if (feed) feed->setFileProgress(id, 0.0);
        auto ring = [feed, id](double fraction) {
            if (feed) feed->setFileProgress(id, fraction);
        };
        auto opening = self->uses_.open.file(QPointer<QWidget>(self), self->chatId_, std::move(m), ring,
                                             Theme::of(self).desktop);
        // The ring has to be taken off on both ways out. If the exception left it in place,
        // openFile() would take the file as still being fetched and refuse each later tap.
        try {
            co_await std::move(opening);
        } catch (...) {
            if (feed) feed->setFileProgress(id, std::nullopt);
            throw;
        }
        if (feed) feed->setFileProgress(id, std::nullopt);
    }(this, message));
}

// True means the link was dealt with here, false that the caller should go on with it. A message
// in this chat is shown in place, a person opens as a profile on the desktop, and a listed chat
// opens as a chat.
bool ConversationScreen::openPermalink(const QUrl& link) {
    const std::optional<MatrixPermalink> target = matrixPermalinkOf(link);
    if (!target) return false;
    if (target->kind == MatrixPermalink::Kind::user) {
        // The phone's link rules make no profile of it: it goes outside.
        if (!Theme::of(this).desktop) return false;
        if (uses_.open.forwardedProfile)
            tasks_.spawn(uses_.open.forwardedProfile(QPointer<QWidget>(this), chatId_, knownNameOf(target->id),
                                                     target->id));
        return true;
    }
    if (target->id == chatId_) {
        if (target->eventId)
            tasks_.spawn([](ConversationScreen* self, QString id) -> QCoro::Task<> {
                co_await self->showMessage(id);
            }(this, *target->eventId));
        return true;
    }
    // A chat the user is in; rooms are known here by id only, so an alias
    // or a room not in the list is left to the outside.
    const ChatSummaryPtr row = listedChat(target->id);
    if (!row) return false;
    // The chat's screen takes the message when it is ready.
    if (target->eventId && uses_.jumps) uses_.jumps->put(target->id, *target->eventId);
    // The jump was stored above, before the chat opens. The new screen asks for it in startUp() to
    // decide where its list stands; stored later, it would find the list already opened at the
    // unread mark.
    openChatSoon(target->id, row->title);
    return true;
}

ChatSummaryPtr ConversationScreen::listedChat(const QString& id) const {
    // Null covers both a list that has not been loaded and a chat that is not in it. Callers treat
    // the two alike and do not open the chat.
    if (!chatsFeed_ || !chatsFeed_->value()) return nullptr;
    const auto& rows = *chatsFeed_->value();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ChatSummaryPtr& r) { return r && r->id == id; });
    return row == rows.end() ? nullptr : *row;
}

void ConversationScreen::openChatSoon(QString id, QString title) {
    // Opening it may replace this screen: not from inside this call.
    QTimer::singleShot(0, this, [this, id = std::move(id), title = std::move(title)] { openChatNamed(id, title); });
}

// The tests run from the particular to the general: links to people and messages, group invites,
// sticker packs, Telegram links, and last what goes outside. A kind added after a more general one
// may not be reached. askAnyway matters only for the links that end outside the app.
void ConversationScreen::openLink(const QUrl& link, bool askAnyway) {
    if (openPermalink(link)) return;
    // A group invite link opens inside the app.
    if (groupLinkTokenOf(link)) {
        tasks_.spawn([](QPointer<ConversationScreen> self, QUrl url) -> QCoro::Task<void> {
            if (!self || !self->uses_.open.groupLink) co_return;
            auto open = self->uses_.open.groupLink(self, url);
            co_await std::move(open);
        }(this, link));
        return;
    }
    // A sticker pack link opens the pack sheet; its stickers go into this chat.
    if (stickerFavorites_ && stickerPackOfLink(link)) {
        auto source = std::make_shared<ServerStickerSource>(uses_.stickerOps, uses_.stickerCatalogs,
                                              clock_ ? clock_ : SystemClock::shared());
        auto art = std::make_shared<StickerArt>(uses_.media, stickers_, lottie_, animations_, clock_);
        QPointer<ConversationScreen> self(this);
        PackSheet::open(this, source, art, link, [self, source](const Sticker& sticker) {
            if (self) self->tasks_.spawn(sendPanelStickerTold(self->uses_.stickerOps, source, self->chatId_, sticker, self.data()));
        });
        return;
    }
    // A Telegram link is resolved through the bridge; what it leaves goes outside.
    if (isTelegramLink(link)) {
        // The login is passed along only from a Telegram chat, so the link is resolved with the
        // account this chat belongs to. From a chat of another network none is named.
        std::optional<QString> account;
        if (summary_ && summary_->network == ChatNetwork::telegram) account = summary_->receiver;
        tasks_.spawn([](QPointer<ConversationScreen> self, QUrl url, bool ask,
                        std::optional<QString> login) -> QCoro::Task<void> {
            if (!self) co_return;
            if (!self->uses_.open.telegramLink) {
                self->openLinkOutside(url, ask);
                co_return;
            }
            auto open = self->uses_.open.telegramLink(self, url, login);
            const bool handled = co_await std::move(open);
            // The screen may have gone while the link was being resolved, so the pointer is tested
            // again after the wait. A link the bridge could not handle is opened outside, with the
            // same wish to be asked first.
            if (!handled && self) self->openLinkOutside(url, ask);
        }(this, link, askAnyway, account));
        return;
    }
    openLinkOutside(link, askAnyway);
}

void ConversationScreen::openLinkOutside(const QUrl& link, bool askAnyway) {
    const LinkTexts texts = LinkTexts::of(AppLocalizations::of(this));
    ConfirmLink confirmLink = questions_.link;
    if (!confirmLink)
        confirmLink = [this, texts](const QUrl& url) {
            QMessageBox box(QMessageBox::Question, QString(), texts.question, QMessageBox::Cancel, this);
            // The address is shown fully encoded, which means in plain ASCII. Letters from other
            // alphabets that look like Latin ones appear as codes, so the user can judge where the
            // link leads.
            box.setInformativeText(url.toString(QUrl::FullyEncoded));
            QPushButton* open = box.addButton(texts.action, QMessageBox::AcceptRole);
            open->setObjectName(QStringLiteral("open-link"));
            // exec() blocks until the box is closed, which the plain return value of this callback
            // calls for. Only the click on the opening button counts as yes; Escape and the close
            // button leave another button or none as the clicked one.
            box.exec();
            return box.clickedButton() == open;
        };
    if (launchLink(*linkOpener_, link, confirmLink, askAnyway) == LinkLaunchResult::failed) showSnack(this, texts.failed);
}

void ConversationScreen::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        escape();
        return;
    case Qt::Key_Up: list_->scrollBy(-60); return;
    case Qt::Key_Down: list_->scrollBy(60); return;
    case Qt::Key_PageUp: list_->scrollPage(true); return;
    case Qt::Key_PageDown: list_->scrollPage(false); return;
    default: QWidget::keyPressEvent(event);
    }
}

// ---- mentions

ComposerPanel* ConversationScreen::composerPanel() {
    if (!composerPanel_ && composer_) {
        EmojiPageUses emoji;
        emoji.catalog = uses_.emojiCatalog;
        emoji.packs = uses_.customEmoji;
        // The tab's own painter; without the service's media, none.
        emoji.art = [media = uses_.media, stickers = stickers_, lottie = lottie_, animations = animations_,
                     clock = clock_]() -> std::shared_ptr<StickerArt> {
            if (!media) return nullptr;
            return std::make_shared<StickerArt>(media, stickers, lottie, animations, clock);
        };
        composerPanel_ = new ComposerPanel(std::move(emoji), *composer_, composerMemory_.get(), this, clock_);
        composerPanel_->setFixedHeight(kComposerMetrics.panel.defaultHeight);
        composerPanel_->hide();
        // noteCustomEmojiUse() reads composerPanel_, so it runs after the panel has been stored.
        // It was already called when the chat's row came, but found no panel then; without this
        // call the emoji page would not learn the chat's rules until the next change of that row.
        noteCustomEmojiUse();
        // The panel goes right below the field. Its place is looked up by the field's index, so
        // further bars in the column do not shift it.
        if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(column->indexOf(input_) + 1, composerPanel_);
    }
    return composerPanel_;
}

void ConversationScreen::refreshComposerPanel() {
    if (!composer_ || !input_) return;
    const bool open = composer_->panelOpen();
    if (open) {
        // The keyboard's kept height in this orientation; a panel of its own
        // height where no keyboard was ever measured (the desktop).
        std::optional<double> kept;
        if (composerMemory_)
            kept = width() > height() ? composerMemory_->memory().keyboardHeightLandscape
                                      : composerMemory_->memory().keyboardHeight;
        // A kept height is used if it is above zero and cut to whole pixels, so 291.6 becomes 291.
        // With no memory, no kept height or a zero, the panel gets its default. The accessor is
        // called here and not the member, because this is where the panel is made when it first
        // opens.
        composerPanel()->setFixedHeight(kept && *kept > 0 ? int(*kept) : kComposerMetrics.panel.defaultHeight);
        composerPanel_->show();
    }
    else if (composerPanel_) composerPanel_->hide();
    const ComposerTab remembered = composerMemory_ ? composerMemory_->memory().tab : ComposerTab::emoji;
    const bool stickers = composerPanel_ && composerPanel_->tabs().size() > 1 &&
                          std::find(composerPanel_->tabs().begin(), composerPanel_->tabs().end(),
                                    ComposerTab::stickers) != composerPanel_->tabs().end();
    const bool gifs = composerPanel_ && std::find(composerPanel_->tabs().begin(), composerPanel_->tabs().end(),
                                                  ComposerTab::gif) != composerPanel_->tabs().end();
    input_->setEmojiFace(emojiButtonFaceFor(open, !input_->text().trimmed().isEmpty(), remembered, stickers, gifs));
}

void ConversationScreen::onComposerText() {
    if (!input_) return;
    if (commands_) {
        // isHidden() asks whether the field itself was hidden, which refreshBottom() decides.
        // isVisible() would also be false while the window is not on screen, and commands would
        // then be refused for a field that is in use.
        const bool writable = summary_ && summary_->canSend && !input_->isHidden();
        commands_->fieldChanged(input_->text(), input_->caret(), writable);
    }
    if (inlineBots_) inlineBots_->textChanged();
    showInlineGifs(uses_.stickerCatalogs.offered(ChatGroup::stickerCatalogs) ? gifInlineQuery(input_->text()) : std::nullopt);
    const std::optional<int> caret = input_->caret();
    const std::optional<MentionQuery> query = caret ? mentionQueryOf(input_->text(), *caret) : std::nullopt;
    // Most changes of the text leave the query as it was, and the panel is not touched. From "@an"
    // to "@ann" the position stays and the words change, so the rows are built again and the
    // highlighted place is kept. An "@" at another position resets both the highlight and the
    // dismissal.
    if (query == mentionQuery_) return;
    // A new "@" starts afresh: first row, and Escape's dismissal forgotten.
    if (!query || !mentionQuery_ || query->at != mentionQuery_->at) {
        mentionIndex_ = 0;
        mentionsDismissedAt_.reset();
    }
    mentionQuery_ = query;
    refreshMentions();
}

std::vector<MentionCandidate> ConversationScreen::memberCandidates() const {
    std::vector<MentionCandidate> out;
    if (!details_) return out;
    for (const ChatMember& member : details_->members) {
        // People who were invited but have not joined are left out, and so is the user.
        if (member.invited || member.userId == details_->ownUserId) continue;
        out.push_back({member.userId, member.name, std::nullopt, member.avatar});
    }
    return out;
}

std::vector<Mention> ConversationScreen::typedMentionsOf(const QString& text) const {
    if (!details_) return {};
    return typedMentions(text, !details_->isDirect, memberCandidates());
}

void ConversationScreen::refreshMentions() {
    mentionRows_.clear();
    const bool saved = summary_ && (summary_->isSaved || summary_->isTelegramSaved);
    // A direct chat offers nobody (its inline bots are the only rows it could have).
    if (mentionQuery_ && details_ && !details_->isDirect && !saved) {
        std::vector<QString> recent;
        const std::size_t newest = std::min<std::size_t>(shownMessages().size(), 100);
        // The senders of the newest 100 messages are collected, each once, in the order of their
        // last message. Senders B, A, B, C from the newest on give B, A, C. The candidates get
        // this order along with the typed words. The loop ends earlier when fewer messages are
        // loaded.
        for (std::size_t i = 0; i < newest; ++i) {
            const ChatMessagePtr& m = shownMessages()[i];
            if (!m || m->isMine || m->senderId == details_->ownUserId) continue;
            if (std::find(recent.begin(), recent.end(), m->senderId) == recent.end()) recent.push_back(m->senderId);
        }
        mentionRows_ = mentionCandidates(memberCandidates(), mentionQuery_->query,
                                         AppLocalizations::of(this).text("mentionEveryone"), {}, recent);
    }
    // The rows can shrink while the user types. With the fifth of five highlighted and two left,
    // the index 4 becomes 1, so pickMention() does not reach past the end. No rows give 0.
    mentionIndex_ = mentionRows_.empty() ? 0 : std::clamp(mentionIndex_, 0, int(mentionRows_.size()) - 1);
    if (!mentionsShown()) {
        mentionPanel_->hide();
        return;
    }
    mentionPanel_->setCandidates(mentionRows_, mentionQuery_->query, mentionIndex_);
    placeMentionPanel();
    mentionPanel_->show();
    mentionPanel_->raise();
}

bool ConversationScreen::mentionsShown() const {
    // Escape stores the position of its "@", and the panel stays away for that one only. An empty
    // dismissal compares as different from any position, so it does not hide anything. The field
    // has to be in use as well, or the panel would float over a bar that took its place.
    return mentionQuery_ && !mentionRows_.empty() && mentionsDismissedAt_ != mentionQuery_->at &&
           input_ && !input_->isHidden();
}

void ConversationScreen::showInlineGifs(const std::optional<QString>& query) {
    if (!query || !input_) {
        if (inlineGifs_) inlineGifs_->hide();
        return;
    }
    if (!inlineGifs_) {
        // Without a source or a picture loader the page cannot be made and nothing is shown. Once
        // made, it is kept and just gets the new query, so the results page is not built anew for
        // each letter.
        if (!gifs_.source || !gifs_.pictures) return;
        std::shared_ptr<GifSource> gifs = gifs_.source;
        inlineGifs_ = new GifPage(gifs, gifs_.pictures, clock_, *query, this);
        inlineGifs_->setObjectName(QStringLiteral("inline-gifs"));
        connect(inlineGifs_, &GifPage::gifChosen, this, [this, gifs](const Gif& gif, const QString& found) {
            input_->setText(QString());
            inlineGifs_->hide();
            tasks_.spawn(sendPanelGifTold(uses_.stickerOps, gifs, chatId_, gif, found, this));
        });
    } else {
        inlineGifs_->setFixedQuery(*query);
    }
    inlineGifs_->show();
    inlineGifs_->raise();
    placeMentionPanel();
}

void ConversationScreen::placeMentionPanel() {
    if (!mentionPanel_ || !input_) return;
    const QPoint top = input_->mapTo(this, QPoint(0, 0));
    const int height = mentionPanel_->height();
    // The panel's lower edge meets the field's upper edge. Its height comes from its rows, so this
    // has to run after the candidates are set, as refreshMentions() does, and again when the field
    // moves or grows.
    mentionPanel_->setGeometry(top.x(), top.y() - height, input_->width(), height);
    if (commands_) commands_->place(QRect(top, input_->size()));
    // The page is 220 high where there is room and ends at the field. With the field at 500 it
    // starts at 280. With the field at 150 it starts at 0 and is 150 high, so it does not reach
    // above the screen.
    if (inlineGifs_) inlineGifs_->setGeometry(top.x(), std::max(0, top.y() - 220), input_->width(), std::min(220, top.y()));
    if (inlineBots_) inlineBots_->place(QRect(top, input_->size()));
}

void ConversationScreen::buildInlineBots() {
    ConversationInlineBots::Uses u;
    u.bots = uses_.telegramBots;
    u.chatId = chatId_;
    u.session = uses_.inlineBots;
    u.clock = clock_ ? clock_ : SystemClock::shared();
    u.screen = this;
    u.field = input_->field();
    // Inline bots need a Telegram chat the user may write in. They are off while the start bar,
    // the unblock bar or the search stands in the composer's place. The answer is worked out at
    // each call, because each of these can change while the chat is open.
    u.allowed = [this] {
        const bool telegram = summary_ && summary_->network == ChatNetwork::telegram && summary_->canSend;
        // The start bar stands where the composer would.
        const bool starting = startBar_ && startBar_->shown();
        return telegram && !starting && !partnerBlocked() && !(search_ && search_->active());
    };
    u.text = [this] { return input_->text(); };
    u.knownBots = [this] {
        std::set<QString> given;
        if (auto bot = uses_.botChats.store ? uses_.botChats.store->bot(chatId_) : std::nullopt;
            bot && !bot->username.isEmpty())
            given.insert(bot->username.toLower());
        return knownInlineBots(shownMessages(), given);
    };
    if (uses_.botChats) {
        u.storedBots = [state = uses_.botChats.state] {
            std::vector<std::optional<StoredInlineBot>> bots;
            for (const auto& [chat, info] : state()) {
                if (!info) continue;
                bots.push_back(StoredInlineBot{info->username, info->inlineMode, info->inlinePlaceholder});
            }
            return bots;
        };
    }
    u.notInline = [this](const QString& name) {
        return surelyNoInlineBot(name, input_->mentions(), details_ ? details_->members : std::vector<ChatMember>{});
    };
    u.replyTarget = [this]() -> std::optional<QString> {
        return handOff_->replyTo() ? std::optional<QString>(handOff_->replyTo()->id) : std::nullopt;
    };
    u.sent = [this] {
        input_->clearMentions();
        input_->setText(QString());
        // The bot's message went out with the reply that replyTarget gave. It is taken from the
        // hand-off here and thrown away, so the next message does not answer it a second time.
        handOff_->takeReply();
    };
    u.openLink = [this](const QString& link) { openLink(QUrl(link)); };
    u.reshaped = [this] { placeMentionPanel(); };
    inlineBots_ = std::make_unique<ConversationInlineBots>(std::move(u));
}

// Custom emoji offered for a typed emoji: a strip over the screen at the
// caret, the field's keys to it first; picks draw in the field and go with
// the send.
void ConversationScreen::setUpEmojiSuggestions() {
    // Shared by the field, the strip and the list; no Qt parent deletes it too.
    auto art = std::make_shared<StickerArt>(uses_.media, stickers_, lottie_, animations_, clock_);
    input_->setEmojiArt(art);
    // Sent custom emoji draw as their pictures in the bubbles too.
    if (list_) {
        // The list outlives the members of this class, since QWidget deletes it last. Held weakly,
        // the art can go at its proper time, and a paint after that draws nothing. The same holds
        // for the pointer to the screen, which is asked for its theme.
        std::weak_ptr<StickerArt> weakArt = art;
        QPointer<QWidget> self(this);
        list_->setCustomEmojiPainter([weakArt, self](QPainter& p, const QRectF& box, const InlineEmoji& emoji) {
            auto held = weakArt.lock();
            if (!held || !self) return;
            // A custom emoji is drawn by the sticker painter, so it is dressed as a sticker with
            // just an address and the plain emoji. The painter loads the picture by that address
            // and reports through its changed signal, which repaints the list.
            Sticker picture;
            picture.mxc = emoji.address;
            picture.emoji = emoji.alt;
            held->paint(p, picture, box, Theme::of(self.data()));
        });
        connect(art.get(), &StickerArt::changed, list_->viewport(), qOverload<>(&QWidget::update));
    }
    QPointer<ComposerBar> bar(input_);
    suggestions_ = new panels::EmojiSuggestionsController(
        input_->field(),
        [bar](int start, int end, const RecentCustomEmoji& emoji, int count) {
            if (bar) bar->replaceWithCustomEmoji(start, end, emoji, count);
        },
        this);
    suggestions_->onPicked = [this](const RecentCustomEmoji& emoji) {
        if (composerMemory_) composerMemory_->useCustomEmoji(emoji);
    };
    if (!Theme::of(this).desktop) {
        // The phone's bubble over the caret; its cells are tapped, no keys.
        panels::SuggestEmojiView::Uses bubbleUses;
        bubbleUses.catalog = uses_.emojiCatalog;
        bubbleUses.packs = uses_.customEmoji;
        bubbleUses.clock = clock_;
        bubbleUses.memory = composerMemory_;
        suggestBubble_ = new panels::SuggestEmojiView(
            std::move(bubbleUses), *suggestions_, input_->field(),
            [this] {
                return panels::SuggestEmojiView::Use{panels::customEmojiUseOf(summary_.get()),
                                                     summary_ ? summary_->receiver : std::nullopt};
            },
            art, this);
        return;
    }
    suggestionsLayer_ = new panels::EmojiSuggestionsLayer(
        panels::EmojiSuggestionsLayer::Uses{uses_.desktopEmojiCatalog, uses_.customEmoji}, *suggestions_,
        input_->field(),
        [this] {
            return panels::EmojiSuggestionsLayer::Use{panels::customEmojiUseOf(summary_.get()),
                                                      summary_ ? summary_->receiver : std::nullopt};
        },
        art, this);
    input_->onFieldKey = [this](QKeyEvent* key) {
        // The order is the priority, and the first that takes the key ends the chain. With the
        // mention list open, Enter picks a person and does not reach the field, and Escape closes
        // just the list. The reply and attach keys come last, so an open list goes before them.
        return (commands_ && commands_->key(key)) || suggestions_->handleKey(key) || mentionKeys(key) ||
               fieldKeys(key);
    };
}

void ConversationScreen::noteCustomEmojiUse() {
    // What the chat allows is worked out once and given to each part that offers custom emoji. It
    // depends on the chat's row, so this runs at each change of that row, and some parts may not
    // have been made yet.
    const panels::CustomEmojiUse use = panels::customEmojiUseOf(summary_.get());
    if (panels_) panels_->setCustomEmoji(use, summary_ ? summary_->receiver : std::nullopt);
    if (composerPanel_ && composerPanel_->emojiPage()) {
        QPointer<ComposerBar> bar = input_;
        composerPanel_->emojiPage()->setCustomEmoji(use, summary_ ? summary_->receiver : std::nullopt,
                                                    [bar](const RecentCustomEmoji& emoji) {
                                                        if (bar) bar->insertCustomEmoji(emoji);
                                                    });
    }
    if (use == panels::CustomEmojiUse::telegram && uses_.emojiPacks) uses_.emojiPacks->noteTelegramChats();
    if (suggestionsLayer_) suggestionsLayer_->update();
    if (suggestBubble_) suggestBubble_->sync();
}

bool ConversationScreen::mentionKeys(QKeyEvent* key) {
    if (!mentionsShown()) return false;
    const int last = int(mentionRows_.size()) - 1;
    const int i = std::clamp(mentionIndex_, 0, last);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The highlight stops at either end.
        mentionIndex_ = std::clamp(key->key() == Qt::Key_Up ? i - 1 : i + 1, 0, last);
        refreshMentions();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        pickMention(mentionRows_[std::size_t(i)]);
        return true;
    case Qt::Key_Escape:
        // The position is remembered instead of clearing the query, so typing further after the
        // same "@" does not bring the list back. onComposerText() forgets it when the "@" is gone
        // or another one begins.
        mentionsDismissedAt_ = mentionQuery_->at;
        refreshMentions();
        return true;
    default: return false;
    }
}

bool ConversationScreen::fieldKeys(QKeyEvent* key) {
    switch (fieldKeyOf(key->key(), key->modifiers())) {
    case FieldKey::none: return false;
    // replyStep() answers whether it did anything. A false leaves the key to the field, where it
    // moves the caret or does what it usually does.
    case FieldKey::replyOlder: return replyStep(true);
    case FieldKey::replyNewer: return replyStep(false);
    case FieldKey::attach: tasks_.spawn(attach()); return true;
    }
    return false;
}

bool ConversationScreen::replyStep(bool up) {
    if (handOff_->editing() || (summary_ && summary_->isForum)) return false;
    // Messages on the server, not drawn as a line, newest first.
    std::vector<ChatMessagePtr> candidates;
    for (const auto& m : shownMessages())
        if (m && !m->asLine && isDelivered(*m)) candidates.push_back(m);
    if (candidates.empty()) return false;
    ChatMessagePtr target;
    if (const ChatMessagePtr& current = handOff_->replyTo()) {
        const auto at = std::find_if(candidates.begin(), candidates.end(),
                                     [&](const ChatMessagePtr& m) { return m->id == current->id; });
        // The message being answered is not among the candidates, for example because it has been
        // deleted. There is no place to step from, so the key is left alone.
        if (at == candidates.end()) return false;
        // The candidates run newest first, so going up raises the index. Without a reply, up takes
        // index 0; up again takes 1. Going down from index 0 gives -1, which ends the reply.
        const auto next = (at - candidates.begin()) + (up ? 1 : -1);
        if (next < 0) {
            cancelCompose();
            return true;
        }
        // The oldest loaded one stays the target.
        if (next >= std::ssize(candidates)) return true;
        target = candidates[std::size_t(next)];
    } else {
        if (!up) return false;
        target = candidates.front();
    }
    tasks_.spawn([](ConversationScreen* self, QString id) -> QCoro::Task<> {
        co_await self->showMessage(id);
    }(this, target->id));
    // Set as a plain reply, so a quote picked for the former target does not stay with the new
    // one.
    handOff_->plainReply(target);
    return true;
}

void ConversationScreen::pickMention(const MentionCandidate& candidate) {
    if (!mentionQuery_ || !input_) return;
    const int start = mentionQuery_->at;
    const int caret = input_->caret().value_or(start);
    // The typed piece from "@" to the caret is replaced. In "hi @an" the "@" is at 3 and the caret
    // at 6, so 3 to 6 goes. If the caret is unknown or not behind the "@", just the "@" itself is
    // replaced, which is 3 to 4 here.
    input_->mention(candidate.mention(), start, start < caret ? caret : start + 1);
    input_->focusField();
}

// ---- the bottom: keyboard room, bot keyboard and read-only bar

void ConversationScreen::setKeyboardInset(double inset) {
    inset_ = inset;
    // The room is worked out from the new inset before refreshBottom() turns it into the layout's
    // margin. Building can also call the handlers from the constructor, which watch the keyboard
    // and set the resting inset.
    bottomRoom_ = room_->build(inset);
    refreshBottom();
}

void ConversationScreen::watchKeyboard(double inset) {
    // The watcher is fed each inset and answers true when the keyboard has gone away. The work is
    // put off by a turn, because this is called while the room is being built and a change of
    // focus there would start another layout in the middle of it.
    if (!peak_.watch(inset, false)) return;
    // The keyboard went away: remember its height and let go of the field.
    QTimer::singleShot(0, this, [this] {
        rememberKeyboard();
        if (input_ && input_->isAncestorOf(QApplication::focusWidget())) QApplication::focusWidget()->clearFocus();
    });
}

void ConversationScreen::rememberKeyboard() {
    const auto height = peak_.take();
    if (!height) return;
    // The local height hides the widget's method, hence this->. Wide and tall orientations keep
    // separate heights: at 800 by 400 the value is stored for the wide one. An empty answer from
    // take() has ended the function before, so no keyboard means nothing is overwritten.
    if (composerMemory_) composerMemory_->setKeyboardHeight(width() > this->height(), *height);
}

double ConversationScreen::kbHeight() const {
    if (!composerMemory_) return 200;
    return keyboardHeightFor(composerMemory_->memory(), width() > height(), 0);
}

BottomState ConversationScreen::bottomState() const {
    BottomState state;
    state.kbHeight = kbHeight();
    state.botKeyboard = botKeyboardHeightNow();
    return state;
}

bool ConversationScreen::botKeyboardShown() const {
    if (!replyKeyboard_ || !botShow_.wanted() || selecting()) return false;
    // On the phone the soft keyboard and the bot keyboard want the same place, so the bot's gives
    // way while the field has the focus. The desktop has no soft keyboard and shows both the field
    // and the bot's keys.
    const bool fieldFocused = input_ && input_->isAncestorOf(QApplication::focusWidget());
    return Theme::of(this).desktop || !fieldFocused;
}

double ConversationScreen::botKeyboardHeightNow() const {
    if (!botKeyboardShown()) return 0;
    // Reading replyKeyboard_ is fine at this point, because botKeyboardShown() is false without
    // one and the line above has returned. The height depends on the number of rows and on the
    // height of the soft keyboard.
    return botKeyboardHeight(int(replyKeyboard_->markup.rows.size()), kbHeight(), 0);
}

void ConversationScreen::refreshBottom() {
    if (!readOnlyBar_) return;
    // The states are ordered so that one bar shows at most. Choosing messages hides them all, then
    // comes the search, then a blocked partner, then an encrypted chat, then a chat the user may
    // not write in. A blocked partner in an encrypted chat gets the unblock bar, because encrypted
    // is false there.
    const bool on = selecting();
    const bool searching = search_ && search_->active();
    const bool blocked = partnerBlocked();
    const bool encrypted = summary_ && summary_->isEncrypted && !blocked;
    const bool readOnly = summary_ && !summary_->canSend && !blocked && !encrypted;
    if (startBar_) {
        startBar_->setSuppressed(on || searching || blocked || readOnly || encrypted);
        // The start bar can call onShownChange from here, which enters this function again. Its
        // result is therefore read only after this call, and the nested run does no harm, as
        // everything here is worked out from the members.
        startBar_->refresh(summary_, ownMessagesShown());
    }
    const bool botBar = startBar_ && startBar_->shown();
    if (input_) input_->setVisible(!on && !readOnly && !encrypted && !searching && !blocked && !botBar);
    // Has to follow the line that shows or hides the field, because it asks isHidden(). The
    // command box would otherwise work with the state from before this refresh.
    if (commands_) commands_->setWritable(input_ && !input_->isHidden() && summary_ && summary_->canSend);
    readOnlyBar_->setVisible(!on && readOnly && !searching);
    encryptedBar_->setLabel(AppLocalizations::of(this).text("errorEncryptedChat"));
    encryptedBar_->setVisible(!on && encrypted && !searching);
    readOnlyBar_->setMuted(summary_ && summary_->isMuted);
    unblockBar_->setLabel(AppLocalizations::of(this).text("unblockBar"));
    unblockBar_->setVisible(!on && blocked && !searching);
    if (searchBar_) searchBar_->setVisible(!on && searching);
    // The bot keyboard stands in the column; the rest of the room pads it.
    const double bot = botKeyboard_ && botKeyboard_->isVisibleTo(this) ? botKeyboardHeightNow() : 0;
    // The bot keyboard takes its share of the room as a widget in the column, and the margin fills
    // up the rest. A room of 300 with a keyboard of 260 leaves 40; a keyboard of 320 leaves 0 and
    // not a negative margin.
    const int pad = int(std::lround(std::max(0.0, bottomRoom_ - bot)));
    // The margin is set only when it differs, since setting it starts a new layout, which moves
    // the list and places the veils again.
    if (layout() && layout()->contentsMargins().bottom() != pad) layout()->setContentsMargins(0, 0, 0, pad);
    placeVeils();
    if (inlineBots_) inlineBots_->refresh();
}

void ConversationScreen::buildBotBars() {
    ConversationCommands::Uses commandUses;
    commandUses.commands = uses_.botCommands;
    commandUses.bots = uses_.botChats;
    commandUses.clearField = [this] {
        if (input_) input_->setText(QString());
    };
    commandUses.send = [this](QString text) { tasks_.spawn(send(std::move(text))); };
    commandUses.startCommand = [this] {
        if (!input_) return;
        // The slash is written as if typed. The change of text reaches onComposerText(), which
        // passes it to the command box, and the caret at the end lets the user go on with the
        // command's name.
        input_->setText(QStringLiteral("/"));
        input_->field()->moveCursor(QTextCursor::End);
        input_->field()->setFocus();
    };
    // A web-app menu is served by Telegram alone: the bot keys' sheet tells so.
    commandUses.webAppMenu = [this] {
        if (!bots_) return;
        TelegramButton key;
        key.text = AppLocalizations::of(this).text("botMenu");
        key.kind = TelegramButtonKind::webApp;
        bots_->pressBotKey(key);
    };
    commandUses.avatars = uses_.avatars;
    commandUses.loadAvatar = [this](const QString& address, std::function<void()> done) {
        loadAvatar(address, std::move(done));
    };
    commands_ = std::make_unique<ConversationCommands>(std::move(commandUses), this);
    commands_->onHasCommands = [this](bool has) {
        if (list_) list_->setBotCommands(has);
    };
    BotStartBar::Uses barUses;
    barUses.start = BotStartUses{uses_.telegramBots, uses_.timeline, uses_.botChats};
    QPointer<ConversationScreen> self(this);
    barUses.failed = [self](const ChatException& e) {
        if (self) showChatError(self, e);
    };
    startBar_ = std::make_unique<BotStartBar>(std::move(barUses), this);
    startBar_->onShownChange = [this] { refreshBottom(); };
}

void ConversationScreen::buildBotHelp() {
    if (!list_ || botHelp_) return;
    botHelp_ = std::make_unique<ConversationBotHelp>(
        ConversationBotHelp::Uses{uses_.botChats, uses_.telegramBots}, list_);
}

bool ConversationScreen::ownMessagesShown() const {
    for (const ChatMessagePtr& m : shownMessages())
        if (m && m->isMine) return true;
    return false;
}

void ConversationScreen::refreshKeyboard() {
    if (!botKeyboard_) return;
    // Reply keyboards are a Telegram thing, and only where the user may write.
    const bool telegram = summary_ && summary_->network == ChatNetwork::telegram && summary_->canSend;
    // A keyboard meant for one use is passed over once its key was pressed, which is what
    // usedKeyboard_ is for. In other networks, and where the user may not write, there is no
    // keyboard at all.
    replyKeyboard_ = telegram ? keyboardWatch_.keyboard(usedKeyboard_) : std::nullopt;
    botShow_.update(replyKeyboard_);
    const bool shown = botKeyboardShown();
    KeyboardShown next;
    if (shown) next.keyboard = replyKeyboard_;
    next.height = int(std::lround(botKeyboardHeightNow()));
    next.button = replyKeyboard_.has_value() && !selecting();
    next.buttonText = AppLocalizations::of(this).text(shown ? "botKeyboardShow" : "botKeyboardBot");
    next.room = room_ ? room_->build(inset_) : bottomRoom_;
    // What is to be shown is gathered in one value first and compared with what is shown now.
    // Messages arrive often and mostly leave the keyboard as it is; this return spares the column
    // a new layout each time.
    if (keyboardShown_ == next) return;
    botKeyboard_->setKeyboard(next.keyboard);
    botKeyboard_->setFixedHeight(next.height);
    botKeyboard_->setVisible(shown);
    botKeyboardButton_->setVisible(next.button);
    botKeyboardButton_->setText(next.buttonText);
    bottomRoom_ = next.room;
    keyboardShown_ = std::move(next);
    // Last, because refreshBottom() asks whether the keyboard is visible, how high it is and how
    // much room there is. Each of these was set in the lines before.
    refreshBottom();
}

void ConversationScreen::toggleBotKeyboard() {
    if (botKeyboardShown()) {
        botShow_.setWanted(false);
        refreshKeyboard();
        input_->focusField();
        return;
    }
    // The focus leaves the field first. On the phone botKeyboardShown() is false while the field
    // has it, so refreshKeyboard() would find nothing to show although the keyboard is wanted. The
    // way back above ends with the focus in the field again.
    if (input_->isAncestorOf(QApplication::focusWidget())) QApplication::focusWidget()->clearFocus();
    botShow_.setWanted(true);
    refreshKeyboard();
}

void ConversationScreen::pressKey(const ReplyKeyboard& keyboard, const TelegramButton& button) {
    // Contact, place, poll and web-app requests are the bots' own; a poll
    // request opens the new poll page where the chat offers polls.
    if (button.kind != TelegramButtonKind::callback) {
        if (bots_)
            bots_->pressBotKey(button, offersPoll() ? std::function<void()>([this] { newPoll(); }) : std::function<void()>());
        return;
    }
    SendTextOptions options;
    // In a group the answer refers to the message that brought the keyboard, so the bot can tell
    // what it belongs to. In a direct chat there is nobody else to be confused with, and the label
    // goes as a plain message.
    if (summary_ && !summary_->isDirect) options.replyToId = keyboard.eventId;
    // Marked as used before the send begins, so the keyboard goes away at the press. A later
    // keyboard has another event id and shows as usual.
    if (keyboard.markup.oneTime) {
        usedKeyboard_ = keyboard.eventId;
        refreshKeyboard();
    }
    tasks_.spawn([](ConversationScreen* self, QString text, SendTextOptions o) -> QCoro::Task<> {
        co_await self->run(self->uses_.timeline->sendText(self->chatId_, text, o));
    }(this, button.text, options));
}

void ConversationScreen::setLoginState(std::optional<BridgeLoginState> state) {
    login_ = state;
    refreshBanner();
}

void ConversationScreen::refreshBanner() {
    if (!banner_) return;
    // The banner's tap leads to the account screen: no banner without one.
    const bool shown = onAccount && summary_ && summary_->network != ChatNetwork::vantor && login_ &&
                       (*login_ == BridgeLoginState::ended || *login_ == BridgeLoginState::phoneOffline ||
                        *login_ == BridgeLoginState::confirm);
    // The login state is dereferenced, which is allowed only when shown is true, since that
    // includes a known state. A hidden banner keeps its old text.
    if (shown) banner_->setLogin(summary_->network, *login_);
    banner_->setVisible(shown);
}

void ConversationScreen::placeVeils() {
    if (!topVeil_ || !list_) return;
    const QRect area = list_->geometry();
    VeilsPlaced placed{area, size(), devicePixelRatioF()};
    // This is called from resizing, from the list's own events and from refreshBottom(), often
    // several times for one change. If the list's place, the screen's size and the pixel ratio are
    // the same, the masks are not built again and the widgets keep their stacking.
    if (veilsPlaced_ == placed) return;
    veilsPlaced_ = placed;
    const VeilGeometry top = topVeilOf(0, devicePixelRatioF());
    // The veils lie under the bars: only their faded edges show over the rows.
    const int topHeight = int(std::lround(top.height));
    // The veil ends 8 below the list's top edge, the same as the list's usual inset, so it fades
    // just over the first rows. For a list at 56 and a veil 24 high it starts at 40 and ends at
    // 64; the upper part lies under the header.
    topVeil_->setGeometry(0, area.top() + 8 - topHeight, width(), topHeight);
    const double barHeight = std::max(0, height() - area.bottom() - 1);
    const VeilGeometry bottom = bottomVeilOf(barHeight, 0);
    const int bottomHeight = int(std::lround(bottom.height));
    bottomVeil_->setMask(bottom.opacities, bottom.stops);
    bottomVeil_->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    topVeil_->raise();
    bottomVeil_->raise();
    // Raising the veils has put them over their siblings, the bars included. The bars are raised
    // again one by one, so the veils end up between the rows and the bars. A new bar next to the
    // list belongs in this list, or the veil covers it.
    for (QWidget* bar : {static_cast<QWidget*>(header_), selection_->header(), static_cast<QWidget*>(banner_),
                         static_cast<QWidget*>(pinsBar_), static_cast<QWidget*>(composeStrip_), selection_->bar(),
                         static_cast<QWidget*>(readOnlyBar_), static_cast<QWidget*>(encryptedBar_),
                         static_cast<QWidget*>(botKeyboardButton_), static_cast<QWidget*>(input_),
                         static_cast<QWidget*>(botKeyboard_)})
        if (bar) bar->raise();
    // The search's arrows float over the rows and their veil.
    if (searchArrows_) searchArrows_->raise();
    // The player bar floats over the veils too.
    if (player_) player_->place();
}

void ConversationScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout places the list first; the veils and the search's layers follow it.
    QTimer::singleShot(0, this, [this] {
        placeVeils();
        placeSearchLayers();
    });
}

// ---- chat-level commands

void ConversationScreen::openChatMenu(QPoint at) {
    if (!summary_) return;
    // Kept for the way back from the mute menu, which opens this menu again at the same point. The
    // anchor below is worked out anew each time, as the button may be hidden by then.
    chatMenuAt_ = at;
    // The menus open beside the "More" button; without it, at the point.
    const auto* more = header_->findChild<QWidget*>(QStringLiteral("chat-more"));
    chatMenuAnchor_ = more && more->isVisible() ? QRect(more->mapToGlobal(QPoint(0, 0)), more->size())
                                                : QRect(at, QSize(1, 1));
    QStringList keys;
    keys << QStringLiteral("chatMenuSearch");
    if (onInfo && !summary_->isSaved && !summary_->isTelegramSaved) keys << QStringLiteral("chatMenuInfo");
    keys << (summary_->isMuted ? QStringLiteral("chatMenuUnmute") : QStringLiteral("chatMenuMute"));
    if (canClearChatHistory(*summary_)) keys << QStringLiteral("chatMenuClear");
    if (exportOffered_ && summary_->network == ChatNetwork::telegram) keys << QStringLiteral("chatMenuExport");
    if (Theme::of(this).desktop && offersPoll()) keys << QStringLiteral("chatMenuPoll");
    if (onRights && !summary_->isDirect && !summary_->isSaved && summary_->network == ChatNetwork::vantor)
        keys << QStringLiteral("chatMenuRights");
    if (canDeleteChat(*summary_))
        keys << (summary_->isDirect ? QStringLiteral("chatMenuDelete") : QStringLiteral("chatMenuLeave"));
    // The menu is answered at once, with its own event loop and no suspended coroutine. The chat's
    // row can change while it is open, so the tasks started below read summary_ again and do not
    // rely on what was true when the keys were listed.
    const auto choice = questions_.chatMenu(keys, at);
    if (!choice) return;
    if (*choice == QLatin1String("chatMenuExport")) {
        tasks_.spawn(exportToServer());
        return;
    }
    // The last branch takes both deleting and leaving, which differ in their label but run the
    // same task. It also takes any key that has no branch of its own, so a new menu entry needs
    // one before it.
    if (*choice == QLatin1String("chatMenuPoll")) newPoll();
    else if (*choice == QLatin1String("chatMenuSearch")) openSearch();
    else if (*choice == QLatin1String("chatMenuInfo")) openInfo();
    else if (*choice == QLatin1String("chatMenuRights")) onRights(chatId_);
    else if (*choice == QLatin1String("chatMenuMute")) tasks_.spawn(askMute());
    else if (*choice == QLatin1String("chatMenuUnmute")) tasks_.spawn(mute(MuteChoice{MuteChoice::Kind::unmute}));
    else if (*choice == QLatin1String("chatMenuClear")) tasks_.spawn(clearHistory());
    else tasks_.spawn(deleteChat());
}

// ---- the search in the chat

void ConversationScreen::buildSearch(QVBoxLayout* column) {
    const bool desktop = Theme::of(this).desktop;
    search_ = std::make_unique<ChatSearchController>(uses_.search, chatId_, desktop, clock_);
    search_->onJump = [this](const ChatMessagePtr& m) { tasks_.spawn(jumpToFound(m->id)); };
    search_->onFailed = [this](const ChatException& e) { searchFailed(e); };
    connect(search_.get(), &ChatSearchController::changed, this, &ConversationScreen::refreshSearch);
    searchHeader_ = new ChatSearchHeader(*search_, desktop, this);
    searchHeader_->onClose = [this] { closeSearch(); };
    searchHeader_->hide();
    column->addWidget(searchHeader_);
    // The bar stands where the input does; buildBottom puts it in the column.
    searchBar_ = new ChatSearchBar(*search_, desktop, this);
    searchBar_->onJumpToDate = [this] { tasks_.spawn(jumpToDate()); };
    searchBar_->onPickSender = [this] {
        // The sender's choice works through the search field: it switches to picking, and what is
        // typed then narrows the list of members and not the messages. The focus goes to the field
        // for that.
        search_->pickSender();
        searchHeader_->focusField();
    };
    searchBar_->hide();
    searchList_ = new ChatSearchList(*search_, this);
    searchList_->setObjectName(QStringLiteral("chat-search-results"));
    // The senders' pictures come through the shared cache, loaded by the service.
    searchList_->setAvatars(uses_.avatars, [this](const QString& address, std::function<void()> done) {
        loadAvatar(address, std::move(done));
    });
    searchList_->hide();
    // The phone look's arrows float over the list where the down buttons are.
    if (!desktop) {
        // Made on the phone look only; the desktop leaves the pointer null, and the functions that
        // show and place the arrows test for it.
        searchArrows_ = new SearchArrows(*search_, this);
        searchArrows_->hide();
    }
    searchMembers_ = new MentionPanel(desktop, this);
    searchMembers_->setObjectName(QStringLiteral("chat-search-members"));
    searchMembers_->hide();
    searchMembers_->onPick = [this](const MentionCandidate& member) {
        tasks_.spawn(search_->chooseSender(SearchSender{member.userId, member.name}));
        searchHeader_->focusField();
    };
    auto* find = new QShortcut(QKeySequence::Find, this);
    // The shortcut answers when the focus is somewhere inside this screen. In a window with
    // several columns it therefore does not take the key from the others.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &ConversationScreen::openSearch);
}

void ConversationScreen::openSearch() {
    if (!search_) return;
    // An open search only gets the focus back. Opening it again could lose the query and the
    // results the user is looking at.
    if (search_->active()) {
        searchHeader_->focusField();
        return;
    }
    search_->open();
    searchHeader_->focusField();
}

void ConversationScreen::searchHashtag(const QString& tag) {
    openSearch();
    // The field's text, as if typed: the search follows it as it does typing.
    search_->setFieldText(tag);
    searchHeader_->field()->setCursorPosition(int(tag.size()));
}

void ConversationScreen::closeSearch() {
    if (!search_ || !search_->active()) return;
    search_->close();
    if (Theme::of(this).desktop && input_) input_->focusField();
}

// Unlike closeSearch(), this leaves the focus alone. The hand-off calls it when a reply or an edit
// begins, and it has its own callback to focus the field.
void ConversationScreen::leaveSearch() {
    if (search_ && search_->active()) search_->close();
}

bool ConversationScreen::partnerBlocked() const {
    return summary_ && summary_->isDirect && summary_->partnerId && blocked_.count(*summary_->partnerId) > 0;
}

void ConversationScreen::watchPartner() {
    // A Telegram group's info gives its status line (members and who is online), asked once.
    if (summary_ && summary_->network == ChatNetwork::telegram && !summary_->isDirect && !telegramInfoAsked_) {
        // Raised before the request and not lowered when it fails, so the changes of the chat's
        // row that follow do not ask again. The answer is kept twice: as the status line and as
        // telegramInfo_, which offersPoll() reads.
        telegramInfoAsked_ = true;
        tasks_.spawn([](ConversationScreen* self) -> QCoro::Task<> {
            std::optional<TelegramChatInfo> info;
            try {
                auto ask = self->uses_.telegramGroups->telegramChatInfo(self->chatId_, std::nullopt);
                info = co_await self->tasks_.run(std::move(ask));
            } catch (const ChatException&) {
                co_return;  // the members' count stays
            }
            if (!info) co_return;
            self->telegramInfo_ = info;
            self->telegramSubtitle_ = telegramChatSubtitle(AppLocalizations::of(self), *info);
            self->refreshHeader();
        }(this));
    }
    // The presence of an own-network partner reads in the status line.
    const QString partner = summary_ && summary_->isDirect && summary_->network == ChatNetwork::vantor &&
                                    summary_->partnerId
                                ? *summary_->partnerId
                                : QString();
    // The chat's row changes far more often than its partner. The subscription is kept as long as
    // the partner is the same, so an unread count going up does not drop the presence and make the
    // status line flicker.
    if (partner == presenceOf_) return;
    presenceOf_ = partner;
    presenceSub_ = {};
    presenceFeed_.reset();
    // The old presence is dropped together with its feed. Otherwise the header would show the
    // former state until the new feed first reports, or for good when there is no partner any
    // more.
    partnerPresence_.reset();
    if (partner.isEmpty()) return;
    presenceFeed_ = uses_.profile->watchPresence(partner);
    if (!presenceFeed_) return;
    presenceSub_ = presenceFeed_->listen([this](const std::optional<UserPresence>& presence) {
        partnerPresence_ = presence;
        refreshHeader();
    });
}

void ConversationScreen::refreshSearch() {
    // Also called by refreshSelection() and by the search's own signal. The tests let those calls
    // pass harmlessly while the widgets are not there.
    if (!search_ || !searchHeader_ || !header_ || !list_) return;
    const bool on = selecting();
    const bool searching = search_->active();
    header_->setVisible(!on && !searching);
    searchHeader_->setVisible(!on && searching);
    searchHeader_->setBusy(dateJumps_ > 0);
    const bool senderFilter = summary_ && !summary_->isDirect && !summary_->isSaved && !summary_->isTelegramSaved;
    searchBar_->setSenderFilter(senderFilter);
    refreshBottom();
    // Found messages are marked in the list while a text was searched.
    std::optional<std::set<QString>> hits;
    // No set means that nothing was searched, an empty set that the search found nothing. Without
    // a query, as when only a sender was chosen, no hits are marked in the list.
    if (searching && !search_->query().isEmpty()) {
        hits.emplace();
        for (const auto& m : search_->found()) hits->insert(m->id);
    }
    list_->setSearchHits(std::move(hits), search_->query());
    const bool arrows = searchArrows_ && searching && !search_->found().empty();
    list_->setDownButtonsHidden(arrows);
    // The arrows step through the results in the chat itself, so they are hidden while the results
    // are shown as a list. The down buttons stay hidden in both cases, because the arrows take the
    // same corner.
    if (searchArrows_) searchArrows_->setVisible(arrows && !search_->listShown());
    searchList_->setNow(clock_->now());
    searchList_->setVisible(searching && search_->listShown());
    refreshSearchMembers();
    // Comes after the layers were shown or hidden, since it places just the visible ones. A layer
    // shown later would stay where it was last put.
    placeSearchLayers();
}

void ConversationScreen::refreshSearchMembers() {
    const bool senderFilter = summary_ && !summary_->isDirect && !summary_->isSaved && !summary_->isTelegramSaved;
    std::vector<MentionCandidate> rows;
    if (search_->active() && search_->pickingSender() && senderFilter)
        rows = mentionCandidates(memberCandidates(), search_->fieldText().trimmed());
    if (rows.empty()) {
        searchMembers_->hide();
        return;
    }
    searchMembers_->setCandidates(rows, search_->fieldText().trimmed(), 0);
    searchMembers_->show();
    searchMembers_->raise();
}

void ConversationScreen::placeSearchLayers() {
    if (!searchList_ || !list_) return;
    const QRect area = list_->geometry();
    if (searchList_->isVisible()) {
        searchList_->setGeometry(area);
        searchList_->raise();
    }
    if (searchArrows_ && searchArrows_->isVisible()) {
        // A margin of 12 is kept to the list's right and lower edges. With the right edge at 399
        // and arrows 48 wide they start at 399 - 12 - 48 = 339. The height is treated in the same
        // way.
        searchArrows_->move(area.right() - 12 - searchArrows_->width(), area.bottom() - 12 - searchArrows_->height());
        searchArrows_->raise();
    }
    if (searchMembers_->isVisible() && searchBar_->isVisible()) {
        const QPoint top = searchBar_->mapTo(this, QPoint(0, 0));
        const int height = searchMembers_->height();
        searchMembers_->setGeometry(top.x(), top.y() - height, searchBar_->width(), height);
    }
}

void ConversationScreen::askExportOffered() {
    if (exportAsked_ || !summary_ || summary_->network != ChatNetwork::telegram) return;
    // Asked once for each opening of the chat. The flag goes up before the request, so the
    // listener that calls this on each change of the row does not send a second one while the
    // first is under way. The menu entry appears the next time the menu is opened.
    exportAsked_ = true;
    tasks_.spawn([](ConversationScreen* self) -> QCoro::Task<> {
        auto asking = self->uses_.telegramGroups->bridgeStatus(ChatNetwork::telegram);
        try {
            const BridgeStatus status = co_await self->tasks_.run(std::move(asking));
            self->exportOffered_ = status.exportAvailable;
        } catch (const ChatException&) {
            // A bridge that cannot be asked offers no export.
        }
    }(this));
}

QCoro::Task<void> ConversationScreen::exportToServer() {
    if (!summary_ || !questions_.exportSheet) co_return;
    const QString account = summary_->receiver.value_or(QString());
    std::optional<TelegramExport> now;
    try {
        auto reading = uses_.historyMarks->telegramExportState(account);
        now = co_await tasks_.run(std::move(reading));
    } catch (const ChatException&) {
        // Unknown: asked as if none ran; the sheet tells what the start meets.
    }
    // An export that is already running is only watched: the question is skipped and the sheet
    // opens with false, so it does not start another. In the other case the user confirms first,
    // and the sheet gets true and starts it.
    const bool running = now && now->state == TelegramExportState::running;
    if (!running) {
        if (!questions_.confirmExport) co_return;
        auto asking = questions_.confirmExport();
        const bool yes = co_await tasks_.run(std::move(asking));
        if (!yes) co_return;
    }
    auto sheet = questions_.exportSheet(account, !running);
    co_await tasks_.run(std::move(sheet));
}

QCoro::Task<void> ConversationScreen::askMute() {
    const std::optional<MuteChoice> choice = co_await tasks_.run(questions_.mutePeriod());
    if (choice) co_await mute(*choice);
}

void ConversationScreen::openChatNamed(const QString& chatId, const std::optional<QString>& title) {
    if (uses_.open.chat) uses_.open.chat(this, chatId, title);
}

void ConversationScreen::openNotifyScreen() {
    const QString title = summary_ ? chatTitle(AppLocalizations::of(this), *summary_) : title_.value_or(QString());
    if (uses_.open.notifications) uses_.open.notifications(this, chatId_, title);
}

void ConversationScreen::openInfo() {
    if (onInfo) onInfo(chatId_);
}

QCoro::Task<void> ConversationScreen::deleteChat() {
    const ChatSummaryPtr chat = summary_;
    if (!chat || !uses_.leaving) co_return;
    const auto forBoth = co_await tasks_.run(questions_.deleteChat(chat));
    if (!forBoth) co_return;
    // The chat's disappearance is this screen's own doing: no "gone" notice.
    closing_ = true;
    const bool both = *forBoth;
    const bool done = co_await run(deleteChatAsAgreed(uses_.leaving, uses_.groups, chat, both));
    // Success closes the screen from here, since closeGone() was held off by the flag. After a
    // failure the chat is still there, and the flag is lowered so that a later disappearance is
    // noticed and told as usual.
    if (done) Q_EMIT closed();
    else closing_ = false;
}

QCoro::Task<void> ConversationScreen::clearHistory() {
    // Held as a copy of the pointer. The list may bring a new row or drop this one while the
    // question is open, and the clearing still applies to the chat the user was asked about.
    const ChatSummaryPtr chat = summary_;
    if (!chat || !questions_.clearHistory || !canClearChatHistory(*chat)) co_return;
    auto asked = tasks_.run(questions_.clearHistory(chat));
    const std::optional<HistoryClearing> answer = co_await std::move(asked);
    if (!answer) co_return;
    bool cleared = false;
    auto clearing = run([](ConversationScreen* self, QString id, bool forAll, bool& done) -> QCoro::Task<void> {
        auto clear = self->uses_.historyMarks->clearHistory(id, forAll);
        done = co_await std::move(clear);
    }(this, chat->id, answer->forAll, cleared));
    const bool ok = co_await std::move(clearing);
    // A false answer (signed out, or the bridge said nothing) tells nothing.
    if (ok && cleared) replaceSnack(this, AppLocalizations::of(this).text("historyCleared"));
}

QCoro::Task<void> ConversationScreen::mute(MuteChoice choice) {
    const bool direct = summary_ && summary_->isDirect;
    if (co_await run(uses_.mutes->muteChat(chatId_, choice, direct)))
        replaceSnack(this, muteBulletin(AppLocalizations::of(this), choice));
}

// ---- scheduling and translation

QCoro::Task<bool> ConversationScreen::schedule(QString text) {
    text = text.trimmed();
    if (text.isEmpty()) co_return false;
    const bool saved = summary_ && (summary_->isSaved || summary_->isTelegramSaved);
    // Sending when the partner comes online makes sense with one other person, so it is offered in
    // direct chats and not in the saved messages. Those get true as the first argument below,
    // which asks for a reminder.
    const bool whenOnline = summary_ && summary_->isDirect && !saved;
    const auto at = co_await tasks_.run(questions_.scheduleAt(saved, whenOnline));
    if (!at) co_return false;
    // The styles belong to the field's text only when that is what goes.
    const QString field = input_->text();
    const StyleRanges styles = field.trimmed() == text ? stylesOfTrimmed(field, input_->styles()) : StyleRanges{};
    const std::optional<QString> reply =
        handOff_->replyTo() ? std::optional<QString>(handOff_->replyTo()->id) : std::nullopt;
    CustomEmojiMap emoji = input_->customEmoji(text);
    const bool ok =
        co_await run(uses_.scheduled->scheduleText(chatId_, text, *at, std::move(emoji), {}, reply, styles));
    if (!ok) co_return false;
    handOff_->scheduled();
    // The field is emptied only if it still holds the scheduled text. Words written while the
    // picker was open stay.
    if (input_->text().trimmed() == text) input_->setText(QString());
    refreshCompose();
    // A kept draft is overwritten with an empty one. Left as it was, it would put the scheduled
    // text back into the field the next time the chat opens. Without a kept draft there is nothing
    // to overwrite.
    if (drafts_ && drafts_->of(chatId_)) drafts_->save(chatId_, ChatDraft(QString(), std::nullopt, clock_->now()), true);
    co_return true;
}

QCoro::Task<std::optional<QString>> ConversationScreen::translateDraft(QString text) {
    co_return co_await translator_->translateDraft(std::move(text));
}

// ---- usernames

QCoro::Task<void> ConversationScreen::openUsername(QString name) {
    if (name.startsWith(u'@')) name.remove(0, 1);
    // "@all" addresses everybody in a group and is no person to open. It is compared without
    // regard to case after the "@" was removed, so "@All" ends here too.
    if (name.isEmpty() || name.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) co_return;
    const ChatNetwork network = summary_ ? summary_->network : ChatNetwork::vantor;
    // The name becomes part of an address, so characters with a meaning there are encoded: "a/b"
    // turns into "a%2Fb" and stays one segment of the path.
    const QString path = QString::fromLatin1(QUrl::toPercentEncoding(name));
    switch (network) {
    case ChatNetwork::telegram:
        openLink(QUrl(telegramShortLinkBase() + QLatin1Char('/') + path));
        co_return;
    case ChatNetwork::instagram:
        openLink(QUrl(QStringLiteral("https://www.instagram.com/") + path + QLatin1Char('/')));
        co_return;
    case ChatNetwork::whatsapp: co_return;
    case ChatNetwork::vantor: break;
    }
    std::optional<UserIdentity> found;
    try {
        found = co_await tasks_.run(uses_.directory->resolveUser(QLatin1Char('@') + name));
    } catch (const ChatException&) {
        // A failed lookup is treated like an unknown name, and the user reads that no such person
        // was found.
        found.reset();
    }
    if (!found) {
        replaceSnack(this, AppLocalizations::of(this).text("usernameNotFound"));
        co_return;
    }
    std::optional<QString> own;
    try {
        own = (co_await tasks_.run(uses_.directory->getOwnIdentity())).userId;
    } catch (const ChatException&) {
        own.reset();
    }
    // The user's own name opens nothing, because it would start a chat with oneself. If the own
    // identity could not be read, the function goes on, as the name is most likely somebody
    // else's.
    if (own && *own == found->userId) co_return;
    const QString username = found->username.value_or(name);
    QString chat;
    const bool started = co_await run([](ConversationScreen* self, QString n, QString& out) -> QCoro::Task<void> {
        out = co_await self->uses_.chatList->startDirectChat(n);
    }(this, username, chat));
    if (!started) co_return;
    // Opening it may replace this screen: not from inside this task.
    QTimer::singleShot(0, this, [this, chat, title = QLatin1Char('@') + username] {
        openChatNamed(chat, title);
    });
}

// ---- files from the desktop

QCoro::Task<void> ConversationScreen::attach() {
    const QStringList paths = co_await tasks_.run(questions_.pickFiles());
    std::vector<DesktopFile> files;
    for (const QString& path : paths) files.push_back(DesktopFile::of(path));
    if (!files.empty()) co_await sendDesktopFiles(std::move(files));
}

QCoro::Task<void> ConversationScreen::sendDesktopFiles(std::vector<DesktopFile> files, bool asDocuments,
                                                       bool takeCaption) {
    if (files.empty()) co_return;
    QString kept;
    QString caption;
    if (takeCaption) {
        // The field is emptied while the box is open, because its text now stands there as the
        // caption. The untrimmed text is kept aside so that closing the box can put it back
        // exactly as it was.
        kept = input_->text();
        caption = kept.trimmed();
        input_->setText(QString());
    }
    const auto choice = co_await tasks_.run(questions_.sendFiles(std::move(files), asDocuments, caption));
    if (!choice) {
        // The text comes back unless the user wrote something meanwhile.
        if (takeCaption && input_->text().isEmpty()) input_->setText(kept);
        co_return;
    }
    // One mark for each file, empty at first. When the files go as a group, albumMarksFor() gives
    // them marks that tie them together; otherwise each goes as a message of its own.
    std::vector<std::optional<AlbumMark>> marks(choice->files.size());
    if (choice->group) marks = albumMarksFor(int(choice->files.size()));
    // Only the first file carries the reply and the caption.
    std::optional<QString> reply = takeReply();
    // The reply was taken only after the box was confirmed, so a cancelled box leaves it in the
    // strip. The caption is the one from the box, where it may have been changed. Three files with
    // the caption "trip" go out with "trip", then none, then none.
    caption = choice->caption;
    for (std::size_t i = 0; i < choice->files.size(); ++i) {
        const DesktopFile& f = choice->files[i];
        const bool image = f.isImage();
        // Anything that is neither a picture nor a video is a document whatever was chosen.
        // Pictures and videos become documents only when the user asked for that.
        const bool asDocument = choice->asDocuments || (!image && !f.isVideo());
        OutgoingFile out = localOutgoingFile(f.path, f.name);
        out.caption = caption;
        out.album = i < marks.size() ? marks[i] : std::nullopt;
        out.asDocument = asDocument;
        if (const std::shared_ptr<MediaProbe> probe = uses_.mediaProbe) {
            // The probe adds what can be read from the file. The file is moved in and comes back
            // in the result, so out is not to be used between these two lines.
            auto probing = tasks_.run(withVideoInfo(std::move(out), *probe));
            out = co_await std::move(probing);
        }
        // Pictures have their own call, but not when sent as documents. A video goes through the
        // general call, where asDocument tells the two kinds apart. Each file is awaited before
        // the next, so they arrive in the order chosen, and a failed one is told by run() while
        // the loop goes on.
        auto op = !asDocument && image ? uses_.media->sendImage(chatId_, out, reply)
                                       : uses_.media->sendFile(chatId_, out, reply);
        co_await run(std::move(op));
        caption.clear();
        reply.reset();
    }
}

std::optional<QString> ConversationScreen::takeReply() { return handOff_->takeReply(); }

void ConversationScreen::buildPolls() {
    ConversationPolls::Uses uses;
    uses.telegram = uses_.telegramGroups;
    uses.clock = clock_;
    uses.ticker = &AnimationTicker::of(this);
    uses.looking = [this] { return isVisible() && isActiveWindow(); };
    uses.selecting = [this] { return selecting(); };
    uses.offersVoters = [this] { return !uses_.manageOff || !uses_.manageOff(chatId_); };
    if (uses_.open.section)
        uses.openVoters = [this](const ChatMessage& message, const PollResults& results) {
            if (!message.poll) return;
            uses_.open.section(this, pollVotersSection(PollVotersOpen{chatId_, message.id, *message.poll, results}));
        };
    uses.showError = [this](const ChatException& e) { showChatError(this, e); };
    polls_ = std::make_unique<ConversationPolls>(*list_, chatId_, std::move(uses));
    polls_->setChat(summary_);
}

bool ConversationScreen::offersPoll() const {
    static const std::set<QString> none;
    // The test for the section opener comes first, so a true answer also means that newPoll() may
    // call it. The networks or features switched off are read at each call and can change while
    // the chat is open.
    return uses_.open.section && offersNewPoll(summary_.get(), telegramInfo_, uses_.pollsOff ? uses_.pollsOff->value() : none);
}

void ConversationScreen::newPoll() {
    if (!offersPoll()) return;
    // The reply moves into the new poll and leaves the strip, even if the page is closed without
    // sending.
    uses_.open.section(this, newPollSection(chatId_, takeReply()));
}

QCoro::Task<void> ConversationScreen::sendVoice(QString path, std::chrono::milliseconds duration,
                                                std::vector<int> waveform) {
    OutgoingFile file;
    file.path = path;
    file.name = path.section(u'/', -1);
    file.mimeType = QStringLiteral("audio/mp4");
    // Taken before the wait begins, so the voice note answers the message that was chosen at the
    // end of the recording, and the text typed next does not answer it as well.
    const std::optional<QString> reply = takeReply();
    co_await run(uses_.media->sendVoice(chatId_, file, duration, reply, std::move(waveform)));
}

QCoro::Task<void> ConversationScreen::sendRound(RoundRecording recording) {
    // The reply is the one in place when the recording ended, not after the still is read.
    const std::optional<QString> reply = takeReply();
    OutgoingFile file;
    file.path = recording.path;
    file.name = recording.path.section(u'/', -1);
    file.mimeType = QStringLiteral("video/mp4");
    file.round = true;
    // A length of zero says nothing about the recording, so the field stays unset and no false
    // length is sent.
    if (recording.duration.count() > 0)
        file.duration = std::chrono::duration_cast<std::chrono::milliseconds>(recording.duration);
    // An unreadable recording goes without its still and size.
    if (const std::shared_ptr<MediaProbe> probe = uses_.mediaProbe) {
        auto probing = tasks_.run(withVideoInfo(std::move(file), *probe));
        file = co_await std::move(probing);
    }
    co_await run(uses_.media->sendFile(chatId_, file, reply));
}

void ConversationScreen::dragEnterEvent(QDragEnterEvent* event) {
    const auto urls = event->mimeData()->urls();
    // One local file among the dragged addresses is enough to accept the drag. dropEvent() then
    // sorts out the others, so a mixed drag still sends its files.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); })) event->acceptProposedAction();
}

void ConversationScreen::dropEvent(QDropEvent* event) {
    std::vector<DesktopFile> files;
    // Only files of this machine; other addresses are not ours to send.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(DesktopFile::of(url.toLocalFile()));
    if (files.empty()) return;
    // Accepted only once there is something to send. Without local files the event is left as it
    // was, and the source can see that nothing was taken.
    event->acceptProposedAction();
    tasks_.spawn(sendDesktopFiles(std::move(files)));
}

} // namespace tolm

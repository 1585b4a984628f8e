/*
 * Carries an attach action from picking to sending: AttachFlow gets files, contacts, places and
 * times through the replaceable functions in Deps, then hands the result to the media or scheduled
 * operations. start, shareContact and sharePlace refuse to begin while running_ is set, and the
 * task they spawn clears it after success or a reported error. On the phone look phone gathers the
 * offers, waits for the sheet and passes the choice to act, which branches by its type; the
 * desktop look goes from the picked files straight to sendDesktopFiles. The host widget can go
 * away during a wait, so host_ is tested again after each picker.
 */
#include "features/input/attach_sending.h"

#include "content/message_content.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/media_still.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/scheduled_ops.h"
#include "features/input/scheduled_list.h"
#include "features/input/scheduled_screen.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QFileInfo>

namespace tolm {

namespace {

// True only for a direct Telegram chat that is not the saved one; a chat without a summary gives
// false. act hands the answer to the time picker as whenOnline.
bool attachOffersWhenOnline(const std::optional<ChatSummary>& summary) {
    return summary && summary->network == ChatNetwork::telegram && summary->isDirect && !summary->isSaved;
}

} // namespace

// An edit replaces path, name, type and size together, so the original's values never mix with
// those of the edited copy. Each side is set on its own: 0 x 1080 leaves the width unset and gives
// height 1080.
OutgoingFile galleryFile(const GalleryItem& item, const QString& path, const std::optional<EditedPhoto>& edit) {
    OutgoingFile file;
    if (edit) {
        file.path = edit->path;
        file.name = edit->name;
        file.mimeType = QStringLiteral("image/jpeg");
        if (edit->width > 0) file.width = edit->width;
        if (edit->height > 0) file.height = edit->height;
        return file;
    }
    file.path = path;
    file.name = QFileInfo(path).fileName();
    file.mimeType = item.mimeType;
    if (item.width > 0) file.width = item.width;
    if (item.height > 0) file.height = item.height;
    return file;
}

// Items go one at a time, each awaited before the next, which keeps their order. The caption and
// the reply go with the first item that is really sent: with three items and the first one gone,
// the second carries both, yet it keeps marks.at(1) because the marks were made for all three
// beforehand.
QCoro::Task<void> sendGallery(ComposerGroups groups, Gallery& gallery, QString chatId, AttachMedia media,
                              std::optional<ScheduleAt> at, std::optional<QString> replyTo, CancelToken token) {
    const auto marks = albumMarksFor(int(media.items.size()));
    QString caption = media.caption;
    for (std::size_t i = 0; i < media.items.size(); ++i) {
        const GalleryItem& item = media.items[i];
        std::optional<EditedPhoto> edit;
        // Edits count for pictures only; a video with an entry in edits still goes from its own
        // file.
        if (const auto it = media.edits.find(item.id); it != media.edits.end() && !item.video) edit = it->second;
        std::optional<QString> path;
        // An edited copy brings its own path, so the gallery is asked for a file only when there
        // is no edit.
        if (!edit) path = co_await token.run(gallery.file(item));
        if (!edit && !path) continue;  // gone: the album counts it still
        OutgoingFile file = galleryFile(item, path.value_or(QString()), edit);
        file.caption = caption;
        file.album = marks.at(i);
        if (item.video) file = co_await token.run(withVideoFactsOrSame(std::move(file)));
        if (at) {
            // A scheduled item goes without an album mark, as a message of its own, and all items
            // get the same time.
            OutgoingFile copy = file;
            copy.album.reset();
            co_await token.run(groups.scheduled->scheduleFile(chatId, std::move(copy), *at, replyTo));
        } else if (item.video) {
            co_await token.run(groups.media->sendFile(chatId, std::move(file), replyTo));
        } else {
            co_await token.run(groups.media->sendImage(chatId, std::move(file), replyTo));
        }
        // Reached only after a send that did not throw, and not for a skipped item, so caption and
        // reply are each used once.
        caption.clear();
        replyTo.reset();
    }
}

// The type set by localOutgoingFile picks the route; without a type both tests fail and the file
// goes as a document. Only the first file carries the reply. A failed send throws out of the loop:
// files before it stay sent, files after it are not tried.
QCoro::Task<void> sendDesktopFiles(ComposerGroups groups, QString chatId, std::vector<PickedMedia> files,
                                   std::optional<QString> replyTo, CancelToken token) {
    for (const PickedMedia& picked : files) {
        OutgoingFile file = localOutgoingFile(picked.path, picked.name);
        const QString type = file.mimeType.value_or(QString());
        const bool image = type.startsWith(QLatin1String("image/"));
        const bool video = type.startsWith(QLatin1String("video/"));
        file.asDocument = !image && !video;
        if (video) file = co_await token.run(withVideoFactsOrSame(std::move(file)));
        if (image) co_await token.run(groups.media->sendImage(chatId, std::move(file), replyTo));
        else co_await token.run(groups.media->sendFile(chatId, std::move(file), replyTo));
        replyTo.reset();
    }
}

AttachFlow::AttachFlow(ComposerGroups groups, QString chatId, QWidget* host, Deps deps)
    : groups_(std::move(groups)), chatId_(std::move(chatId)), host_(host), deps_(std::move(deps)) {
    // Empty entries are filled here so that later code can call them without a test; place,
    // offersPoll and newPoll may stay empty and are tested where they are used. The default sheet
    // and when functions hold this, so the flow must keep its address while they can be called.
    // tasks_ is declared last and therefore destroyed first, before the groups and deps its tasks
    // use.
    if (!deps_.gallery) deps_.gallery = deviceGallery();
    if (!deps_.picker) deps_.picker = deviceMediaPicker();
    if (!deps_.clock) deps_.clock = SystemClock::shared();
    if (!deps_.sheet)
        deps_.sheet = [this](AttachOffers offers) { return showAttachSheet(host_, *deps_.gallery, std::move(offers)); };
    if (!deps_.contact)
        deps_.contact = [](bool) -> QCoro::Task<std::optional<SharedContact>> { co_return std::nullopt; };
    if (!deps_.contactsOff) deps_.contactsOff = std::make_shared<TelegramContactsOff>();
    if (!deps_.when)
        deps_.when = [this](QDateTime now, bool reminder, bool whenOnline) {
            return pickScheduleTime(host_, std::move(now), reminder, std::nullopt, whenOnline);
        };
}

void AttachFlow::start() {
    if (running_ || !host_) return;  // one attach at a time
    // Set before spawn, so a second tap is refused even while the first task is still waiting in a
    // picker.
    running_ = true;
    tasks_.spawn(run());
}

void AttachFlow::shareContact() {
    if (running_ || !host_) return;  // one attach at a time
    running_ = true;
    tasks_.spawn(run(true));
}

void AttachFlow::sharePlace() {
    if (running_ || !host_ || !deps_.place) return;  // one attach at a time
    running_ = true;
    // The lambda captures nothing and takes the flow as an argument: arguments live in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    tasks_.spawn([](AttachFlow* self) -> QCoro::Task<void> {
        try {
            auto sending = self->sendPlace();
            co_await std::move(sending);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            self->failed(std::current_exception());
        }
        self->running_ = false;
    }(this));
}

// A chat not known to be on Telegram gives true, also when its summary is not there yet. The
// contactsOff switch matters in Telegram chats only.
bool AttachFlow::offersContact() const {
    const std::optional<ChatSummary> chat = summary();
    const bool telegram = chat && chat->network == ChatNetwork::telegram;
    return !(telegram && deps_.contactsOff->value());
}

// Errors of the steps below land here. TaskCancelled is caught first so that a cancelled task is
// not reported as a failed send; any other exception is shown by failed, and clearing running_
// then lets the next attach begin.
QCoro::Task<void> AttachFlow::run(bool contact) {
    try {
        if (contact) co_await sendContact(summary());
        else if (Theme::of(host_).desktop) co_await desktop();
        else co_await phone();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        failed(std::current_exception());
    }
    running_ = false;
}

std::optional<QString> AttachFlow::reply() const {
    // Not a conditional inside a coroutine: GCC 12 evaluates both arms there.
    if (!replyTo) return std::nullopt;
    return replyTo();
}

// Copies the chat's entry out of the current list, so the result is a snapshot that does not
// follow later changes. Gives none while the list has no value or does not hold this chat.
std::optional<ChatSummary> AttachFlow::summary() const {
    const auto chats = groups_.chatList->watchChats();
    if (!chats || !chats->value()) return std::nullopt;
    for (const ChatSummaryPtr& chat : *chats->value())
        if (chat && chat->id == chatId_) return *chat;
    return std::nullopt;
}

// The stored exception is thrown again only to learn its type: a ChatException keeps its own error
// and retry time, anything else is shown as unknown.
void AttachFlow::failed(std::exception_ptr error) {
    if (!host_) return;
    try {
        std::rethrow_exception(error);
    } catch (const ChatException& e) {
        showChatError(host_, e.error(), e.retryAfter());
    } catch (...) {
        showChatError(host_, ChatError::unknown);
    }
}

QCoro::Task<void> AttachFlow::desktop() {
    std::vector<PickedMedia> files = co_await tasks_.run(deps_.picker->pickFiles());
    // An empty pick sends nothing and leaves onSent uncalled.
    if (files.empty() || !host_) co_return;
    co_await sendDesktopFiles(groups_, chatId_, std::move(files), reply(), tasks_.token());
    if (onSent) onSent();
}

QCoro::Task<void> AttachFlow::phone() {
    const std::optional<ChatSummary> chat = summary();
    AttachOffers offers;
    // Scheduling where the chat can list scheduled messages.
    std::optional<std::vector<ScheduledMessage>> scheduled;
    // Only the success of this call matters, the list itself is not used. A ChatException leaves
    // offers.schedule unset, which turns off the long press on the sheet's send button; other
    // exceptions end the attach in run.
    try {
        scheduled = co_await tasks_.run(groups_.scheduled->scheduledMessages(chatId_));
    } catch (const ChatException&) {
        scheduled.reset();
    }
    const bool reminder = chat && chat->isSaved;
    if (scheduled && host_) {
        const AppLocalizations l10n = AppLocalizations::of(host_);
        offers.schedule = l10n.text(reminder ? "scheduleReminderTitle" : "scheduleTitle");
    }
    offers.location = offersPlace();
    offers.contact = offersContact();
    offers.poll = deps_.newPoll && deps_.offersPoll && deps_.offersPoll();
    const std::optional<AttachChoice> choice = co_await tasks_.run(deps_.sheet(offers));
    if (!choice || !host_) co_return;
    co_await act(*choice, chat);
}

QCoro::Task<void> AttachFlow::act(AttachChoice choice, const std::optional<ChatSummary>& chat) {
    if (const auto* from = std::get_if<AttachFrom>(&choice)) {
        co_await picked(from->source);
        co_return;
    }
    if (std::holds_alternative<AttachPoll>(choice)) {
        if (deps_.newPoll) deps_.newPoll();
        co_return;
    }
    if (std::holds_alternative<AttachContact>(choice)) {
        co_await sendContact(chat);
        co_return;
    }
    if (std::holds_alternative<AttachLocation>(choice)) {
        auto sending = sendPlace();
        co_await std::move(sending);
        co_return;
    }
    const auto* media = std::get_if<AttachMedia>(&choice);
    if (!media || media->items.empty()) co_return;
    // Read before the time picker opens, so the files answer the message that was the target when
    // the choice was made.
    const std::optional<QString> answered = reply();
    if (!media->schedule) {
        co_await sendGallery(groups_, *deps_.gallery, chatId_, *media, std::nullopt, answered, tasks_.token());
        if (onSent) onSent();
        co_return;
    }
    const bool reminder = chat && chat->isSaved;
    const std::optional<ScheduleAt> at =
        co_await tasks_.run(deps_.when(deps_.clock->now(), reminder, attachOffersWhenOnline(chat)));
    if (!at || !host_) co_return;
    try {
        co_await sendGallery(groups_, *deps_.gallery, chatId_, *media, at, answered, tasks_.token());
    } catch (const ChatException& e) {
        // Scheduling refusals have their own words.
        if (host_) showSnack(host_, scheduleErrorText(AppLocalizations::of(host_), e));
        co_return;
    }
    if (onSent) onSent();
}

QCoro::Task<void> AttachFlow::sendContact(std::optional<ChatSummary> chat) {
    const bool telegram = chat && chat->network == ChatNetwork::telegram;
    // People of the own network are asked for only outside Telegram; a chat without a summary
    // counts as outside.
    auto picking = tasks_.run(deps_.contact(!telegram));
    const std::optional<SharedContact> contact = co_await std::move(picking);
    if (!contact || !host_) co_return;
    const std::optional<QString> answered = reply();
    try {
        auto sending = tasks_.run(groups_.scheduled->sendContact(chatId_, *contact, answered));
        co_await std::move(sending);
    } catch (const ChatException& e) {
        // A bridge without the route: contacts stop being offered there.
        if (e.error() != ChatError::telegramNoRoute) throw;
        // Ends without a snack and without onSent, as no contact went out; offersContact reads
        // this same switch.
        deps_.contactsOff->off();
        co_return;
    }
    if (onSent) onSent();
}

QCoro::Task<void> AttachFlow::sendPlace() {
    // act can lead here with no place picker set, and an empty std::function would throw when
    // called.
    if (!deps_.place) co_return;
    auto picking = tasks_.run(deps_.place());
    const std::optional<GeoPoint> point = co_await std::move(picking);
    if (!point || !host_) co_return;
    const std::optional<QString> answered = reply();
    auto sending = tasks_.run(groups_.scheduled->sendLocation(chatId_, *point, answered));
    co_await std::move(sending);
    if (onSent) onSent();
}

// A failure to pick is shown here in general words and ends the step, while a failure to send goes
// on to the caller with its own error.
QCoro::Task<void> AttachFlow::picked(AttachSource source) {
    std::optional<PickedMedia> media;
    try {
        if (source == AttachSource::camera) media = co_await tasks_.run(deps_.picker->takePhoto());
        else media = co_await tasks_.run(deps_.picker->pickFile());
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        if (host_) showChatError(host_, ChatError::unknown);
        co_return;
    }
    if (!media || !host_) co_return;
    OutgoingFile file;
    file.path = media->path;
    file.name = media->name;
    file.mimeType = media->mimeType;
    file.width = media->width;
    file.height = media->height;
    // No photo editor in this build: a camera shot goes as taken.
    if (!media->image) {
        // Whatever is not a picture passes through both lookups in turn, and host_ is checked
        // after each because either one is a wait.
        file = co_await tasks_.run(withVideoFactsOrSame(std::move(file)));
        if (!host_) co_return;
        // Music goes as audio: its length is what other players show first.
        file = co_await tasks_.run(withMusicLengthOrSame(std::move(file)));
        if (!host_) co_return;
    }
    const std::optional<QString> answered = reply();
    if (media->image) co_await tasks_.run(groups_.media->sendImage(chatId_, std::move(file), answered));
    else co_await tasks_.run(groups_.media->sendFile(chatId_, std::move(file), answered));
    if (onSent) onSent();
}

} // namespace tolm

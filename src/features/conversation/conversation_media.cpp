#include "features/conversation/conversation_media.h"

#include "base/pause.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "features/chat/bubble_list_view.h"
#include "features/media/attachment_downloads.h"
#include "features/media/byte_cache.h"
#include "features/media/gif_movies.h"
#include "features/media/lottie_library.h"
#include "features/media/sticker_format.h"
#include "widgets/memory_host.h"

#include <algorithm>

namespace tolm {
namespace {

QString stickerFileKey(const QString& eventId) { return QStringLiteral("sticker:") + eventId; }
QString stickerJsonKey(const QString& eventId) { return QStringLiteral("lottie:") + eventId; }

} // namespace

ConversationMedia::ConversationMedia(bubble::BubbleListView& list, QString chatId, Uses uses, MediaPolicy policy,
                                     QObject* parent)
    : QObject(parent), list_(list), chatId_(std::move(chatId)), uses_(std::move(uses)), policy_(policy),
      movies_(std::make_unique<GifMovies>(uses_.maxGifs)) {
    if (uses_.downloads)
        downloadsWatch_ = uses_.downloads->state().listen([this](const AttachmentDownloads::State&) {
            // A ring moved: the rows repaint; nothing is measured again.
            list_.viewport()->update();
        });
    // The states first: the list asks for GIF files only where they play.
    push();
    bubble::GifPlayback playback;
    playback.movies = movies_.get();
    playback.file = [this](const QString& id) { return gifFile(id); };
    list_.setGifPlayback(std::move(playback));
    placeAll();
}

ConversationMedia::~ConversationMedia() {
    // The list outlives this: it lets go of what it borrowed from here.
    list_.setGifPlayback({});
    list_.setStickerAnimations({});
    list_.setMediaStates({});
    tasks_.cancel();
    if (uses_.downloads)
        for (const QString& id : gifShown_)
            uses_.downloads->hide(id);
}

bubble::MediaStates ConversationMedia::states() const {
    bubble::MediaStates s;
    s.autoplayGifs = policy_.autoplayGifs;
    s.animateSpoilers = policy_.animateSpoilers;
    s.gifsPaused = !watching_;
    auto* self = const_cast<ConversationMedia*>(this);
    s.progress = [self](const QString& id) { return self->progress(id); };
    s.gifAsking = [self](const QString& id) { return self->gifAsking(id); };
    s.stickerMoving = [self](const QString& id) { return self->stickerMoving(id); };
    return s;
}

void ConversationMedia::push() { list_.setMediaStates(states()); }

void ConversationMedia::placeAll() {
    bubble::StickerAnimations stickers;
    if (uses_.stickers && uses_.library && uses_.budget) {
        // Power saving and memory pressure keep fewer animations parsed and moving.
        uses_.budget->setMax(AnimationMemory::maxPlaying());
        uses_.library->setCapacity(AnimationMemory::parsedCapacity());
        stickers.library = uses_.library.get();
        stickers.budget = uses_.budget.get();
        stickers.bytes = [this](const QString& id) { return stickerAnimation(id); };
        // Off screen or in an inactive window, stickers hold their frame.
        stickers.animate = policy_.animateStickers && watching_;
    }
    list_.setStickerAnimations(std::move(stickers));
}

void ConversationMedia::setPolicy(const MediaPolicy& policy) {
    if (policy == policy_)
        return;
    const bool motion = policy.animateStickers != policy_.animateStickers;
    policy_ = policy;
    // GIFs that waited ask the new policy again.
    gifAsking_.clear();
    push();
    if (motion)
        placeAll();
}

void ConversationMedia::setWatching(bool watching) {
    if (watching == watching_)
        return;
    watching_ = watching;
    push();
    placeAll();
}

void ConversationMedia::refresh() { list_.refreshAnimations(); }

void ConversationMedia::released(const QString& eventId) {
    if (!uses_.downloads || !gifShown_.erase(eventId))
        return;
    uses_.downloads->hide(eventId);
}

std::optional<QString> ConversationMedia::gifPath(const QString& eventId) const {
    const auto it = gifPaths_.find(eventId);
    return it == gifPaths_.end() ? std::nullopt : std::optional<QString>(it->second);
}

bool ConversationMedia::gifAsking(const QString& eventId) const {
    if (gifAsked_.count(eventId))
        return false;
    // Without autoplay every GIF waits for its tap, on this device or not.
    return !policy_.autoplayGifs || (gifAsking_.count(eventId) > 0 && !gifPaths_.count(eventId));
}

bool ConversationMedia::askGif(const QString& eventId) {
    if (!gifAsking(eventId))
        return false;
    const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
    if (!m || m->kind != MessageKind::gif || m->status == MessageStatus::sending)
        return false;
    gifAsked_.insert(eventId);
    gifAsking_.erase(eventId);
    gifSettled_.erase(eventId);
    // Already on this device: it only waited for the policy's leave.
    if (!gifPaths_.count(eventId))
        startGif(eventId, true);
    push();
    return true;
}

std::optional<QString> ConversationMedia::gifFile(const QString& eventId) {
    if (const auto it = gifPaths_.find(eventId); it != gifPaths_.end())
        return it->second;
    if (!gifResolving_.count(eventId) && !gifSettled_.count(eventId) && !gifAsking_.count(eventId))
        startGif(eventId, gifAsked_.count(eventId) > 0);
    return std::nullopt;
}

void ConversationMedia::startGif(const QString& eventId, bool asked) {
    if (gifResolving_.count(eventId) || !uses_.media || (!asked && !policy_.autoplayGifs))
        return;
    const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
    // A GIF in its send shows its still only.
    if (!m || m->kind != MessageKind::gif || !m->attachment || m->status == MessageStatus::sending)
        return;
    gifResolving_.insert(eventId);
    if ((asked || policy_.downloadVideos) && uses_.downloads)
        tasks_.spawn(downloadGif(eventId, asked));
    else
        tasks_.spawn(findGif(eventId));
}

// The list asks for sources while it places its rows: answers come on a
// later turn, never inside that walk.
QCoro::Task<void> ConversationMedia::nextTurn() { co_await tasks_.run(pauseFor(std::chrono::milliseconds(0))); }

QCoro::Task<void> ConversationMedia::downloadGif(QString eventId, bool asked) {
    co_await nextTurn();
    if (gifShown_.insert(eventId).second)
        uses_.downloads->show(eventId);
    std::optional<QString> path;
    try {
        auto load = tasks_.run(uses_.downloads->load(chatId_, eventId, asked));
        path = co_await std::move(load);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        path.reset();  // the still stays; a tap then opens the viewer
    }
    gifResolving_.erase(eventId);
    if (gifShown_.erase(eventId))
        uses_.downloads->hide(eventId);
    if (path)
        gifPaths_[eventId] = *path;
    else
        gifSettled_.insert(eventId);
    push();
    refresh();
}

QCoro::Task<void> ConversationMedia::findGif(QString eventId) {
    co_await nextTurn();
    std::optional<QString> path;
    try {
        auto cached = tasks_.run(uses_.media->cachedAttachment(chatId_, eventId));
        path = co_await std::move(cached);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        path.reset();  // not on this device
    }
    gifResolving_.erase(eventId);
    if (path)
        gifPaths_[eventId] = *path;
    else
        gifAsking_.insert(eventId);
    push();
    refresh();
}

void ConversationMedia::setFileProgress(const QString& eventId, std::optional<double> fraction) {
    if (fraction)
        fileProgress_[eventId] = std::clamp(*fraction, 0.0, 1.0);
    else
        fileProgress_.erase(eventId);
    list_.viewport()->update();
}

std::optional<double> ConversationMedia::progress(const QString& eventId) const {
    if (uses_.downloads)
        if (const auto entry = uses_.downloads->entry(eventId))
            return entry->progress;
    const auto it = fileProgress_.find(eventId);
    return it == fileProgress_.end() ? std::nullopt : std::optional<double>(it->second);
}

// ---- stickers

std::optional<QByteArray> ConversationMedia::stickerBytes(const QString& eventId) {
    if (!uses_.stickers)
        return std::nullopt;
    return uses_.stickers->get(stickerJsonKey(eventId));
}

std::optional<QByteArray> ConversationMedia::stickerAnimation(const QString& eventId) {
    if (auto json = stickerBytes(eventId))
        return json;
    if (!stickerLoading_.count(eventId) && !stickerFailed_.count(eventId) && !stickerStill_.count(eventId) &&
        uses_.media && uses_.stickers) {
        stickerLoading_.insert(eventId);
        tasks_.spawn(loadSticker(eventId));
    }
    return std::nullopt;
}

bool ConversationMedia::stickerMoving(const QString& eventId) {
    if (!uses_.stickers || !uses_.library)
        return false;
    const auto json = uses_.stickers->get(stickerJsonKey(eventId));
    // Bytes the library could not parse show the still beneath.
    return json && !(uses_.library->known(*json) && !uses_.library->ready(*json));
}

QCoro::Task<void> ConversationMedia::loadSticker(QString eventId) {
    co_await nextTurn();
    const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
    const std::optional<QString> mime = m && m->attachment ? m->attachment->mimeType : std::nullopt;
    // A video sticker shows its still; nothing of it moves here.
    if (!m || m->kind != MessageKind::sticker || stickerFormatOf(std::nullopt, mime) == StickerFormat::video) {
        stickerLoading_.erase(eventId);
        stickerStill_.insert(eventId);
        co_return;
    }
    std::optional<QByteArray> file = uses_.stickers->get(stickerFileKey(eventId));
    if (!file) {
        try {
            auto load = tasks_.run(uses_.media->loadImage(chatId_, eventId, true));
            file = co_await std::move(load);
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException&) {
            file.reset();
        }
    }
    if (!file || file->isEmpty()) {
        stickerLoading_.erase(eventId);
        stickerFailed_.insert(eventId);
        co_return;
    }
    uses_.stickers->put(stickerFileKey(eventId), *file);
    if (stickerFormatOf(*file, mime) != StickerFormat::lottie) {
        stickerLoading_.erase(eventId);
        stickerStill_.insert(eventId);
        co_return;
    }
    if (!unpacker_)
        unpacker_ = std::make_unique<Worker>(QStringLiteral("stickers"));
    // Unpacking a large sticker takes a while: never on the UI thread.
    auto unpack = tasks_.run(unpacker_->run([packed = *file] { return unpackTgs(packed); }));
    const std::optional<QByteArray> json = co_await std::move(unpack);
    stickerLoading_.erase(eventId);
    if (!json) {
        stickerFailed_.insert(eventId);
        co_return;
    }
    uses_.stickers->put(stickerJsonKey(eventId), *json);
    refresh();
}

} // namespace tolm

#include "features/conversation/conversation_media.h"

#include "base/pause.h"
#include "data/chat_exception.h"
#include "data/ops/media_ops.h"
#include "features/chat/bubble_list_view.h"
#include "features/media/animated_emoji.h"
#include "features/media/attachment_downloads.h"
#include "features/media/byte_cache.h"
#include "features/media/gif_movies.h"
#include "features/media/lottie_library.h"
#include "features/media/sticker_format.h"
#include "features/media/voice_playback.h"
#include "l10n/app_localizations.h"
#include "platform/picture_limits.h"
#include "widgets/memory_host.h"
#include "widgets/power_saving.h"
#include "widgets/snack_bar.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

QString stickerFileKey(const QString& eventId) { return QStringLiteral("sticker:") + eventId; }
QString stickerJsonKey(const QString& eventId) { return QStringLiteral("lottie:") + eventId; }
// By the emoji: every message of the same emoji shares one buffer, so one parse.
QString emojiJsonKey(const QString& emoji) { return QStringLiteral("emoji:") + emoji; }

// Emoji pictures are small: decoded no larger than this on either side, and
// only this many kept.
constexpr int kEmojiStillSide = 512;
constexpr std::size_t kEmojiStills = 64;

std::optional<QImage> decodeEmojiStill(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize source = reader.size();
    if (!withinPixelCap(source))
        return std::nullopt;
    if (source.width() > kEmojiStillSide || source.height() > kEmojiStillSide)
        reader.setScaledSize(source.scaled(kEmojiStillSide, kEmojiStillSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

ConversationMedia::ConversationMedia(bubble::BubbleListView& list, QString chatId, Uses uses, MediaPolicy policy,
                                     QObject* parent)
    : QObject(parent), list_(list), chatId_(std::move(chatId)), uses_(std::move(uses)), policy_(policy),
      movies_(std::make_unique<GifMovies>(uses_.maxGifs)) {
    movies_->setVideoPlayback(uses_.playback);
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
    if (!loudId_.isEmpty() && uses_.sound) uses_.sound->release(loudId_);
    closeLoud();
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
    // Only where an animation can play does a row take its square.
    if (uses_.animatedEmoji && uses_.stickers && uses_.library && uses_.budget) {
        s.emojiAnimated = [self](const QString& emoji) { return self->emojiMoving(emoji); };
        s.emojiStill = [self](const QString& emoji) { return self->emojiStill(emoji); };
    }
    s.reelFetching = [self](const QString& id) { return self->reelFetching(id); };
    if (uses_.pictureWait)
        s.reelStill = [self](const QString& id) {
            switch (self->uses_.pictureWait(id)) {
            case PictureWait::asking: return bubble::ReelStill::asking;
            case PictureWait::requested: return bubble::ReelStill::requested;
            case PictureWait::none:
            case PictureWait::failed: break;  // a failed still keeps the button; a tap tries it again
            }
            return bubble::ReelStill::shown;
        };
    s.video = [self](const QString& id) { return self->videoState(id); };
    s.roundGrowth = [self](const QString& id) {
        const auto it = self->growth_.find(id);
        return it == self->growth_.end() ? 0.0 : it->second.at(self->uses_.clock->now());
    };
    // Frames at the size drawn, in device pixels; a round video with sound
    // from its own player.
    const double ratio = list_.devicePixelRatioF();
    s.frames = [self, ratio](const QString& id, QSize size) -> std::optional<QImage> {
        const QSize box = (QSizeF(size) * ratio).toSize();
        if (id == self->loudId_ && self->loud_) return self->loudFrame(box);
        return self->movies_->frame(id, box);
    };
    return s;
}

void ConversationMedia::push() {
    list_.setMediaStates(states());
    aimGrowth();
}

void ConversationMedia::aimGrowth() {
    if (!uses_.clock) return;
    const QDateTime now = uses_.clock->now();
    const bool motion = PowerSavingScope::chatMotionOf(&list_);
    const QString loud = loud_ ? loudId_ : QString();
    bool moved = false;
    if (!loud.isEmpty() && !growth_[loud].grown()) {
        growth_[loud].aim(true, now, motion);
        moved = true;
    }
    for (auto& [id, growth] : growth_)
        if (id != loud && growth.grown()) {
            growth.aim(false, now, motion);
            moved = true;
        }
    if (!moved) return;
    growthFrame();
    if (growthTimer_ && growthTimer_->isActive()) return;
    bool running = false;
    for (const auto& entry : growth_) running = running || entry.second.running(now);
    if (running) growthTimer_ = uses_.clock->startTimer(std::chrono::milliseconds(16), [this] { growthFrame(); }, true);
}

void ConversationMedia::growthFrame() {
    const QDateTime now = uses_.clock->now();
    bool running = false;
    for (auto it = growth_.begin(); it != growth_.end();) {
        if (it->second.running(now)) {
            running = true;
            ++it;
        } else if (!it->second.grown()) {
            it = growth_.erase(it);  // back to small: nothing to remember
        } else {
            ++it;
        }
    }
    // The row's height follows the circle: the list measures again, holding
    // its anchor as for any row that changes height.
    list_.transcriptsChanged();
    if (!running && growthTimer_) growthTimer_->cancel();
}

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
        if (uses_.animatedEmoji) {
            stickers.emoji = [this](const QString& emoji) { return emojiAnimation(emoji); };
            stickers.animateEmoji = policy_.animateEmoji && watching_;
        }
    }
    list_.setStickerAnimations(std::move(stickers));
}

void ConversationMedia::setPolicy(const MediaPolicy& policy) {
    if (policy == policy_)
        return;
    const bool motion =
        policy.animateStickers != policy_.animateStickers || policy.animateEmoji != policy_.animateEmoji;
    policy_ = policy;
    // GIFs that waited ask the new policy again.
    gifAsking_.clear();
    // A new policy may fetch what it did not; a round video that waited for
    // a tap starts when both downloads and autoplay are now on.
    videoAuto_.clear();
    if (policy_.downloadVideos && policy_.autoplayVideos) {
        for (auto it = roundButton_.begin(); it != roundButton_.end();) {
            if (!gifPaths_.count(*it)) {
                roundBegun_.erase(*it);
                it = roundButton_.erase(it);
            } else {
                ++it;
            }
        }
    }
    push();
    if (motion)
        placeAll();
}

void ConversationMedia::setWatching(bool watching) {
    if (watching == watching_)
        return;
    watching_ = watching;
    // Back in view: a video's file may have come meanwhile (the viewer
    // downloads what it plays), so those not found are looked up again.
    if (watching_) videoMissing_.clear();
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
    // Videos and round videos: whether their muted loop stays off.
    if (const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
        m && (m->kind == MessageKind::video || m->kind == MessageKind::roundVideo))
        return !videoPlaysInline(eventId, *m);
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
    if (const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr) {
        if (m->kind == MessageKind::video) return videoFile(eventId, *m);
        if (m->kind == MessageKind::roundVideo) return roundFile(eventId, *m);
    }
    if (!gifResolving_.count(eventId) && !gifSettled_.count(eventId) && !gifAsking_.count(eventId))
        startGif(eventId, gifAsked_.count(eventId) > 0);
    return std::nullopt;
}

void ConversationMedia::startGif(const QString& eventId, bool asked) {
    if (gifResolving_.count(eventId) || !uses_.media || (!asked && !policy_.autoplayGifs))
        return;
    const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
    if (m && m->kind == MessageKind::gif && m->gif && !m->gif->mp4.url.isEmpty() && uses_.playback) {
        // A GIF of the outside service plays from its address, muted.
        if (asked || policy_.downloadVideos) {
            gifPaths_[eventId] = m->gif->mp4.url;
            refresh();
        } else {
            gifAsking_.insert(eventId);
        }
        push();
        return;
    }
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

// The message's file when this device holds it, asked on the next turn;
// the look-up ends the message's resolving either way.
QCoro::Task<std::optional<QString>> ConversationMedia::cachedFile(QString eventId) {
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
    co_return path;
}

QCoro::Task<void> ConversationMedia::findGif(QString eventId) {
    auto looking = cachedFile(eventId);
    const std::optional<QString> path = co_await std::move(looking);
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

// ---- videos and round videos

bool ConversationMedia::videoPlaysInline(const QString& eventId, const ChatMessage& m) const {
    // A tile of an album plays in place as a single video does.
    (void)m;
    return policy_.autoplayVideos && uses_.playback && gifPaths_.count(eventId) && eventId != loudId_;
}

bubble::VideoRowState ConversationMedia::videoState(const QString& eventId) const {
    bubble::VideoRowState s;
    s.onDevice = gifPaths_.count(eventId) > 0;
    const auto inlineOf = [](const VideoState& v, bool loud) {
        bubble::InlineVideo out;
        out.ready = v.ready;
        out.failed = v.failed;
        out.playing = v.playing;
        out.loud = loud;
        out.position = v.position;
        out.duration = v.duration;
        return out;
    };
    if (eventId == loudId_ && loud_)
        s.player = inlineOf(loud_->value(), true);
    else if (const auto v = movies_->videoState(eventId))
        s.player = inlineOf(*v, false);
    s.loading = roundLoading_.count(eventId) > 0;
    s.asking = !s.player && !s.loading &&
               (roundButton_.count(eventId) > 0 || (s.onDevice && !policy_.autoplayVideos));
    return s;
}

std::optional<QString> ConversationMedia::videoFile(const QString& eventId, const ChatMessage& m) {
    if (!m.attachment || !uses_.media) return std::nullopt;
    if (gifResolving_.count(eventId)) return std::nullopt;
    if (videoMissing_.count(eventId)) {
        bringVideo(eventId, m);
        return std::nullopt;
    }
    gifResolving_.insert(eventId);
    tasks_.spawn(findVideo(eventId, false));
    return std::nullopt;
}

void ConversationMedia::bringVideo(const QString& eventId, const ChatMessage& m) {
    // The automatic download: once per message and policy, never after the
    // user cancelled it, never for a message in its send.
    if (!uses_.downloads || videoCancelled_.count(eventId) || videoAuto_.count(eventId) ||
        uses_.downloads->entry(eventId) || m.status == MessageStatus::sending)
        return;
    const std::int64_t size = m.attachment && m.attachment->size ? *m.attachment->size : 0;
    if (!policy_.downloadVideos || size > policy_.videoLimit) return;
    videoAuto_.insert(eventId);
    tasks_.spawn(loadVideo(eventId, false, false));
}

std::optional<QString> ConversationMedia::roundFile(const QString& eventId, const ChatMessage& m) {
    if (!m.attachment || !uses_.media || m.status == MessageStatus::sending || roundBegun_.count(eventId))
        return std::nullopt;
    roundBegun_.insert(eventId);
    if (!policy_.autoplayVideos) {
        roundButton_.insert(eventId);
        push();
        return std::nullopt;
    }
    if (policy_.downloadVideos && uses_.downloads) {
        roundLoading_.insert(eventId);
        tasks_.spawn(loadVideo(eventId, false, true));
    } else {
        tasks_.spawn(findVideo(eventId, true));
    }
    push();
    return std::nullopt;
}

QCoro::Task<void> ConversationMedia::findVideo(QString eventId, bool round) {
    auto looking = cachedFile(eventId);
    const std::optional<QString> path = co_await std::move(looking);
    if (path) {
        gifPaths_[eventId] = *path;
    } else if (round) {
        roundButton_.insert(eventId);
    } else {
        videoMissing_.insert(eventId);
        if (const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr) bringVideo(eventId, *m);
    }
    push();
    refresh();
}

QCoro::Task<void> ConversationMedia::loadVideo(QString eventId, bool asked, bool round) {
    co_await nextTurn();
    if (gifShown_.insert(eventId).second) uses_.downloads->show(eventId);
    std::optional<QString> path;
    try {
        auto load = tasks_.run(uses_.downloads->load(chatId_, eventId, asked));
        path = co_await std::move(load);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        path.reset();  // the still stays
    }
    if (gifShown_.erase(eventId)) uses_.downloads->hide(eventId);
    roundLoading_.erase(eventId);
    const bool withSound = roundSoundPending_.erase(eventId) > 0;
    if (path) {
        gifPaths_[eventId] = *path;
        videoMissing_.erase(eventId);
        if (round && withSound) playLoud(eventId);
    }
    push();
    refresh();
}

bool ConversationMedia::tapVideo(const QString& eventId, const QString& part) {
    const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
    if (!m || m->kind != MessageKind::video || part != u"video-pill" || !uses_.downloads) return false;
    // The pill's button shows only while the file is not here and nothing plays.
    if (gifPaths_.count(eventId) || m->status == MessageStatus::sending || movies_->playing(eventId)) return false;
    if (uses_.downloads->entry(eventId)) {
        videoCancelled_.insert(eventId);
        uses_.downloads->cancel(eventId);
    } else {
        videoCancelled_.erase(eventId);
        tasks_.spawn(loadVideo(eventId, true, false));
    }
    push();
    return true;
}

bool ConversationMedia::tapRound(const QString& eventId) {
    const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
    if (!m || m->kind != MessageKind::roundVideo) return false;
    if (!uses_.playback || m->status == MessageStatus::sending) return true;
    const bool onDevice = gifPaths_.count(eventId) > 0;
    const bool button = roundButton_.count(eventId) > 0 || (onDevice && !policy_.autoplayVideos);
    if (eventId == loudId_ && loud_) {
        if (loud_->value().playing)
            loud_->pause();
        else
            loud_->play();
    } else if (button && onDevice) {
        roundButton_.erase(eventId);
        playLoud(eventId);
    } else if (button) {
        roundButton_.erase(eventId);
        if (!roundLoading_.count(eventId) && uses_.downloads) {
            roundSoundPending_.insert(eventId);
            roundLoading_.insert(eventId);
            tasks_.spawn(loadVideo(eventId, true, true));
        }
    } else if (onDevice) {
        playLoud(eventId);
    }
    // Otherwise (an automatic download runs, or it failed): nothing.
    push();
    return true;
}

void ConversationMedia::playLoud(const QString& eventId) {
    const auto path = gifPath(eventId);
    if (!path || !uses_.playback) return;
    closeLoud();
    loudId_ = eventId;
    movies_->hide(eventId);  // the muted loop gives way
    loud_ = uses_.playback->open(VideoSource::file(*path), true, false, false);
    loudStates_ = loud_->changes().listen([this](const VideoState& state) {
        // Never inside the player's report: the end is handled a turn later.
        if (state.finished || state.failed) tasks_.spawn(silenceLater());
        list_.viewport()->update();
    });
    loudFrames_ = loud_->frames().listen([this](const QImage&) {
        loudCoverFresh_ = false;
        list_.viewport()->update();
    });
    // A plain speed is left to the player; others are told to one decimal.
    if (uses_.voiceSpeed && std::abs(uses_.voiceSpeed() - 1.0) > 0.001) voiceSpeedChanged(uses_.voiceSpeed());
    if (uses_.sound) uses_.sound->claim(eventId, false);
    push();
    refresh();
}

void ConversationMedia::voiceSpeedChanged(double speed) {
    // Every change reaches the player, back to plain speed too.
    if (!loud_) return;
    loud_->setSpeed(std::round(speed * 10) / 10);
    list_.viewport()->update();  // the speed pill reads the new label
}

QCoro::Task<void> ConversationMedia::silenceLater() {
    co_await nextTurn();
    if (loud_ && (loud_->value().finished || loud_->value().failed)) backToSilence(loud_->value().finished);
}

void ConversationMedia::closeLoud() {
    loudStates_.cancel();
    loudFrames_.cancel();
    loud_.reset();
    loudCover_ = QImage();
    loudCoverFresh_ = false;
}

void ConversationMedia::backToSilence(bool ended) {
    if (loudId_.isEmpty()) return;
    const QString id = std::exchange(loudId_, QString());
    closeLoud();
    if (!policy_.autoplayVideos) roundButton_.insert(id);
    if (ended && uses_.playAfter) uses_.playAfter(id);
    if (uses_.sound) uses_.sound->release(id);
    push();
    refresh();
}

void ConversationMedia::voicePlaybackChanged(const std::optional<VoicePlayback>& playback) {
    const std::optional<VoicePlayback> last = std::exchange(lastVoice_, playback);
    // A stop before the end hands over nothing; the last position report
    // comes no more than a few tenths of a second before the end.
    constexpr auto kEndSlack = std::chrono::milliseconds(500);
    if (playback || !last || last->music || last->chatId != chatId_ || !last->playing || !last->duration ||
        last->position + kEndSlack < *last->duration || !uses_.nextAfter)
        return;
    if (const ChatMessagePtr next = uses_.nextAfter(last->eventId); next && next->kind == MessageKind::roundVideo)
        startFromPlaylist(next->id);
}

void ConversationMedia::startFromPlaylist(const QString& eventId) {
    if (eventId == loudId_) return;
    const bool onDevice = gifPaths_.count(eventId) > 0;
    if (onDevice || roundButton_.count(eventId)) {
        tapRound(eventId);
        return;
    }
    // Its download runs: it ends with sound.
    roundSoundPending_.insert(eventId);
}

void ConversationMedia::soundOwnerChanged(const std::optional<QString>& owner) {
    // Another sound took over: the round video goes back to silence.
    if (!loudId_.isEmpty() && owner != loudId_) backToSilence(false);
}

std::optional<QImage> ConversationMedia::loudFrame(QSize box) {
    const QImage& frame = loud_ ? loud_->frame() : QImage();
    if (frame.isNull() || !box.isValid() || box.isEmpty()) return std::nullopt;
    if (!loudCoverFresh_ || loudCover_.size() != box) {
        const QImage scaled = frame.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        loudCover_ = scaled.copy((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2,
                                 box.width(), box.height());
        loudCoverFresh_ = true;
    }
    return loudCover_;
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
    auto unpack = unpackOffThread(*file);
    const std::optional<QByteArray> json = co_await std::move(unpack);
    stickerLoading_.erase(eventId);
    if (!json) {
        stickerFailed_.insert(eventId);
        co_return;
    }
    uses_.stickers->put(stickerJsonKey(eventId), *json);
    refresh();
}

// Unpacking a large animation takes a while: never on the UI thread.
QCoro::Task<std::optional<QByteArray>> ConversationMedia::unpackOffThread(QByteArray packed) {
    if (!unpacker_)
        unpacker_ = std::make_unique<Worker>(QStringLiteral("stickers"));
    auto unpack = tasks_.run(unpacker_->run([packed] { return unpackTgs(packed); }));
    co_return co_await std::move(unpack);
}

QCoro::Task<std::optional<QImage>> ConversationMedia::decodeOffThread(QByteArray bytes) {
    if (!unpacker_)
        unpacker_ = std::make_unique<Worker>(QStringLiteral("stickers"));
    auto decode = tasks_.run(unpacker_->run([bytes] { return decodeEmojiStill(bytes); }));
    co_return co_await std::move(decode);
}

// ---- animated emoji

std::optional<QByteArray> ConversationMedia::emojiAnimation(const QString& emoji) {
    if (!uses_.stickers || !uses_.animatedEmoji)
        return std::nullopt;
    if (auto json = uses_.stickers->get(emojiJsonKey(emoji)))
        return json;
    if (!emojiLoading_.count(emoji) && !emojiMissing_.count(emoji) && !emojiStills_.count(emoji)) {
        emojiLoading_.insert(emoji);
        tasks_.spawn(loadEmoji(emoji));
    }
    return std::nullopt;
}

std::optional<QImage> ConversationMedia::emojiStill(const QString& emoji) const {
    const auto it = emojiStills_.find(emoji);
    if (it == emojiStills_.end())
        return std::nullopt;
    return it->second;
}

bool ConversationMedia::emojiMoving(const QString& emoji) {
    // A picture takes the square too, drawn by its row.
    if (emojiStills_.count(emoji))
        return true;
    const auto json = emojiAnimation(emoji);
    // Bytes the library could not parse leave the emoji as text.
    return json && !(uses_.library->known(*json) && !uses_.library->ready(*json));
}

QCoro::Task<void> ConversationMedia::loadEmoji(QString emoji) {
    co_await nextTurn();
    std::optional<AnimatedEmoji> found;
    try {
        auto asking = tasks_.run(uses_.animatedEmoji->animationOf(emoji));
        found = co_await std::move(asking);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Any failure: no animation this time, the emoji stays text.
        found.reset();
    }
    const StickerFormat format =
        found && !found->bytes.isEmpty() ? stickerFormatOf(found->bytes, found->mimeType) : StickerFormat::video;
    // A video keeps the text; a picture shows as it is.
    if (format == StickerFormat::video) {
        emojiLoading_.erase(emoji);
        emojiMissing_.insert(emoji);
        co_return;
    }
    if (format == StickerFormat::image) {
        auto decoding = decodeOffThread(found->bytes);
        std::optional<QImage> still = co_await std::move(decoding);
        emojiLoading_.erase(emoji);
        if (!still) {
            emojiMissing_.insert(emoji);
            co_return;
        }
        if (emojiStills_.size() >= kEmojiStills)
            emojiStills_.clear();
        emojiStills_[emoji] = std::move(*still);
        // Its rows take the picture's square.
        list_.transcriptsChanged();
        co_return;
    }
    auto unpack = unpackOffThread(found->bytes);
    const std::optional<QByteArray> json = co_await std::move(unpack);
    emojiLoading_.erase(emoji);
    if (!json) {
        emojiMissing_.insert(emoji);
        co_return;
    }
    uses_.stickers->put(emojiJsonKey(emoji), *json);
    // Its rows take the animation's square.
    list_.transcriptsChanged();
    refresh();
}

// ---- Instagram reels

bool ConversationMedia::tapReel(const QString& eventId) {
    const ChatMessagePtr m = uses_.find ? uses_.find(eventId) : nullptr;
    if (!m || m->kind != MessageKind::image || !m->unresolvedReel)
        return false;
    // The still comes first: a tap loads it (or tries it again), and only
    // once it is here does a tap ask the bridge for the reel.
    const PictureWait wait = uses_.pictureWait ? uses_.pictureWait(eventId) : PictureWait::none;
    if (wait == PictureWait::asking || wait == PictureWait::failed) {
        if (uses_.loadPicture) uses_.loadPicture(eventId);
        list_.placeReelButtons();
        list_.viewport()->update();
        return true;
    }
    if (wait == PictureWait::requested)
        return true;
    if (uses_.media && reelFetching_.insert(eventId).second) {
        list_.placeReelButtons();
        list_.viewport()->update();
        tasks_.spawn(fetchReel(eventId));
    }
    return true;
}

QCoro::Task<void> ConversationMedia::fetchReel(QString eventId) {
    try {
        auto asking = tasks_.run(uses_.media->loadInstagramVideo(chatId_, eventId));
        co_await std::move(asking);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        showSnack(&list_, AppLocalizations::of(&list_).text("reelLoadFailed"));
    }
    // The fetched reel comes later as an edit of the message.
    reelFetching_.erase(eventId);
    list_.placeReelButtons();
    list_.viewport()->update();
}

} // namespace tolm

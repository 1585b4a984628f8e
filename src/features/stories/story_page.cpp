/*
 * Shows one author's stories one at a time: loads, runs and paints the story at index_. next(),
 * previous() and deleted() lead to show(), which raises generation_, clears the last story's media
 * and spawns bringStill() and bring(); these compare their own number after a wait and drop a late
 * answer. Loading ends in ready() or fail(), and apply() starts or stops the photo clock, the
 * video and the frame ticker by what running() says. author() merges the live list with local
 * changes, and stories are read through it. rebuildPieces() keeps the child widgets in step with
 * story, phase and flags.
 */
#include "features/stories/story_page.h"

#include "features/stories/story_link.h"

#include "base/clock.h"
#include "base/completion.h"
#include "content/link_launch.h"
#include "content/link_words.h"
#include "data/chat_service.h"
#include "data/stories/telegram_stories_state.h"
#include "features/media/video_playback.h"
#include "features/stories/story_progress.h"
#include "features/stories/story_stills.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/link_opener.h"
#include "widgets/power_saving.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/story_viewer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/widget_fade.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

const StoryPageMetrics& M() { return kStoryViewerMetrics.page; }

// Takes a theme because the glyph buttons ask for their colour that way; the answer is white under
// any theme, as the buttons lie on the story.
QColor onStory(const Theme&) { return QColor::fromRgba(0xFFFFFFFF); }

bool isVideo(const TelegramStory& s) { return s.media == StoryMedia::video; }

// The picture covering size, cropped to it.
QImage covering(const QImage& image, const QSize& size) {
    // A null image or an empty size gives a null image, so nothing is scaled to zero.
    if (image.isNull() || size.isEmpty()) return {};
    // Expanding fills both sides and lets one run over: 400x300 into 100x100 becomes 133x100, and
    // the copy then starts at x = (133 - 100) / 2 = 16.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint at((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    return scaled.copy(QRect(at, size));
}

// A cheap blur: down and up again, smoothly.
QImage blurred(const QImage& image, double sigma) {
    if (image.isNull()) return image;
    // The shrink factor is half of sigma and at least 1: sigma 20 takes 200x100 down to 20x10 and
    // back up. A sigma of 2 or less leaves the size alone, so nothing blurs.
    const double f = std::max(1.0, sigma / 2);
    const QSize small(std::max(1, int(image.width() / f)), std::max(1, int(image.height() / f)));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

StoryPage::StoryPage(StoryPageUses uses, StoryPageOpen open, StoryControls controls, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), open_(std::move(open)), controls_(std::move(controls)) {
    setObjectName(QStringLiteral("story-page-%1").arg(open_.peer.peer));
    if (uses_.ticker) {
        ticker_ = uses_.ticker;
    } else {
        // With no shared ticker the page owns one. ticker_ is a plain pointer either way, so a
        // ticker passed in has to outlive the page.
        ownTicker_ = std::make_shared<AnimationTicker>(uses_.clock ? uses_.clock : SystemClock::shared());
        ticker_ = ownTicker_.get();
    }
    // From here on uses_.clock is used without a check by the photo clock, the share rule and
    // painting, so it is filled in before show() runs.
    if (!uses_.clock) uses_.clock = ticker_->clock();
    // Only the lower end is fixed here. An index past the end is clamped by story(), since the
    // list may still change.
    index_ = std::max(0, open_.index);
    if (uses_.container) stillLoads_ = std::make_unique<StoryLoads>(uses_.container);
    if (uses_.container && !open_.alone) {
        auto& provider = telegramStoriesProvider(open_.account);
        strip_ = uses_.container->read(provider);
        stripWatch_ = uses_.container->listen(provider, std::function<void(const TelegramStories&)>([this](const TelegramStories& s) {
            // Stored first, because author() below reads strip_.
            strip_ = s;
            // The shown story keeps its place when stories come or go.
            const TelegramStoryPeer p = author();
            // With stories 5, 6, 7 and 6 shown, index_ is 1; when 5 goes, 6 is found at 0 and
            // index_ follows. If the shown id is no longer listed, index_ stays and story() clamps
            // it.
            if (shownId_)
                for (std::size_t i = 0; i < p.stories.size(); ++i)
                    if (p.stories[i].id == *shownId_) index_ = int(i);
            rebuildPieces();
            update();
        }));
    }
    const AppLocalizations l10n = AppLocalizations::of(this);
    menuButton_ = new GlyphButton(Glyph::more_vert, onStory, this);
    menuButton_->setObjectName(QStringLiteral("story-menu"));
    menuButton_->setAccessibleName(l10n.text("storyMoreOptions"));
    menuButton_->setToolTip(l10n.text("storyMoreOptions"));
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        const auto s = story();
        if (!s || !uses_.parts.menu) return;
        StoryMenuArgs args;
        // Fills the shared base part of the arguments; the fields of the menu itself follow.
        static_cast<StoryPieceArgs&>(args) = pieceArgs();
        args.anchor = menuButton_;
        args.alone = open_.alone;
        args.own = open_.own;
        if (isVideo(*s)) {
            args.speed = speed_;
            // The menu may outlive the page, so its callbacks hold a QPointer and do nothing once
            // the page is gone.
            args.setSpeed = [p = QPointer<StoryPage>(this)](double v) {
                if (p) p->setSpeed(v);
            };
        }
        args.onChanged = [p = QPointer<StoryPage>(this)](const TelegramStory& changed) {
            if (!p) return;
            // Kept by id and laid over the list by author(), which looks at it for an own page
            // only.
            p->replaced_[changed.id] = changed;
            p->update();
        };
        args.onDeleted = [p = QPointer<StoryPage>(this)](std::int64_t id) {
            if (p) p->deleted(id);
        };
        uses_.parts.menu(args);
    });
    soundButton_ = new GlyphButton(Glyph::volume_up, onStory, this);
    soundButton_->setObjectName(QStringLiteral("story-sound"));
    connect(soundButton_, &QToolButton::clicked, this, [this] {
        if (controls_.onSoundToggle) controls_.onSoundToggle();
    });
    // Without a close handler there is no button, so closeButton_ can be null and is tested
    // wherever it is used.
    if (controls_.onClose) {
        closeButton_ = new GlyphButton(Glyph::close, onStory, this);
        closeButton_->setObjectName(QStringLiteral("story-close"));
        closeButton_->setAccessibleName(l10n.text("storyClose"));
        closeButton_->setToolTip(l10n.text("storyClose"));
        connect(closeButton_, &QToolButton::clicked, this, [this] {
            if (controls_.onClose) controls_.onClose();
        });
    }
    for (GlyphButton* b : {menuButton_, soundButton_, closeButton_})
        if (b) {
            // A click must not take the keyboard focus from the reply field.
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedSize(int(M().button), int(M().button));
        }
    // Comes last: show() goes through rebuildPieces() to placeButtons() and applyFades(), which
    // use the menu and sound buttons without a null check.
    show(true);
}

// Takes the page down in order: pieces first, then tasks, timers and the video, and last the
// viewer's hold. hold() does nothing once dying_ is set, so whether the page was held is read
// before that and reported at the end; otherwise the viewer would stay held by a page that is
// gone.
StoryPage::~StoryPage() {
    const bool held = !holds_.empty();
    // Pieces go while the page is whole: they may still let go of a hold.
    dying_ = true;
    // The fade works on the reply bar, so it goes before the bar is deleted.
    replyFade_.reset();
    for (QPointer<QWidget>* piece : {&caption_, &areas_, &replyBar_})
        delete piece->data();
    // Makes the number of any load still under way stale.
    ++generation_;
    tasks_.cancel();
    // Ends the wait of anyone still in askFull().
    if (fullAsk_) fullAsk_->fail(std::make_exception_ptr(TaskCancelled()));
    frameTick_.cancel();
    photoEnd_.reset();
    dropVideo();
    if (held && controls_.onHold) controls_.onHold(false);
}

// ---- what is shown

TelegramStoryPeer StoryPage::author() const {
    // Builds the list the page works with. An own page takes the list it was opened with, less the
    // deleted stories and with the changed ones swapped in. Another author's page prefers the live
    // strip entry, and an alone page keeps the peer it was given.
    TelegramStoryPeer p = open_.peer;
    if (!open_.own && !open_.alone && strip_)
        if (auto live = strip_->peer(open_.peer.peer)) p = *live;
    if (open_.own) {
        std::vector<TelegramStory> list;
        for (const TelegramStory& s : p.stories) {
            if (deletedIds_.contains(s.id)) continue;
            const auto r = replaced_.find(s.id);
            list.push_back(r == replaced_.end() ? s : r->second);
        }
        p.stories = std::move(list);
        return p;
    }
    // The full answer stands in only while the list still has a skipped story; once the strip
    // carries whole stories, its fresher list wins.
    if (fullPeer_ && std::any_of(p.stories.begin(), p.stories.end(), [](const auto& s) { return s.skipped; }))
        p = p.copyWith(std::nullopt, fullPeer_->stories);
    return p;
}

TelegramStoryPeer StoryPage::shownPeer() const { return author(); }

// The index is clamped on reading: index 4 in a list of 3 gives the last story, and an empty list
// gives none. The user's own reaction is laid on top.
std::optional<TelegramStory> StoryPage::story() const {
    const TelegramStoryPeer p = author();
    if (p.stories.empty()) return std::nullopt;
    return withOwn(p.stories[std::size_t(std::clamp(index_, 0, int(p.stories.size()) - 1))]);
}

TelegramStory StoryPage::withOwn(TelegramStory s) const {
    // An entry with an empty value counts too: it means the reaction was taken back, and it hides
    // the one in the story.
    const auto it = reactions_.find(s.id);
    return it == reactions_.end() ? s : s.withReaction(it->second);
}

// Worked out from the current size on each call, so there is nothing to refresh after a resize.
StoryBox StoryPage::box() const { return StoryBox::of(QSizeF(size())); }

double StoryPage::headerReserve() const {
    int buttons = 0;
    // isHidden() rather than isVisible(): a button of a page not yet on screen is not visible but
    // still needs its room. Two such buttons reserve reserveBase plus twice the button width.
    for (GlyphButton* b : {menuButton_, soundButton_, closeButton_})
        if (b && !b->isHidden()) ++buttons;
    return M().reserveBase + M().button * buttons;
}

// Names what is on top, in the order of painting: video, photo, still. The failed name comes only
// when no picture is there.
QString StoryPage::layer() const {
    const auto s = story();
    if (!s) return {};
    const QString id = QString::number(s->id);
    if (video_ && videoShown_) return QStringLiteral("story-video-") + id;
    if (!photo_.isNull()) return QStringLiteral("story-photo-") + id;
    if (!still_.isNull()) return QStringLiteral("story-still-") + id;
    if (phase_ == Phase::failed) return QStringLiteral("story-failed");
    return {};
}

// The one rule for whether the story's time passes. apply() turns it into action, so a change to
// any part of it has to be followed by apply().
bool StoryPage::running() const {
    return flags_.active && !flags_.paused && !captionOpen_ && holds_.empty() && phase_ == Phase::ready;
}

// ---- the viewer's flags

void StoryPage::setFlags(StoryPageFlags flags) {
    const StoryPageFlags was = flags_;
    // Stored before the rest, since markSeen(), apply() and rebuildPieces() read flags_ and not
    // the argument.
    flags_ = flags;
    if (was.muted != flags.muted && video_) video_->setMuted(flags.muted);
    if (was.active != flags.active || was.paused != flags.paused) {
        // A story that became ready on an inactive page was not reported then; it is reported when
        // the page becomes active.
        if (flags.active && !was.active) markSeen();
        apply();
    }
    // A change of paused alone touches no piece, so the pieces are left as they are.
    if (was.active != flags.active || was.held != flags.held || was.muted != flags.muted) rebuildPieces();
    if (was.held != flags.held) fadeOverlays();
    update();
}

void StoryPage::fadeOverlays() {
    const double overlays = flags_.held ? 0 : 1;
    // The caption also gives way while the user writes a reply, though the other overlays stay.
    const double caption = flags_.held || holds_.contains(QStringLiteral("reply")) ? 0 : 1;
    // With chat motion off the values jump to their ends. The callers repaint, so no update() is
    // needed here.
    if (!PowerSavingScope::chatMotionOf(this)) {
        overlays_.set(overlays);
        captionFade_.set(caption);
        applyFades();
        return;
    }
    const auto step = [this] {
        applyFades();
        update();
    };
    // Starts only when the value is not at its end yet, so a repeated call at rest starts nothing.
    if (overlays_.value() != overlays) overlays_.animateTo(*ticker_, overlays, step);
    if (captionFade_.value() != caption) captionFade_.animateTo(*ticker_, caption, step);
}

// ---- moving between stories

void StoryPage::next() {
    const int count = int(author().stories.size());
    if (index_ < count - 1) {
        go(index_ + 1);
        return;
    }
    // The last story stays on screen but stops, and the viewer is told which way the user left:
    // true for onward, false for back.
    pause();
    if (controls_.onPastEnd) controls_.onPastEnd(true);
}

void StoryPage::previous() {
    // Going back from the first story leaves it running; what follows is up to the viewer.
    if (index_ < 1) {
        if (controls_.onPastEnd) controls_.onPastEnd(false);
        return;
    }
    go(index_ - 1);
}

void StoryPage::restart() {
    // Only a video is wound back; the time a photo has already run stays as it is.
    if (video_) video_->seekTo(std::chrono::milliseconds(0));
}

void StoryPage::tap(double x) {
    // With the caption open a tap just closes it and moves nowhere.
    if (captionOpen_) {
        openCaption(false);
        return;
    }
    // tapBack is a share of the width: were it 0.25 on a page 400 wide, x = 100 would still go
    // back and x = 101 would go on.
    if (x > M().tapBack * width()) next();
    else previous();
}

// Does no range check: next() and previous() pass only an index they have tested.
void StoryPage::go(int i) {
    index_ = i;
    if (controls_.onPosition) controls_.onPosition(peerId(), i);
    show(true);
}

// Resets all that belongs to one story and starts the next. The media is dropped before the phase
// and the pieces change, and the loads start last, so that an early answer finds a clean state.
void StoryPage::show(bool) {
    const std::optional<TelegramStory> s = story();
    const int g = ++generation_;
    dropVideo();
    stopPhoto();
    // After stopPhoto(), which adds the last run to this sum; the other way round the next photo
    // would start with time already spent.
    photoElapsed_ = std::chrono::milliseconds(0);
    progress_ = 0;
    setPulse(false);
    done_ = false;
    fallingBack_ = false;
    // Lets the strip listener find this story again when its place in the list changes.
    shownId_ = s ? std::optional<std::int64_t>(s->id) : std::nullopt;
    phase_ = Phase::loading;
    error_.reset();
    photoBytes_.clear();
    photo_ = QImage();
    still_ = QImage();
    captionOpen_ = false;
    // Needs the new phase_ and captionOpen_, as both are part of the pieces' key.
    rebuildPieces();
    apply();
    update();
    if (!s) return;
    // Both loads start together. The still fills the wait and gives way if the real picture is
    // there first.
    tasks_.spawn(bringStill(*s, g));
    tasks_.spawn(bring(*s, g));
}

void StoryPage::deleted(std::int64_t id) {
    deletedIds_.insert(id);
    // Counted after the id is noted. On an own page with 3 stories, deleting the last (index 2)
    // leaves 2 and the index becomes 1; deleting the first keeps index 0, now the story after it.
    const int count = int(author().stories.size());
    if (count == 0) {
        pause();
        update();
        if (controls_.onPastEnd) controls_.onPastEnd(true);
        return;
    }
    index_ = std::clamp(index_, 0, count - 1);
    shownId_.reset();
    show(true);
}

// ---- loading

QCoro::Task<void> StoryPage::bringStill(TelegramStory s, int g) {
    TelegramStoryOps& ops = uses_.service->telegramStories();
    // The story itself is at hand and will show soon, so no still is asked.
    if (ops.telegramStoryCached(peerId(), s.id)) co_return;
    QByteArray bytes;
    try {
        if (stillLoads_) {
            // The run-long still of the story lookups: asked once per story.
            auto asking = stillLoads_->thumbOf(StoryLoadKey{peerId(), s.id, open_.account});
            const StoryThumbLoad load = co_await tasks_.run(std::move(asking));
            if (load.value) bytes = *load.value;
        } else {
            auto asking = ops.telegramStoryThumb(peerId(), s.id, open_.account);
            bytes = co_await tasks_.run(std::move(asking));
        }
    } catch (const TaskCancelled&) {
        // Passed on so that a cancelled task unwinds; the catch below would take it for a missing
        // still.
        throw;
    } catch (...) {
        co_return;  // no still: the shimmer stays
    }
    // A still that comes late must not cover, or cost a decode for, a story that has changed or
    // already shows its picture.
    if (g != generation_ || bytes.isEmpty() || !photo_.isNull() || videoShown_) co_return;
    // Decoded and blurred off the UI thread.
    const QSize size = box().rect.size().toSize();
    // A video's still stays sharp; a photo's is blurred until the photo replaces it.
    const double blur = isVideo(s) ? 0 : M().stillBlur;
    QImage still;
    try {
        // The job takes its data by value and touches no member, as it runs on the worker's
        // thread.
        auto decoding = tasks_.run(decoder().run([bytes, size, blur] {
            const QImage image = decodeStoryStill(bytes, size);
            return blur > 0 ? blurred(image, blur) : image;
        }));
        still = co_await std::move(decoding);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return;  // out of memory: the shimmer stays
    }
    // Tested again, because the picture may have come while the still was being decoded.
    if (g != generation_ || still.isNull() || !photo_.isNull() || videoShown_) co_return;
    still_ = std::move(still);
    update();
}

QCoro::Task<TelegramStoryPeer> StoryPage::askFull() {
    // One ask per page: later skipped stories share its answer, or its failure.
    if (!fullAsk_) {
        // Made before the task is spawned, which completes or fails it.
        fullAsk_ = std::make_unique<Completion<TelegramStoryPeer>>();
        // The page comes in as a parameter and not as a capture: the lambda object is gone after
        // this statement, while parameters live on in the coroutine's frame.
        tasks_.spawn([](StoryPage* page) -> QCoro::Task<void> {
            try {
                auto asking =
                    page->uses_.service->telegramStories().telegramPeerStories(page->peerId(), page->open_.account);
                TelegramStoryPeer full = co_await page->tasks_.run(std::move(asking));
                // fullPeer_ and the strip are set before complete(), since bring() reads author()
                // as soon as its wait ends and must find the whole story there.
                page->fullPeer_ = full;
                if (page->uses_.container && !page->open_.alone)
                    page->uses_.container->notifier(telegramStoriesProvider(page->open_.account))->putPeer(full);
                page->update();
                page->fullAsk_->complete(std::move(full));
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                // Handed to everyone waiting, so each bring() can show the error for its own
                // story.
                page->fullAsk_->fail(std::current_exception());
            }
        }(this));
    }
    auto waiting = fullAsk_->wait();
    TelegramStoryPeer full = co_await tasks_.run(std::move(waiting));
    co_return full;
}

// Brings the story's real media. A skipped story is first filled in from the full list. A cached
// video plays from its file, another one streams if a stream is offered and else downloads; a
// photo is fetched and decoded. Chat errors end in fail() if the story is still the shown one.
QCoro::Task<void> StoryPage::bring(TelegramStory s, int g) {
    TelegramStoryOps& ops = uses_.service->telegramStories();
    try {
        if (s.skipped) {
            // The file downloads while the full list is asked.
            tasks_.spawn([](StoryPage* page, TelegramStoryOps& o, std::int64_t peer, std::int64_t id,
                            std::optional<QString> account) -> QCoro::Task<void> {
                // A failure here is dropped: this is only a head start, and the ask for the media
                // further down reports its own error.
                try {
                    auto file = o.telegramStoryFile(peer, id, account);
                    co_await page->tasks_.run(std::move(file));
                } catch (const TaskCancelled&) {
                    throw;
                } catch (...) {
                }
            }(this, ops, peerId(), s.id, open_.account));
            auto full = askFull();
            co_await std::move(full);
            if (g != generation_) co_return;
            // Swaps the placeholder for the full entry, so that the media kind tested below is the
            // real one.
            for (const TelegramStory& f : author().stories)
                if (f.id == s.id) s = f;
        }
        if (s.media == StoryMedia::video) {
            if (!ops.telegramStoryCached(peerId(), s.id)) {
                std::optional<VideoStream> stream = ops.telegramStoryStream(peerId(), s.id, open_.account);
                if (stream) {
                    // The stream is open but its story is not shown any more. dropVideo() knows
                    // nothing of it yet, so it is given back here.
                    if (g != generation_) {
                        ops.telegramStoryStreamDone(peerId(), s.id);
                        co_return;
                    }
                    // The id marks the video as streamed, which allows the fall back to the file
                    // and the release later.
                    openVideo(stream->uri, stream->headers, s.id);
                    lookAhead();
                    co_return;
                }
            }
            auto file = ops.telegramStoryFile(peerId(), s.id, open_.account);
            const QString path = co_await tasks_.run(std::move(file));
            if (g != generation_) co_return;
            openVideo(path, {}, std::nullopt);
        } else if (s.media == StoryMedia::photo) {
            auto photo = ops.telegramStoryPhoto(peerId(), s.id, open_.account);
            const QByteArray bytes = co_await tasks_.run(std::move(photo));
            if (g != generation_) co_return;
            photoBytes_ = bytes;
            // The still stays until the picture is decoded.
            auto decoding = decodePhoto(g);
            co_await std::move(decoding);
            // A picture that could not be decoded has already gone to fail(), so the next story is
            // not preloaded after it.
            if (g != generation_ || phase_ != Phase::ready) co_return;
        } else {
            // Caught just below like an error of the service, so the page shows its failed state.
            throw ChatException(ChatError::storyGone, QStringLiteral("story: unknown media"));
        }
        lookAhead();
    } catch (const ChatException& e) {
        if (g == generation_) fail(e.error());
    }
}

Worker& StoryPage::decoder() {
    // Made at first use and kept. A worker handed in is shared with its owner; otherwise the page
    // has one of its own.
    if (!decoder_) decoder_ = uses_.decoder ? uses_.decoder : std::make_shared<Worker>(QStringLiteral("story-page"));
    return *decoder_;
}

void StoryPage::awaitDecoder() {
    // Without a worker no decode was ever started, so there is nothing to wait for.
    if (decoder_) decoder_->drain();
}

QSize StoryPage::photoPixels() const {
    // Device pixels, so the photo is sharp on a dense screen: a 360x640 box at ratio 2 gives
    // 720x1280. At least 1x1, even before the page has a size.
    return (box().rect.size() * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

QCoro::Task<void> StoryPage::decodePhoto(int g) {
    if (photoBytes_.isEmpty()) co_return;
    const QSize pixels = photoPixels();
    // Notes the latest size asked for. If a resize asks for a second size while the first decodes,
    // the first result no longer matches and is dropped.
    photoFor_ = pixels;
    const QByteArray bytes = photoBytes_;
    QImage image;
    try {
        auto decoding = tasks_.run(decoder().run([bytes, pixels] { return decodeStoryStill(bytes, pixels); }));
        image = co_await std::move(decoding);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        image = QImage();  // out of memory: as no picture
    }
    // A later story, or a later size of this one, has the word.
    if (g != generation_ || pixels != photoFor_) co_return;
    if (image.isNull()) {
        // Bytes that are no picture (a cut or broken file); a picture that
        // showed keeps showing at its old size.
        if (photo_.isNull()) fail(ChatError::unknown);
        co_return;
    }
    photo_ = std::move(image);
    // The still has done its work; keeping it would only hold memory.
    still_ = QImage();
    // The first picture starts the story. A decode after a resize only swaps the picture and
    // leaves the clock alone.
    if (phase_ == Phase::loading) ready();
    else update();
}

// Lets go of the video and its stream and stops the photo clock, so that a failed story does not
// move on by itself. The pieces are made anew because the phase is part of their key: areas belong
// to a ready story only.
void StoryPage::fail(ChatError error) {
    dropVideo();
    stopPhoto();
    setPulse(false);
    phase_ = Phase::failed;
    error_ = error;
    rebuildPieces();
    update();
}

void StoryPage::ready() {
    // Set first: rebuildPieces(), markSeen() and apply() each test it.
    phase_ = Phase::ready;
    rebuildPieces();
    markSeen();
    apply();
    update();
}

void StoryPage::openVideo(const QString& address, const std::map<QString, QString>& headers,
                          std::optional<std::int64_t> streamed) {
    if (!uses_.playback) {
        // streamedId_ is not set yet, so releaseStream() would miss this stream; it is given back
        // by hand.
        if (streamed) uses_.service->telegramStories().telegramStoryStreamDone(peerId(), *streamed);
        fail(ChatError::unknown);
        return;
    }
    const VideoSource source = streamed ? VideoSource::network(QUrl(address), headers) : VideoSource::file(address);
    video_ = uses_.playback->open(source, false, false, flags_.muted);
    // The speed chosen in the menu carries over to later videos.
    if (speed_ != 1.0) video_->setSpeed(speed_);
    streamedId_ = streamed;
    videoShown_ = false;
    videoChanges_ = video_->changes().listen([this](const VideoState& s) { onVideo(s); });
    videoFrames_ = video_->frames().listen([this](const QImage&) { update(); });
    // The player may have been ready before the listener was there, and then no change would tell
    // of it.
    if (video_->value().ready) onVideo(video_->value());
    update();
}

// Takes each state of the player: failure, end of download, first readiness, progress, buffering
// and the end. The order counts, since a failed stream gets a second try before failure is shown.
void StoryPage::onVideo(const VideoState& state) {
    if (!video_) return;
    if (state.failed && streamedId_) {
        // Failure may be reported more than once before the queued call runs; one fallback per
        // story is enough.
        if (fallingBack_) return;
        fallingBack_ = true;
        // Falls back once to the downloaded file, after this notification.
        QMetaObject::invokeMethod(this, [this, failed = video_.get()] {
            // By the time this runs another video may be open; the pointer is compared, not used,
            // so a newer video is left alone.
            if (video_.get() == failed) tasks_.spawn(streamFailed());
        }, Qt::QueuedConnection);
        return;
    }
    // All of it is here, say 10 s buffered of 10 s, so the stream can go while playback runs on.
    // With the id cleared, a later failure is final.
    if (streamedId_ && state.duration.count() > 0 && state.buffered >= state.duration) releaseStream();
    if (state.failed) {
        fail(ChatError::unknown);
        return;
    }
    if (state.ready && !videoShown_) {
        // Set before ready(), which may call play() and so bring another state in here.
        videoShown_ = true;
        still_ = QImage();
        ready();
    }
    // A length of zero, not known yet, would divide by zero. At 2500 of 10000 ms the bar stands at
    // 0.25; a position past the end is clamped to 1.
    if (state.duration.count() >= 1)
        progress_ = std::clamp(double(state.position.count()) / double(state.duration.count()), 0.0, 1.0);
    setPulse(state.buffering);
    if (state.finished && !done_) {
        // A finished state can come again; without the mark one ending could skip two stories.
        done_ = true;
        next();
        return;
    }
    update();
}

QCoro::Task<void> StoryPage::streamFailed() {
    // Read along with the number before the wait, so the file asked for and the check afterwards
    // belong to the same story.
    const std::optional<TelegramStory> s = story();
    const int g = generation_;
    dropVideo();
    if (!s) co_return;
    try {
        auto file = uses_.service->telegramStories().telegramStoryFile(peerId(), s->id, open_.account);
        const QString path = co_await tasks_.run(std::move(file));
        if (g != generation_) co_return;
        // Without an id this counts as a plain file: if it fails as well, onVideo() shows the
        // error instead of falling back again.
        openVideo(path, {}, std::nullopt);
    } catch (const ChatException& e) {
        if (g == generation_) fail(e.error());
    }
}

void StoryPage::releaseStream() {
    if (!streamedId_) return;
    const std::int64_t id = *streamedId_;
    // Cleared before the call, so each stream is reported done once, however many paths lead here.
    streamedId_.reset();
    uses_.service->telegramStories().telegramStoryStreamDone(peerId(), id);
}

void StoryPage::dropVideo() {
    // Before the null check: the stream is given back whether or not a player is there.
    releaseStream();
    if (!video_) return;
    // The listeners go first and video_ is emptied before dispose(), so nothing the player does
    // while closing can reach onVideo() with a half closed video.
    videoChanges_.cancel();
    videoFrames_.cancel();
    std::unique_ptr<VideoController> gone = std::move(video_);
    gone->dispose();
    videoShown_ = false;
}

// Preloads the story after this one, called once the shown media has come or its stream has
// opened. At the last story, and with an empty list, it does nothing.
void StoryPage::lookAhead() {
    const TelegramStoryPeer p = author();
    const int i = std::clamp(index_, 0, std::max(0, int(p.stories.size()) - 1));
    if (i + 1 >= int(p.stories.size())) return;
    const std::int64_t id = p.stories[std::size_t(i + 1)].id;
    tasks_.spawn([](StoryPage* page, std::int64_t peer, std::int64_t story,
                    std::optional<QString> account) -> QCoro::Task<void> {
        // A failed preload stays silent; the story is asked for again, and its error shown, when
        // the user gets there.
        try {
            auto preload = page->uses_.service->telegramStories().telegramPreloadStory(peer, story, account);
            co_await page->tasks_.run(std::move(preload));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
    }(this, peerId(), id, open_.account));
}

// Needs a page that is both active and ready. ready() and setFlags() each call it, so the one that
// comes last makes the report.
void StoryPage::markSeen() {
    const auto s = story();
    if (s && flags_.active && phase_ == Phase::ready && controls_.onSeen) controls_.onSeen(peerId(), s->id);
}

// ---- running and pausing

void StoryPage::pause() {
    stopPhoto();
    if (video_) video_->pause();
}

void StoryPage::apply() {
    const bool run = running();
    // A photo runs on the page's own clock and a video on its player. While neither is there, only
    // the frame ticker below is settled.
    if (!video_ && !photo_.isNull()) {
        if (run) startPhoto();
        else stopPhoto();
    } else if (video_ && video_->value().ready) {
        if (run) video_->play();
        else video_->pause();
    }
    // Frames only while something moves on the active page.
    const bool moving = flags_.active && (run || phase_ == Phase::loading || pulsing_);
    // ticking_ keeps repeated calls from adding a second listener.
    if (moving && !ticking_) {
        ticking_ = true;
        frameTick_ = ticker_->listen([this](double ms) {
            shimmerClock_ += ms;
            if (pulsing_) pulseClock_ += ms;
            tick();
        });
    } else if (!moving) {
        ticking_ = false;
        frameTick_.cancel();
    }
}

double StoryPage::progress() const {
    // A video's progress is kept by onVideo(), and a resting photo's is the value last stored.
    if (video_ || !photoSince_) return progress_;
    // Earlier runs plus the current one: 1000 ms before a pause and 1500 ms since make 2500, which
    // is 0.5 if photoMs is 5000.
    const auto ran = photoElapsed_ + std::chrono::milliseconds(photoSince_->msecsTo(uses_.clock->now()));
    return std::clamp(double(ran.count()) / M().photoMs, 0.0, 1.0);
}

void StoryPage::startPhoto() {
    const auto total = std::chrono::milliseconds(qint64(M().photoMs));
    // Already running, or run to its end: starting again would lose the count or end the story
    // twice.
    if (photoSince_ || photoElapsed_ >= total) return;
    // The timer that fired last time has returned by now and can be destroyed.
    fired_.reset();
    photoSince_ = uses_.clock->now();
    // Only the time left is set, so a pause does not give the photo its full length again.
    photoEnd_ = uses_.clock->startTimer(total - photoElapsed_, [this] {
        fired_ = std::move(photoEnd_);  // not destroyed while it fires
        // Comes after the move above, since it resets photoEnd_ and would otherwise destroy the
        // timer whose callback is running.
        stopPhoto();
        progress_ = 1;
        advance();
    });
}

void StoryPage::stopPhoto() {
    if (photoSince_) {
        // Adds this run to the sum: 1200 ms, a pause and 800 ms more make 2000.
        photoElapsed_ += std::chrono::milliseconds(photoSince_->msecsTo(uses_.clock->now()));
        photoSince_.reset();
    }
    photoEnd_.reset();
}

void StoryPage::advance() {
    // done_ is shared with onVideo() and cleared by show(): one story moves on at most once.
    if (done_) return;
    done_ = true;
    next();
}

void StoryPage::tick() {
    if (!video_ && photoSince_) progress_ = progress();
    if (pulsing_) {
        // A wave from 0 up to 1 and back. With pulseMs 1000, a clock of 500 gives 0.5, 1000 gives
        // 1, and 1500 gives t = 1.5 and so 0.5 on the way down.
        const double t = std::fmod(pulseClock_, 2 * M().pulseMs) / M().pulseMs;
        pulse_ = t <= 1 ? t : 2 - t;
    }
    update();
}

void StoryPage::setPulse(bool on) {
    // onVideo() calls this with each state; starting over each time would keep the pulse at zero.
    if (on == pulsing_) return;
    pulsing_ = on;
    pulseClock_ = 0;
    pulse_ = 0;
    // The ticker has to start or stop with the pulse, even when nothing else changed.
    apply();
}

// Keeps a set of reasons, and the story runs only when it is empty. With "reply" and then "link"
// taken, the viewer hears onHold(true) once; letting go of "link" changes nothing for it, and
// letting go of "reply" brings onHold(false).
void StoryPage::hold(const QString& reason, bool on) {
    if (dying_) return;
    const bool was = !holds_.empty();
    const bool changed = on ? holds_.insert(reason).second : holds_.erase(reason) > 0;
    // Also ends the round trip with rebuildPieces(), which lets go of holds itself and so calls
    // back in here.
    if (!changed) return;
    apply();
    rebuildPieces();
    if (reason == QLatin1String("reply")) fadeOverlays();
    update();
    // Read after rebuildPieces(), which may have dropped holds of its own.
    const bool now = !holds_.empty();
    if (was != now && controls_.onHold) controls_.onHold(now);
}

void StoryPage::setSpeed(double speed) {
    speed_ = speed;
    if (video_) video_->setSpeed(speed);
}

// The open caption is part of the pieces' key and of running(): the caption is made anew in its
// new form and the story waits while it is open.
void StoryPage::openCaption(bool open) {
    captionOpen_ = open;
    rebuildPieces();
    apply();
    update();
}

// ---- actions

QCoro::Task<void> StoryPage::react(TelegramStory s, std::optional<QString> emoji) {
    const auto it = reactions_.find(s.id);
    // An earlier choice made on this page goes before the story's own, even when that choice was
    // to have none.
    const std::optional<StoryReaction> old = it != reactions_.end() ? it->second : s.reaction;
    std::optional<StoryReaction> now;
    if (emoji) now = StoryReaction{*emoji, std::nullopt};
    if (now == old) co_return;
    reactions_[s.id] = now;
    rebuildPieces();
    update();
    try {
        auto reacting = uses_.service->telegramStories().telegramReactStory(peerId(), s.id, emoji, open_.account);
        co_await tasks_.run(std::move(reacting));
        if (!open_.alone && uses_.container) {
            // Read again after the wait, as the list may have changed; only the story reacted to
            // is altered before it goes back to the shared strip.
            TelegramStoryPeer p = author();
            for (const TelegramStory& story : p.stories)
                if (story.id == s.id) p = p.withStory(story.withReaction(now));
            uses_.container->notifier(telegramStoriesProvider(open_.account))->putPeer(p);
        }
    } catch (const ChatException& e) {
        reactions_[s.id] = old;
        rebuildPieces();
        update();
        // This one error is not shown to the user, though the reaction is still taken back.
        if (e.error() != ChatError::telegramNoRoute)
            showSnack(this, chatErrorText(AppLocalizations::of(this), e.error(), e.retryAfter()));
    }
}

QCoro::Task<void> StoryPage::openLink(QUrl link, bool asked, QString words) {
    StoryLinkUses links{uses_.links, uses_.parts.telegramLink};
    // The hold goes through a QPointer because the link's way may end after the page does.
    auto opening = openStoryLink(this, std::move(links), std::move(link), std::move(words), asked, open_.account,
                                 [p = QPointer<StoryPage>(this)](const QString& reason, bool on) {
                                     if (p) p->hold(reason, on);
                                 });
    co_await tasks_.run(std::move(opening));
}

void StoryPage::openArea(const StoryArea& area) {
    if (area.point) {
        // Before the hold is taken: with nothing to open the place, nobody would let go of it.
        if (!uses_.parts.openLocation) return;
        // The story waits while its place is on screen.
        hold(QStringLiteral("link"), true);
        uses_.parts.openLocation(this, area, [p = QPointer<StoryPage>(this)] {
            if (p) p->hold(QStringLiteral("link"), false);
        });
        return;
    }
    // The tap on the area already counts as the user's consent, hence asked is true and there are
    // no words.
    tasks_.spawn(openLink(QUrl(area.url), true, {}));
}

// ---- pieces and layout

StoryPieceArgs StoryPage::pieceArgs() const {
    StoryPieceArgs a;
    // The pieces need the page as a parent they can change, though collecting the arguments
    // changes nothing here.
    a.parent = const_cast<StoryPage*>(this);
    a.peer = author();
    if (auto s = story()) a.story = *s;
    a.account = open_.account;
    a.box = box();
    a.hold = [p = QPointer<StoryPage>(const_cast<StoryPage*>(this))](const QString& reason, bool on) {
        if (p) p->hold(reason, on);
    };
    return a;
}

StoryReplyArgs StoryPage::replyArgs(const TelegramStory& s) {
    StoryReplyArgs a;
    static_cast<StoryPieceArgs&>(a) = pieceArgs();
    a.reaction = s.reaction;
    a.onReact = [p = QPointer<StoryPage>(this), story = s](std::optional<QString> emoji) {
        if (p) p->tasks_.spawn(p->react(story, std::move(emoji)));
    };
    // Judged when the arguments are made, with the clock of that moment. Without a share callback
    // the bar has no sharing to offer.
    if (uses_.parts.share && storyAllowsShare(s, uses_.clock->now()))
        a.onShare = [p = QPointer<StoryPage>(this)] {
            if (!p) return;
            p->hold(QStringLiteral("share"), true);
            p->uses_.parts.share(p->pieceArgs(), [p] {
                if (p) p->hold(QStringLiteral("share"), false);
            });
        };
    const TelegramStoryPeer peer = author();
    // Only a peer with a room has a chat to go to. The callback copies what it needs and does not
    // depend on the page.
    if (uses_.parts.openChat && peer.room)
        a.onViewInChat = [open = uses_.parts.openChat, room = *peer.room, name = peer.name] { open(room, name); };
    return a;
}

// Compares two keys kept as widget properties with the ones wanted now and remakes only what
// differs, so it can be called after any change. The reply bar has a key of its own because it
// outlives single stories.
void StoryPage::rebuildPieces() {
    const std::optional<TelegramStory> s = story();
    const StoryBox b = box();
    // Pieces follow the story: made anew when it changes, dropped without one.
    const QString key = s ? QString::number(s->id) + (captionOpen_ ? QStringLiteral("o") : QString()) +
                                QString::number(int(phase_)) + (flags_.active ? QStringLiteral("a") : QString())
                          : QString();
    // One reply bar per peer: it lives through the story's loading, its
    // caption and the peer's next stories, so a field the user writes in
    // keeps its words, its focus and its hold. Without a way to hand it a
    // new story it is made anew per story and reaction.
    const bool wantsBar = s && uses_.parts.replyBar && flags_.active && !open_.own && !s->skipped;
    const bool follows = bool(uses_.parts.updateReplyBar);
    QString replyKey;
    if (wantsBar) {
        replyKey = QString::number(peerId());
        if (!follows)
            replyKey += QLatin1Char(':') + QString::number(s->id) + QLatin1Char(':') +
                        (s->reaction ? s->reaction->emoji.value_or(s->reaction->custom.value_or(QString())) : QString());
    }
    if (property("replyKey").toString() != replyKey) {
        // Stored before hold() is called below: hold() comes back in here and must find the key
        // already matching, or it would build the bar twice.
        setProperty("replyKey", replyKey);
        // Taken off before the bar it works on is let go.
        replyFade_.reset();
        if (replyBar_) {
            // Later: the bar may be the one whose callback got here.
            replyBar_->hide();
            replyBar_->deleteLater();
            replyBar_ = nullptr;
            // A dropped bar's writing holds nothing any more.
            hold(QStringLiteral("reply"), false);
        }
        if (wantsBar) {
            replyBar_ = uses_.parts.replyBar(replyArgs(*s));
            if (replyBar_) replyFade_ = std::make_unique<PictureFade>(replyBar_);
        }
    } else if (wantsBar && follows && replyBar_) {
        // The same bar is told of the new story, reaction or box, and what the user has typed
        // stays.
        uses_.parts.updateReplyBar(replyBar_, replyArgs(*s));
    }
    // Without a story the key is empty and may equal the stored one; the branch still runs, so no
    // old piece is left behind.
    if (property("piecesKey").toString() != key || key.isEmpty()) {
        setProperty("piecesKey", key);
        // Later: a piece may be the one whose callback got here.
        for (QPointer<QWidget>* piece : {&caption_, &areas_})
            if (*piece) {
                (*piece)->hide();
                (*piece)->deleteLater();
                *piece = nullptr;
            }
        if (selfBar_) {
            selfBar_->hide();
            selfBar_->deleteLater();
            selfBar_ = nullptr;
        }
        // A dropped layer's hint holds nothing any more.
        hold(QStringLiteral("hint"), false);
        if (s) {
            const StoryPieceArgs base = pieceArgs();
            if (uses_.parts.caption && !s->caption.isEmpty()) {
                StoryCaptionArgs a;
                static_cast<StoryPieceArgs&>(a) = base;
                a.bottom = b.bar ? M().captionBottomWithBar : M().captionBottom;
                a.expanded = captionOpen_;
                a.onOpen = [p = QPointer<StoryPage>(this)](bool open) {
                    if (p) p->openCaption(open);
                };
                a.onLink = [p = QPointer<StoryPage>(this)](const QUrl& link, const QString& words) {
                    // false: the user has not seen the address yet, so openStoryLink() may ask.
                    if (p) p->tasks_.spawn(p->openLink(link, false, words));
                };
                caption_ = uses_.parts.caption(a);
            }
            // Areas wait for the picture they lie on and step aside for an open caption.
            if (uses_.parts.areas && phase_ == Phase::ready && !captionOpen_ && !s->areas.empty()) {
                StoryAreasArgs a;
                static_cast<StoryPieceArgs&>(a) = base;
                a.onOpen = [p = QPointer<StoryPage>(this)](const StoryArea& area) {
                    if (p) p->openArea(area);
                };
                // The story is copied in, so the reaction goes to the one these areas were made
                // for.
                a.onReact = [p = QPointer<StoryPage>(this), story = *s](const StoryReaction& r) {
                    if (p && r.emoji) p->tasks_.spawn(p->react(story, r.emoji));
                };
                areas_ = uses_.parts.areas(a);
            }
            if (open_.own && flags_.active) {
                // The own story's views: the page paints them, the bar takes the tap.
                auto* bar = new QToolButton(this);
                bar->setObjectName(QStringLiteral("story-self-%1").arg(s->id));
                bar->setAccessibleName(QStringLiteral("story-self-views"));
                bar->setAutoRaise(true);
                bar->setFocusPolicy(Qt::NoFocus);
                bar->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
                bar->setEnabled(bool(uses_.parts.views));
                connect(bar, &QToolButton::clicked, this, [this] {
                    // A second tap while the views are open would open them twice, and the first
                    // to close would end the hold for both.
                    if (!uses_.parts.views || holds_.contains(QStringLiteral("views"))) return;
                    hold(QStringLiteral("views"), true);
                    uses_.parts.views(pieceArgs(), [p = QPointer<StoryPage>(this)] {
                        if (p) p->hold(QStringLiteral("views"), false);
                    });
                });
                selfBar_ = bar;
            }
        }
    }
    // Runs even when nothing was remade, since a resize comes through here too.
    layoutChildren();
}

// Places the pieces and settles what lies on top: the caption is raised, then the reply bar, and
// placeButtons() raises the buttons last. The areas are not raised, so the caption stays above
// them.
void StoryPage::layoutChildren() {
    const StoryBox b = box();
    const QRect r = b.rect.toRect();
    if (caption_) {
        caption_->setGeometry(r);
        caption_->raise();
    }
    if (areas_) {
        areas_->setGeometry(r);
        areas_->show();
    }
    if (replyBar_) {
        replyBar_->setGeometry(rect());
        replyBar_->raise();
    }
    if (selfBar_) {
        // Under the picture when there is room for a bar, else over its lower edge. With the
        // bottom at 700, a gap of 8 gives 708 and an overlap of 48 gives 652.
        const double top = b.bar ? b.rect.bottom() + M().selfBarGap : b.rect.bottom() - M().selfBarOver;
        selfBar_->setGeometry(QRectF(b.rect.left(), top, b.rect.width(), M().selfBarHeight).toRect());
    }
    placeButtons();
    applyFades();
}

void StoryPage::applyFades() {
    // Faded out they take no input either.
    const double o = overlays_.value();
    const double c = captionFade_.value();
    if (caption_) {
        caption_->setVisible(c > 0);
        fadeWidget(caption_, c);
    }
    // The reply bar fades as a picture of itself: drawn through an opacity
    // effect its text field vanishes and its round buttons move.
    if (replyFade_) replyFade_->set(o);
    if (selfBar_) selfBar_->setVisible(o > 0);
    const auto s = story();
    // The same tests as in placeButtons(). They have to agree, or a shown button would have no
    // place or a hidden one would leave a gap.
    const bool menu = s && !s->skipped && uses_.parts.menu;
    const bool sound = s && isVideo(*s);
    menuButton_->setVisible(menu && o > 0);
    soundButton_->setVisible(sound && o > 0);
    if (closeButton_) closeButton_->setVisible(o > 0);
    for (GlyphButton* button : {menuButton_, soundButton_, closeButton_})
        if (button) fadeWidget(button, o);
}

void StoryPage::placeButtons() {
    const auto s = story();
    const StoryBox b = box();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool menu = s && !s->skipped && uses_.parts.menu;
    const bool sound = s && isVideo(*s);
    soundButton_->setGlyph(flags_.muted ? Glyph::volume_off : Glyph::volume_up);
    // The label names what a press will do, not the present state, so a muted page offers to turn
    // the sound on.
    const QString soundLabel = l10n.text(flags_.muted ? "storySoundOn" : "storySoundOff");
    soundButton_->setAccessibleName(soundLabel);
    soundButton_->setToolTip(soundLabel);
    double right = b.rect.right() - M().buttonRight;
    // Works from right to left, and a button that is not wanted takes no place. With right at 390
    // and buttons 40 wide, they land at 350, 310 and 270.
    auto place = [&](GlyphButton* button) {
        button->move(int(right - M().button), int(b.rect.top() + M().buttonTop));
        button->raise();
        right -= M().button;
    };
    if (closeButton_) place(closeButton_);
    if (menu) place(menuButton_);
    if (sound) place(soundButton_);
}

void StoryPage::resizeEvent(QResizeEvent*) {
    // The old picture stays, scaled, while the new size decodes.
    if (!photoBytes_.isEmpty()) {
        // The story is the same, so its number is passed on unchanged. A resize that gives the
        // same pixel size needs no new decode.
        if (photoPixels() != photoFor_) tasks_.spawn(decodePhoto(generation_));
    }
    // Through the pieces: the reply bar learns the new box.
    rebuildPieces();
}

// ---- painting

void StoryPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const StoryBox b = box();
    const QRectF r = b.rect;
    const std::optional<TelegramStory> s = story();
    const TelegramStoryPeer peer = author();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    const QColor white = QColor::fromRgba(0xFFFFFFFF);

    QPainterPath clip;
    clip.addRoundedRect(r, M().radius, M().radius);
    p.save();
    p.setClipPath(clip);
    p.fillRect(r, QColor::fromRgba(phase_ == Phase::failed ? M().failedBackground : M().background));
    if (photo_.isNull() && !still_.isNull()) p.drawImage(r, still_);
    if (!photo_.isNull()) p.drawImage(r, photo_);
    if (video_ && !video_->frame().isNull()) {
        // A frame seldom has the shape of the box; it is cropped, not stretched.
        const QImage frame = covering(video_->frame(), r.size().toSize());
        p.drawImage(r, frame);
    }
    if (phase_ == Phase::loading && flags_.active) {
        const double cycle = kStoryViewerMetrics.shimmer.cycleMs;
        // The clock only grows, so it is wrapped to a share of the cycle: 3750 ms in a cycle of
        // 1500 gives 0.5.
        paintStoryShimmer(p, r, std::fmod(shimmerClock_, cycle) / cycle);
    }
    if (phase_ == Phase::failed) {
        QFont f = font();
        f.setPixelSize(int(M().failedSize));
        p.setFont(f);
        p.setPen(white);
        const QRectF text = r.adjusted(M().failedSide, 0, -M().failedSide, 0);
        p.drawText(text, Qt::AlignCenter | Qt::TextWordWrap,
                   chatErrorText(l10n, error_.value_or(ChatError::unknown)));
    }
    QLinearGradient top(r.topLeft(), QPointF(r.left(), r.top() + M().topShade));
    top.setColorAt(0, QColor::fromRgba(M().topShadeColor));
    top.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), M().topShade), top);
    // Where a caption piece covers the bottom, the page leaves this shade out.
    if (!s || s->caption.isEmpty() || !uses_.parts.caption) {
        const double h = b.bar ? M().bottomShadeWithBar : M().bottomShade;
        QLinearGradient bottom(QPointF(r.left(), r.bottom() - h), r.bottomLeft());
        bottom.setColorAt(0, Qt::transparent);
        bottom.setColorAt(1, QColor::fromRgba(M().bottomShadeColor));
        p.fillRect(QRectF(r.left(), r.bottom() - h, r.width(), h), bottom);
    }
    if (overlays_.value() > 0) {
        // Set after the shades, so they stay while the bars and the header fade.
        p.setOpacity(overlays_.value());
        const int count = int(peer.stories.size());
        // The inner max keeps the clamp's range valid for an empty list, and the last argument is
        // one device pixel in page units, 0.5 at ratio 2.
        paintStoryBars(p, QRectF(r.left(), r.top() + kStoryViewerMetrics.bars.top, r.width(),
                                 kStoryViewerMetrics.bars.height),
                       count, std::clamp(index_, 0, std::max(count - 1, 0)), progress(), pulse_,
                       1.0 / devicePixelRatioF());
        // The author and the time.
        const double hy = r.top() + M().headerTop;
        const QString avatarId = peer.room ? *peer.room : QStringLiteral("telegram-%1").arg(peer.peer);
        paintAvatar(p, QRectF(r.left() + M().avatarLeft, hy + M().avatarTop, M().avatar, M().avatar), theme,
                    avatarId, peer.name, QImage());
        // Keeps the name and the time clear of the buttons shown now; on a very narrow page the
        // width stops at zero.
        const double textRight = r.right() - headerReserve();
        const double textWidth = std::max(0.0, textRight - (r.left() + M().nameLeft));
        QFont name = font();
        name.setPixelSize(int(M().nameSize));
        name.setWeight(QFont::Medium);
        p.setFont(name);
        p.setPen(white);
        p.drawText(QRectF(r.left() + M().nameLeft, hy, textWidth, M().timeTop),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(name).elidedText(peer.name, Qt::ElideRight, textWidth));
        QFont time = font();
        time.setPixelSize(int(M().timeSize));
        p.setFont(time);
        const QString when = s ? storyTime(s->date, uses_.clock->now(), l10n) : QString();
        p.drawText(QRectF(r.left() + M().nameLeft, hy + M().timeTop, textWidth, M().headerHeight - M().timeTop),
                   Qt::AlignLeft | Qt::AlignTop, QFontMetricsF(time).elidedText(when, Qt::ElideRight, textWidth));
    }
    // Takes back both the clip and the opacity: the view count may lie below the box, where the
    // clip would cut it off.
    p.restore();
    if (selfBar_ && s && overlays_.value() > 0) {
        // The own story's views.
        p.setOpacity(overlays_.value());
        const QRectF bar = selfBar_->geometry();
        // A story without view data counts as having none.
        const std::int64_t views = s->views ? s->views->views : 0;
        // A story counts as expired from the very moment of its expiry, and one without a valid
        // expiry does not expire. This only picks the wording when there are no views.
        const bool expired = s->expiry.isValid() && !(s->expiry > uses_.clock->now());
        QFont f = font();
        f.setPixelSize(int(M().selfTextSize));
        p.setFont(f);
        p.setPen(white);
        const QString text = views < 1 ? l10n.text(expired ? "storyNoViewsAvailable" : "storyNoViewsYet")
                                       : l10n.storyViewsCount(views);
        p.drawText(bar.adjusted(M().selfLeft, 0, -M().selfLeft, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

} // namespace tolm

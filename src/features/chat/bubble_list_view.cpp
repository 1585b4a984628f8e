#include "features/chat/bubble_list_view.h"

#include "features/chat/bot_key_presses.h"
#include "features/media/gif_movies.h"
#include "features/media/lottie_view.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar_cache.h"
#include "widgets/formatted_text_view.h"
#include "widgets/theme/bot_metrics.h"
#include "widgets/theme/message_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QDateTime>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <cmath>

namespace tolm::bubble {
namespace {

// An unfetched reel's painted load button, told to accessibility: a button
// of no look of its own over the painting, which mouse taps pass through.
class ReelLoadTag final : public QAbstractButton {
public:
    explicit ReelLoadTag(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("reel-load"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The time the rows' motion is read at: only spans between two readings
// count, so a reading in UTC does (without the local zone's look-up).
QDateTime bubbleMotionNow() { return QDateTime::currentDateTimeUtc(); }

// A scroll bar that paints only when what it shows changed: a longer list
// whose thumb stands where it stood (a long chat at its newest end) costs no
// paint.
class SteadyScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // While held (the list changes its range and value in one go), changes
    // are only noted; the release paints once if the look changed by then,
    // not for the passing state between the new range and the new value.
    void hold(bool held) {
        held_ = held;
        if (held || !std::exchange(asked_, false) || (shown_ && *shown_ == lookNow()))
            return;
        shown_.reset();
        QScrollBar::sliderChange(SliderValueChange);
    }

protected:
    void sliderChange(SliderChange change) override {
        // (While held the look is read once, at the release.)
        if (held_ && change != SliderOrientationChange) {
            asked_ = true;
            return;
        }
        if (change != SliderOrientationChange && shown_ && *shown_ == lookNow())
            return;
        shown_.reset();
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override {
        shown_ = lookNow();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look lookNow() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }
    std::optional<Look> shown_;
    bool held_ = false;
    bool asked_ = false;
};

} // namespace

BubbleListView::BubbleListView(QWidget* parent)
    : QAbstractScrollArea(parent), clock_(SystemClock::shared()), linkTooltip_(std::make_unique<LinkTooltip>(clock_)) {
    setObjectName(QStringLiteral("message-list"));
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    // Every paint fills what it paints with the chat's background first, so
    // Qt need not fill the viewport (or what lies under it) beforehand.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setSpoilerReveals(&SpoilerReveals::shared());
}

BubbleListView::~BubbleListView() {
    // The cards go with the viewport; none is made while it goes.
    if (cards_) cards_->changed = {};
    cards_.reset();
    placedCards_.clear();
    QObject::disconnect(revealsConnection_);
    QObject::disconnect(gifFrames_);
    if (gifMovies_)
        for (const QString& id : gifsShown_)
            gifMovies_->hide(id);
}

void BubbleListView::setClock(std::shared_ptr<Clock> clock) {
    clock_ = std::move(clock);
    tapWait_.reset();
    tapWaitRow_.reset();
    hoverTimer_.reset();
    linkTooltip_ = std::make_unique<LinkTooltip>(clock_);
    press_.reset();
}

void BubbleListView::setDoubleTapEnabled(bool enabled) {
    doubleTap_ = enabled;
    if (!enabled) {
        tapWait_.reset();
        tapWaitRow_.reset();
    }
}

void BubbleListView::setSelecting(bool selecting) {
    selecting_ = selecting;
    tapWait_.reset();
    tapWaitRow_.reset();
}

void BubbleListView::setSpoilerReveals(SpoilerReveals* reveals) {
    QObject::disconnect(revealsConnection_);
    reveals_ = reveals;
    if (reveals_)
        revealsConnection_ = connect(reveals_, &SpoilerReveals::revealed, viewport(), [this](const QString&) {
            placeGifs();  // an uncovered GIF may play now
            viewport()->update();
        });
}

void BubbleListView::setReactionPeople(bool inGroup, const QString& ownUserId) {
    if (inGroup == reactionsInGroup_ && ownUserId == ownUserId_)
        return;
    reactionsInGroup_ = inGroup;
    ownUserId_ = ownUserId;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (MessageRow* row = messageRow(i))
            row->forgetLayout();
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setMessageLook(double textSize, double radius) {
    if (textSize == textSize_ && radius == radius_)
        return;
    textSize_ = textSize;
    radius_ = radius;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (MessageRow* row = messageRow(i))
            row->forgetLayout();
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setLargeEmoji(bool large) {
    if (large == largeEmoji_)
        return;
    largeEmoji_ = large;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (MessageRow* row = messageRow(i))
            row->forgetLayout();
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::syncReveals(MessageRow& row) const {
    if (!reveals_)
        return;
    // Text and media of one message share its key: either reveal opens both.
    for (const ChatMessage& item : row.items())
        if (reveals_->contains(item.id)) {
            row.revealText();
            row.uncoverMedia();
            return;
        }
}

void BubbleListView::openSpoiler(std::size_t index, const RowTarget& target) {
    MessageRow* row = messageRow(index);
    if (!row || ripple_ || !tapAt_)
        return;  // a tap while one opens is ignored
    const QRectF text = row->layout().rect(target.part);
    const QPointF centre = QPointF(tapAt_->x(), tapAt_->y() + verticalScrollBar()->value() - tops_[index]) -
                           text.topLeft();
    Ripple r;
    r.row = index;
    r.key = row->message().id;
    r.centre = centre;
    for (const QPointF corner : {QPointF(0, 0), QPointF(text.width(), 0), QPointF(0, text.height()),
                                 QPointF(text.width(), text.height())})
        r.radius = std::max(r.radius, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    r.durationMs = double(spoilerRippleDuration(r.radius, devicePixelRatioF()));
    r.start = clock_->now();
    ripple_ = std::move(r);
    rippleTimer_ = clock_->startTimer(std::chrono::milliseconds(16), [this] { rippleFrame(); }, true);
    row->setTextRipple(centre, 0);
    viewport()->update();
}

void BubbleListView::rippleFrame() {
    if (!ripple_)
        return;
    static const QEasingCurve easeOut = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    // The rows may have moved since the tap: the message is found again.
    MessageRow* row = messageRow(ripple_->row);
    if (!row || row->message().id != ripple_->key) {
        row = nullptr;
        for (std::size_t i = 0; i < entries_.size() && !row; ++i)
            if (MessageRow* candidate = messageRow(i); candidate && candidate->message().id == ripple_->key) {
                ripple_->row = i;
                row = candidate;
            }
    }
    const double t = std::clamp(double(ripple_->start.msecsTo(clock_->now())) / std::max(1.0, ripple_->durationMs),
                                0.0, 1.0);
    if (t >= 1 || !row) {
        const QString key = ripple_->key;
        ripple_.reset();
        if (rippleTimer_)
            rippleTimer_->cancel();
        if (row)
            row->revealText();
        if (reveals_)
            reveals_->reveal(key);
        viewport()->update();
        return;
    }
    row->setTextRipple(ripple_->centre, ripple_->radius * easeOut.valueForProgress(t));
    viewport()->update();
}

const MessageRow* BubbleListView::messageRowAt(std::size_t index) const {
    if (index >= entries_.size())
        return nullptr;
    const auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[index]);
    return row ? row->get() : nullptr;
}

MessageRow* BubbleListView::messageRow(std::size_t index) {
    if (index >= entries_.size())
        return nullptr;
    auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[index]);
    return row ? row->get() : nullptr;
}

void BubbleListView::addMessage(std::vector<ChatMessage> items, RunFlags flags) {
    entries_.emplace_back(std::make_unique<MessageRow>(std::move(items), flags));
    measuredWidth_ = -1;
    if ((stickers_.bytes || gifs_.movies || cards_) && isVisible())
        placeAnimations();
}

void BubbleListView::addDate(const QString& label) {
    entries_.emplace_back(DateEntry{label});
    measuredWidth_ = -1;
}

void BubbleListView::addUnreadLine() {
    entries_.emplace_back(UnreadEntry{});
    measuredWidth_ = -1;
}

void BubbleListView::addSavedEmpty() {
    entries_.emplace_back(SavedEmptyEntry{});
    measuredWidth_ = -1;
}

void BubbleListView::setRussian(bool russian) {
    russian_ = russian;
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setAvatars(std::shared_ptr<AvatarCache> cache, AvatarLoad load) {
    avatars_ = std::move(cache);
    loadAvatar_ = std::move(load);
    avatarsAsked_.clear();
    viewport()->update();
}

void BubbleListView::setForwardAvatars(std::function<std::optional<QString>(const ForwardedFrom&)> avatars) {
    forwardAvatars_ = std::move(avatars);
    viewport()->update();
}

std::optional<QImage> BubbleListView::avatarPicture(const QString& address, int side) const {
    if (!avatars_) return std::nullopt;
    return avatarPictureOrAsk(*avatars_, address, side, viewport(), avatarsAsked_, loadAvatar_);
}

void BubbleListView::setPictures(PictureSource pictures, std::function<void(const QString&)> released) {
    pictures_ = std::move(pictures);
    picturesReleased_ = std::move(released);
    viewport()->update();
}

void BubbleListView::setPictureShapes(std::function<std::optional<QSize>(const QString& eventId)> shapes) {
    pictureShapes_ = std::move(shapes);
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::pictureShapeKnown() {
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setVoiceStates(VoiceStates states) {
    voice_ = std::move(states);
    viewport()->update();
}

void BubbleListView::transcriptsChanged() {
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setPostViews(std::function<std::optional<std::int64_t>(const QString& eventId)> views) {
    postViews_ = std::move(views);
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setPostComments(
    std::function<std::optional<PostCounters>(const std::vector<QString>& eventIds)> comments) {
    postComments_ = std::move(comments);
    postCountersChanged();
}

void BubbleListView::postCountersChanged() {
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setBotCommands(bool commands) {
    if (commands == botCommands_) return;
    botCommands_ = commands;
    // The texts are read again with the new rules.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (MessageRow* row = messageRow(i)) {
            row->releaseHeavy();
            row->forgetLayout();
        }
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setTelegramChat(bool telegram) {
    if (telegram == telegramChat_)
        return;
    telegramChat_ = telegram;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (MessageRow* row = messageRow(i))
            row->forgetLayout();
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setBotKeys(BotKeyPresses* keys) {
    botKeys_ = keys;
    botKeysChanged();
}

void BubbleListView::botKeysChanged() {
    const bool shown = botKeys_ && botKeys_->keysShown();
    if (shown != keysShown_) {
        keysShown_ = shown;
        // Rows read whether keys show while they are laid out.
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (MessageRow* row = messageRow(i))
                row->forgetLayout();
        measuredWidth_ = -1;
        inlineKeysShownChanged();
    }
    forgetPainted();
    viewport()->update();
}

void BubbleListView::setMapStills(std::function<std::optional<QImage>(const GeoPoint&, QSizeF)> stills) {
    mapStills_ = std::move(stills);
    viewport()->update();
}

void BubbleListView::setStoryCells(const StoryCellSource* stories) {
    stories_ = stories;
    storiesChanged();
}

std::vector<const MessageRow*> BubbleListView::messageRowsInView() {
    contentHeight();  // the rows' tops at the present width
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    const std::size_t count = rowCount();
    // Rows stand in order: the first one that ends below the top onwards.
    std::size_t first = 0, last = count;
    while (first < last) {
        const std::size_t mid = (first + last) / 2;
        if (rowTop(mid + 1) <= top) first = mid + 1;
        else last = mid;
    }
    std::vector<const MessageRow*> out;
    for (std::size_t i = first; i < count && rowTop(i) < bottom; ++i)
        if (const MessageRow* row = messageRowAt(i)) out.push_back(row);
    return out;
}

void BubbleListView::setPolls(const PollRowSource* polls) {
    polls_ = polls;
    pollsChanged();
}

void BubbleListView::pollsChanged() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (MessageRow* row = messageRow(i))
            if (row->message().poll) row->forgetLayout();
    measuredWidth_ = -1;
    forgetPainted();
    viewport()->update();
}

void BubbleListView::storiesChanged() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (MessageRow* row = messageRow(i))
            if (row->message().story || row->message().repliedStory) row->forgetLayout();
    measuredWidth_ = -1;
    forgetPainted();
    viewport()->update();
}

void BubbleListView::spinKeys(bool busy) {
    if (!busy) {
        if (spinTimer_) spinTimer_->cancel();
        spinTimer_.reset();
        return;
    }
    if (spinTimer_ && spinTimer_->isActive()) return;
    spinTimer_ = clock_->startTimer(std::chrono::milliseconds(kBotMetrics.inlineKeys.spinFrameMs),
                                    [this] { viewport()->update(); }, true);
}

bool BubbleListView::pressKey(std::size_t index, const RowTarget& target) {
    if (target.scope != RowScope::inlineKey && target.scope != RowScope::messageButton) return false;
    const MessageRow* row = messageRow(index);
    if (!row) return true;
    if (target.scope == RowScope::inlineKey) {
        if (const TelegramButton* key = row->inlineKeyAt(target.part); key && botKeys_ && botKeys_->keysShown()) {
            // Copied first: the press may change the rows.
            const ChatMessage message = row->message();
            const TelegramButton pressed = *key;
            botKeys_->press(message, pressed);
        }
        return true;
    }
    if (const MessageButton* button = row->messageButtonAt(target.part); button && messageButtonPress_) {
        const ChatMessage message = row->message();
        const MessageButton pressed = *button;
        messageButtonPress_(message, pressed);
    }
    return true;
}

void BubbleListView::setMediaStates(MediaStates states) {
    media_ = std::move(states);
    placeGifs();  // the policy may have let GIFs play, or stopped them
    placeReelButtons();
    viewport()->update();
}

void BubbleListView::setStickerAnimations(StickerAnimations animations) {
    stickerViews_.clear();
    stickers_ = std::move(animations);
    placeStickers();
}

LottieView* BubbleListView::stickerView(std::size_t index) const {
    const auto it = stickerViews_.find(index);
    return it == stickerViews_.end() ? nullptr : it->second.get();
}

void BubbleListView::placeStickers() {
    if (!stickers_.library || !stickers_.budget || !stickers_.bytes) {
        stickerViews_.clear();
        return;
    }
    measure();
    const double scroll = verticalScrollBar()->value();
    const double bottom = scroll + viewport()->height();
    std::map<std::size_t, std::unique_ptr<LottieView>> kept;
    for (std::size_t i = firstRowBelow(scroll); i < entries_.size() && isVisible(); ++i) {
        if (tops_[i] > bottom)
            break;
        if (tops_[i + 1] < scroll)
            continue;
        MessageRow* row = messageRow(i);
        if (!row)
            continue;
        // A sticker loops; a single emoji's animation plays once.
        const bool emoji = !row->layout().has(QStringLiteral("sticker"));
        if (emoji && (!stickers_.emoji || !row->layout().has(QStringLiteral("emoji-animation"))))
            continue;
        const QRectF r = row->layout()
                             .rect(emoji ? QStringLiteral("emoji-animation") : QStringLiteral("sticker"))
                             .translated(0, tops_[i] - scroll);
        std::unique_ptr<LottieView> view;
        if (auto it = stickerViews_.find(i); it != stickerViews_.end()) {
            view = std::move(it->second);
        } else {
            const auto bytes = emoji ? stickers_.emoji(row->message().text.trimmed()) : stickers_.bytes(row->message().id);
            if (!bytes || bytes->isEmpty())
                continue;
            view = std::make_unique<LottieView>(*stickers_.library, *stickers_.budget, clock_, *bytes,
                                                r.size().toSize(), !emoji,
                                                emoji ? stickers_.animateEmoji : stickers_.animate, viewport());
            // Taps go to the row beneath.
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        view->setGeometry(r.toRect());
        view->show();
        kept.emplace(i, std::move(view));
    }
    // Rows that left the view drop their animation (and its budget place).
    stickerViews_ = std::move(kept);
}

void BubbleListView::setGifPlayback(GifPlayback playback) {
    QObject::disconnect(gifFrames_);
    if (gifMovies_)
        for (const QString& id : gifsShown_)
            gifMovies_->hide(id);
    gifsShown_.clear();
    gifs_ = std::move(playback);
    gifMovies_ = gifs_.movies;
    if (gifs_.movies)
        gifFrames_ = connect(gifs_.movies, &GifMovies::frameChanged, viewport(), [this](const QString& id) {
            if (gifsShown_.count(id))
                repaintGif(id);
        });
    placeGifs();
}

void BubbleListView::placeGifs() {
    if (!gifMovies_ || !gifs_.file)
        return;
    std::set<QString> wanted;
    // Without a say per GIF, the policy's autoplay decides for all of them.
    auto plays = [this](const QString& id) { return media_.gifAsking ? !media_.gifAsking(id) : media_.autoplayGifs; };
    if (!media_.gifsPaused && isVisible()) {
        measure();
        const double scroll = verticalScrollBar()->value();
        const double bottom = scroll + viewport()->height();
        for (std::size_t i = firstRowBelow(scroll); i < entries_.size(); ++i) {
            if (tops_[i] > bottom)
                break;
            if (tops_[i + 1] < scroll)
                continue;
            if (MessageRow* row = messageRow(i))
                for (syncReveals(*row); const ChatMessage& item : row->items()) {
                    const bool moving = item.kind == MessageKind::gif || item.kind == MessageKind::video ||
                                        item.kind == MessageKind::roundVideo;
                    if (!moving || row->mediaCovered()) continue;
                    if (plays(item.id))
                        wanted.insert(item.id);
                    else if (item.kind != MessageKind::gif)
                        gifs_.file(item.id);  // a video in view may fetch its file by itself
                }
        }
    }
    for (const QString& id : gifsShown_)
        if (!wanted.count(id))
            gifs_.movies->hide(id);
    std::set<QString> shown;
    for (const QString& id : wanted) {
        if (gifsShown_.count(id)) {
            shown.insert(id);
            continue;
        }
        if (const auto path = gifs_.file(id); path && gifs_.movies->show(id, *path))
            shown.insert(id);
    }
    gifsShown_ = std::move(shown);
}

std::size_t BubbleListView::firstRowBelow(double y) const {
    // The tops rise row by row: the first row whose bottom is not above y.
    if (tops_.size() < 2)
        return 0;
    const auto it = std::lower_bound(tops_.begin() + 1, tops_.end(), y);
    return std::size_t(it - tops_.begin()) - 1;
}

void BubbleListView::repaintGif(const QString& eventId) {
    // Only the row that holds the GIF: a new frame repaints nothing else.
    if (tops_.size() != entries_.size() + 1) {
        viewport()->update();
        return;
    }
    const double scroll = verticalScrollBar()->value();
    const double bottom = scroll + viewport()->height();
    for (std::size_t i = firstRowBelow(scroll); i < entries_.size() && tops_[i] <= bottom; ++i) {
        const MessageRow* row = messageRow(i);
        if (!row)
            continue;
        for (const ChatMessage& item : row->items())
            if (item.id == eventId) {
                const QRectF r(0, tops_[i] - scroll + paintShift(), viewport()->width(), tops_[i + 1] - tops_[i]);
                viewport()->update(r.toAlignedRect());
                return;
            }
    }
}

void BubbleListView::setRowCards(std::shared_ptr<RowCards> cards) {
    for (auto& [index, card] : placedCards_)
        if (card) card->hide();
    placedCards_.clear();
    cards_ = std::move(cards);
    if (cards_)
        cards_->changed = [this] {
            // A card grew or shrank: every row is measured again.
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (MessageRow* row = messageRow(i); row && row->message().update) row->releaseHeavy();
            measuredWidth_ = -1;
            viewport()->update();
            placeCards();
        };
    measuredWidth_ = -1;
    viewport()->update();
}

QWidget* BubbleListView::rowCard(std::size_t index) const {
    const auto it = placedCards_.find(index);
    return it == placedCards_.end() ? nullptr : it->second.data();
}

void BubbleListView::placeCards() {
    if (!cards_) return;
    if (!isVisible()) {
        // A hidden list (or one going away) lays nothing out and makes no card.
        for (auto& [index, card] : placedCards_)
            if (card) card->hide();
        placedCards_.clear();
        return;
    }
    measure();
    const double scroll = verticalScrollBar()->value();
    const double bottom = scroll + viewport()->height();
    std::map<std::size_t, QPointer<QWidget>> placed;
    for (std::size_t i = firstRowBelow(scroll); i < entries_.size(); ++i) {
        if (tops_[i] > bottom) break;
        if (tops_[i + 1] < scroll) continue;
        MessageRow* row = messageRow(i);
        if (!row) continue;
        row->resizeGetHeight(measuredWidth_, context());
        if (!row->layout().has(QStringLiteral("update-card"))) continue;
        QWidget* card = cards_->cardFor(row->message(), viewport());
        if (!card) continue;
        const QRectF r = row->layout().rect(QStringLiteral("update-card")).translated(0, tops_[i] - scroll + paintShift());
        card->setGeometry(r.toAlignedRect());
        card->show();
        placed.emplace(i, card);
    }
    // Cards of rows out of view step aside (their widgets stay with the cards).
    for (auto& [index, card] : placedCards_) {
        bool still = false;
        for (const auto& [i, c] : placed) still = still || c == card;
        if (card && !still) card->hide();
    }
    placedCards_ = std::move(placed);
}

void BubbleListView::placeAnimations() {
    placeCards();
    placeStickers();
    placeGifs();
    placeReelButtons();
}

void BubbleListView::placeReelButtons() {
    std::map<std::size_t, std::unique_ptr<QAbstractButton>> kept;
    if (isVisible()) {
        measure();
        const double scroll = verticalScrollBar()->value();
        const double bottom = scroll + viewport()->height();
        for (std::size_t i = firstRowBelow(scroll); i < entries_.size(); ++i) {
            if (tops_[i] > bottom)
                break;
            if (tops_[i + 1] < scroll)
                continue;
            MessageRow* row = messageRow(i);
            const std::optional<QRectF> box = row ? row->reelButton() : std::nullopt;
            if (!box)
                continue;
            const QString id = row->message().id;
            // Its still is downloaded first: until then there is no load button.
            if (media_.reelStill && media_.reelStill(id) != ReelStill::shown)
                continue;
            if (media_.progress && media_.progress(id))
                continue;
            std::unique_ptr<QAbstractButton> button;
            if (auto it = reelButtons_.find(i); it != reelButtons_.end() && it->second->property("eventId") == id) {
                button = std::move(it->second);
            } else {
                button = std::make_unique<ReelLoadTag>(viewport());
                button->setProperty("eventId", id);
                button->setAccessibleName(
                    (russian_ ? AppLocalizations(AppLocalizationsRu()) : AppLocalizations(AppLocalizationsEn()))
                        .text("reelLoadButton"));
                // Pressed through accessibility (or keys): the same as a tap on it.
                connect(button.get(), &QAbstractButton::clicked, this, [this, id] {
                    for (std::size_t k = 0; k < entries_.size(); ++k)
                        if (MessageRow* r = messageRow(k); r && r->message().id == id) {
                            RowTarget target;
                            target.scope = RowScope::media;
                            target.part = QStringLiteral("media");
                            target.eventId = id;
                            tap(k, target);
                            return;
                        }
                });
            }
            // The spinner of a running fetch takes nothing.
            button->setEnabled(!(media_.reelFetching && media_.reelFetching(id)));
            button->setGeometry(box->translated(0, tops_[i] - scroll).toRect());
            button->show();
            kept.emplace(i, std::move(button));
        }
    }
    reelButtons_ = std::move(kept);
}

void BubbleListView::refreshAnimations() {
    if (isVisible())
        placeAnimations();
    repaintMediaRows();
}

namespace {

// Whether a row's look may follow the media states (pictures, files, GIFs,
// stickers): a row of plain text never does.
bool showsMedia(const MessageRow& row) {
    return std::any_of(row.items().begin(), row.items().end(), [](const ChatMessage& m) {
        return m.kind != MessageKind::text || m.attachment || m.gif || m.sticker || m.linkPreview || m.story
               || m.repliedStory;
    });
}

} // namespace

void BubbleListView::repaintMediaRows() {
    QWidget* view = viewport();
    // Rows not laid out at this size yet: the next paint lays out and paints them all.
    if (tops_.size() != entries_.size() + 1 || measuredWidth_ != view->width() || measuredHeight_ != view->height()
        || measuredTheme_ != &Theme::of(this)) {
        view->update();
        return;
    }
    const double scroll = verticalScrollBar()->value() - paintShift();
    const double bottom = scroll + view->height();
    for (std::size_t i = firstRowBelow(scroll); i < entries_.size() && tops_[i] <= bottom; ++i)
        if (const MessageRow* row = messageRowAt(i); row && showsMedia(*row))
            view->update(QRectF(0, tops_[i] - scroll, view->width(), tops_[i + 1] - tops_[i]).toAlignedRect());
}

void BubbleListView::setWindowSize(QSizeF size) {
    window_ = size;
    measuredWidth_ = -1;
}

RowContext BubbleListView::context() const {
    RowContext c;
    c.theme = &Theme::of(this);
    c.window = window_.value_or(QSizeF(size()));
    c.pixelRatio = devicePixelRatioF();
    c.russian = russian_;
    c.inGroup = reactionsInGroup_;
    c.largeEmoji = largeEmoji_;
    c.textSize = textSize_;
    c.radius = radius_;
    c.ownUserId = ownUserId_;
    c.searchFound = searchFound_;
    c.searchText = searchText_;
    c.pictures = pictures_;
    c.pictureShapes = pictureShapes_;
    c.media = media_;
    c.voice = voice_;
    c.postViews = postViews_;
    c.postComments = postComments_;
    c.telegramChat = telegramChat_;
    c.botCommands = botCommands_;
    c.customEmoji = customEmoji_;
    if (avatars_) c.avatars = [this](const QString& address, int side) { return avatarPicture(address, side); };
    c.forwardAvatars = forwardAvatars_;
    c.botKeys = botKeys_;
    c.stories = stories_;
    c.mapStills = mapStills_;
    c.polls = polls_;
    if (cards_) {
        RowCards* cards = cards_.get();
        QWidget* parent = viewport();
        c.cardHeight = [cards, parent](const ChatMessage& m, double width) -> std::optional<double> {
            QWidget* card = cards->cardFor(m, parent);
            if (!card) return std::nullopt;
            return cards->cardHeight(card, width);
        };
    }
    if (gifs_.movies && !c.media.frames) {
        GifMovies* movies = gifs_.movies;
        // Frames are decoded at the size drawn, in device pixels.
        const double ratio = c.pixelRatio;
        c.media.frames = [movies, ratio](const QString& id, QSize size) {
            return movies->frame(id, (QSizeF(size) * ratio).toSize());
        };
    }
    return c;
}

void BubbleListView::setSearchLight(std::shared_ptr<const std::set<QString>> found, QString text) {
    searchFound_ = std::move(found);
    searchText_ = std::move(text);
    viewport()->update();
}

void BubbleListView::measure() { measure(viewport()->width()); }

void BubbleListView::measure(double width) {
    // The rows' context is made only when they are measured.
    if (width == measuredWidth_ && &Theme::of(this) == measuredTheme_ && viewport()->height() == measuredHeight_)
        return;
    const RowContext ctx = context();
    measuredHeight_ = viewport()->height();
    measuredWidth_ = width;
    measuredTheme_ = ctx.theme;
    footerHeight_ = footer_ ? std::max(0.0, footer_->footerHeight(width, *ctx.theme)) : 0;
    ++layoutRound_;  // every row may stand elsewhere now
    tops_.assign(entries_.size() + 1, 0);
    smallLayouts_.assign(entries_.size(), RowLayout{});
    // Any row may hold its layouts until the next paint sorts them out.
    heldFrom_ = 0;
    heldTo_ = entries_.size();
    // From the newest row up, so rows far above the reach can be guessed.
    const double reach = exactReach();
    std::vector<double> heights(entries_.size(), 0);
    double fromBottom = bottomRoom();
    for (std::size_t i = entries_.size(); i-- > 0;) {
        heights[i] = entryHeight(i, width, ctx, fromBottom, reach);
        fromBottom += heights[i];
    }
    double y = topInset_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        tops_[i] = y;
        y += heights[i];
    }
    tops_[entries_.size()] = y;
    const double free = viewport()->height() - (y + bottomRoom());
    standsOnBottom_ = bottomAligned_ && free > 0;
    if (standsOnBottom_)
        for (double& top : tops_) top += free;
    placeRange();
}

double BubbleListView::entryHeight(std::size_t i, double width, const RowContext& ctx, double fromBottom,
                                   double reach) {
    if (auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i])) {
        if (const auto known = (*row)->knownHeight(width, ctx)) return *known;
        if (fromBottom > reach) return (*row)->estimatedHeight(width);
        return (*row)->heightAt(width, ctx);
    }
    if (auto* date = std::get_if<DateEntry>(&entries_[i]))
        return (smallLayouts_[i] = dateSeparatorLayout(width, date->label, *ctx.theme)).height;
    if (std::holds_alternative<UnreadEntry>(entries_[i])) return (smallLayouts_[i] = unreadLineLayout(width, ctx.theme->metrics.scale)).height;
    return (smallLayouts_[i] = savedEmptyLayout(width, *ctx.theme, russian_)).height;
}

void BubbleListView::placeRange() {
    const double total = tops_[entries_.size()] + bottomRoom();
    measuring_ = true;
    verticalScrollBar()->setRange(0, std::max(0, int(total) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    measuring_ = false;
    measured();
}

void BubbleListView::entriesChanged(std::size_t first) {
    const RowContext ctx = context();
    const double width = viewport()->width();
    // A list standing on the bottom is short: measured whole.
    if (measuredWidth_ != width || ctx.theme != measuredTheme_ || viewport()->height() != measuredHeight_
        || standsOnBottom_ || first + 1 > tops_.size() || first > entries_.size()) {
        measuredWidth_ = -1;
        return;
    }
    const std::size_t count = entries_.size();
    changedFrom_ = std::min(changedFrom_, first);
    // Animations placed on rows that moved are placed again.
    stickerViews_.erase(stickerViews_.lower_bound(first), stickerViews_.end());
    reelButtons_.erase(reelButtons_.lower_bound(first), reelButtons_.end());
    tops_.resize(count + 1);
    smallLayouts_.resize(count);
    std::vector<double> heights(count - first, 0);
    const double reach = exactReach();
    double fromBottom = bottomRoom();
    for (std::size_t i = count; i-- > first;) {
        heights[i - first] = entryHeight(i, width, ctx, fromBottom, reach);
        fromBottom += heights[i - first];
    }
    double y = tops_[first];
    for (std::size_t i = first; i < count; ++i) {
        tops_[i] = y;
        y += heights[i - first];
    }
    tops_[count] = y;
    if (bottomAligned_ && viewport()->height() - (y + bottomRoom()) > 0) {
        measuredWidth_ = -1;  // now short: stands on the bottom, measured whole
        return;
    }
    // The new rows may hold their layouts until the next paint sorts them out.
    heldFrom_ = std::min(heldFrom_, first);
    heldTo_ = count;
    placeRange();
}

void BubbleListView::setInsets(double top, double bottom) {
    if (top == topInset_ && bottom == bottomInset_)
        return;
    topInset_ = top;
    bottomInset_ = bottom;
    measuredWidth_ = -1;
    viewport()->update();
}

void BubbleListView::setBottomAligned(bool aligned) {
    bottomAligned_ = aligned;
    measuredWidth_ = -1;
    viewport()->update();
}

double BubbleListView::contentHeight() {
    measure();
    return tops_.empty() ? 0 : tops_.back();
}

double BubbleListView::contentHeight(double width) {
    measure(width);
    return tops_.empty() ? 0 : tops_.back();
}

std::optional<std::pair<std::size_t, QString>> BubbleListView::hitAt(QPointF point) {
    measure();
    const double y = point.y() + verticalScrollBar()->value();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (y < tops_[i] || y >= tops_[i + 1])
            continue;
        const QPointF local(point.x(), y - tops_[i]);
        if (auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i])) {
            if (auto part = (*row)->hitTest(local))
                return std::make_pair(i, *part);
        } else {
            for (const auto& [name, r] : smallLayouts_[i].rects)
                if (r.contains(local))
                    return std::make_pair(i, name);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::pair<std::size_t, RowTarget>> BubbleListView::targetAt(QPointF point) {
    measure();
    const double y = point.y() + verticalScrollBar()->value();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (y < tops_[i] || y >= tops_[i + 1])
            continue;
        MessageRow* row = messageRow(i);
        if (!row)
            return std::nullopt;
        // A row that gave back its text layout while far away builds it again.
        row->resizeGetHeight(measuredWidth_, context());
        syncReveals(*row);
        RowTarget target = row->targetAt(QPointF(point.x(), y - tops_[i]));
        // A round video's speed pill is there only while it plays with
        // sound; otherwise its place is the circle's.
        if (target.scope == RowScope::speed && target.part == u"round-speed") {
            const VideoRowState video = media_.video ? media_.video(target.eventId) : VideoRowState{};
            if (!video.player || !video.player->loud) target.scope = RowScope::media;
        } else if (target.scope == RowScope::speed || target.scope == RowScope::seek) {
            // The speed label and the seek bar are there only while their
            // file is the current one, loaded.
            const auto state = voice_.stateOf(target.eventId);
            if (!state || state->loading) target.scope = RowScope::bubble;
        }
        if (target.scope == RowScope::none) {
            // The empty part of a row acts as its bubble on the phone look only.
            if (Theme::of(this).desktop)
                return std::nullopt;
            target.scope = RowScope::bubble;
            target.eventId = row->message().id;
        }
        return std::make_pair(i, target);
    }
    return std::nullopt;
}

QString BubbleListView::tooltipAt(QPointF point) {
    measure();
    const double y = point.y() + verticalScrollBar()->value();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (y < tops_[i] || y >= tops_[i + 1])
            continue;
        if (MessageRow* row = messageRow(i)) {
            row->resizeGetHeight(measuredWidth_, context());
            const QPointF local(point.x(), y - tops_[i]);
            const RowTarget target = row->targetAt(local);
            // The speed label stands there only while its note plays (a
            // round video's: while it plays with sound).
            if (target.scope == RowScope::speed && target.part == u"round-speed") {
                const VideoRowState video = media_.video ? media_.video(row->message().id) : VideoRowState{};
                if (!video.player || !video.player->loud)
                    return {};
            } else if (target.scope == RowScope::speed) {
                const auto state = voice_.stateOf(row->message().id);
                if (!state || state->loading)
                    return {};
            }
            // The transcribe button says what a tap on it does.
            if (target.scope == RowScope::transcribe && context().theme && context().theme->desktop) {
                const auto transcript = voice_.transcriptOf(row->message().id);
                return transcribeButtonLabel(transcript && transcript->open, russian_);
            }
            return row->tooltipAt(local, russian_);
        }
        return {};
    }
    return {};
}

void BubbleListView::tap(std::size_t index, const RowTarget& target) {
    if (selecting_) {
        Q_EMIT selectionToggled(int(index));
        return;
    }
    if (target.scope == RowScope::bubble && replayEmoji(index, target)) return;
    if (pressKey(index, target)) return;
    if (target.scope == RowScope::bubble) {
        bubbleTap(index);
        return;
    }
    if (target.scope == RowScope::spoiler && target.part != u"text") {
        // A covered picture is uncovered here; the next tap opens it.
        if (MessageRow* row = messageRow(index)) {
            row->uncoverMedia();
            if (reveals_)
                reveals_->reveal(target.eventId);
            viewport()->update();
        }
        return;
    }
    if (target.scope == RowScope::spoiler) {
        openSpoiler(index, target);
        return;
    }
    Q_EMIT tapped(int(index), target);
}

bool BubbleListView::replayEmoji(std::size_t index, const RowTarget& target) {
    MessageRow* row = messageRow(index);
    if (!row || !row->layout().has(QStringLiteral("emoji-animation")) ||
        (target.part != u"emoji" && target.part != u"emoji-animation"))
        return false;
    // A send that failed keeps its own tap.
    if (row->message().status == MessageStatus::failed || row->message().status == MessageStatus::error)
        return false;
    // A new view of the same bytes plays once more from its first frame.
    if (stickerViews_.erase(index) > 0)
        placeStickers();
    return true;
}

void BubbleListView::bubbleTap(std::size_t index) {
    // On the desktop look a plain click on the bubble does nothing: the menu
    // is a right click or a long press away.
    if (Theme::of(this).desktop)
        return;
    menuPoint_.reset();
    if (!doubleTap_) {
        openMenu(index);
        return;
    }
    if (tapWaitRow_ && *tapWaitRow_ == index && tapWait_ && tapWait_->isActive()) {
        tapWait_.reset();
        tapWaitRow_.reset();
        Q_EMIT doubleTapped(int(index));
        return;
    }
    tapWaitRow_ = index;
    tapWait_ = clock_->startTimer(kDoubleTapWait, [this, index] {
        // The spent handle stays until the next tap replaces it.
        tapWaitRow_.reset();
        openMenu(index);
    });
}

void BubbleListView::openMenu(std::size_t index) {
    MessageRow* row = messageRow(index);
    if (!row)
        return;
    measure();
    row->resizeGetHeight(measuredWidth_, context());
    const QPoint origin = viewport()->mapToGlobal(QPoint(0, 0));
    const QPainterPath outline =
        row->menuOutline().translated(origin.x(), origin.y() + tops_[index] - verticalScrollBar()->value());
    Q_EMIT menuRequested(int(index), outline);
}

void BubbleListView::pointerAt(std::optional<QPointF> point) {
    const auto target = point && !selecting_ ? targetAt(*point) : std::nullopt;
    const RowScope scope = target ? target->second.scope : RowScope::none;
    const bool inText = target && target->second.part == u"text";
    const bool linked = scope == RowScope::link || scope == RowScope::mention || scope == RowScope::hashtag ||
                        scope == RowScope::command;
    const bool key = scope == RowScope::inlineKey || scope == RowScope::messageButton || scope == RowScope::viaBot ||
                     scope == RowScope::place || scope == RowScope::poll;
    // A tap acts on links, keys, places, polls and covered words: the pointing hand says so.
    if (linked || key || (inText && scope == RowScope::spoiler))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    // On the desktop a link of the text is underlined while the pointer is on it.
    std::optional<std::pair<std::size_t, QUrl>> hovered;
    if (inText && linked && target->second.link.isValid() && Theme::of(this).desktop)
        hovered = std::make_pair(target->first, target->second.link);
    bool changed = false;
    if (hoveredLink_ && (!hovered || hovered->first != hoveredLink_->first))
        if (MessageRow* row = messageRow(hoveredLink_->first); row && row->hoveredLink()) {
            row->setHoveredLink(std::nullopt);
            changed = true;
        }
    if (hovered)
        if (MessageRow* row = messageRow(hovered->first); row && row->hoveredLink() != hovered->second) {
            row->setHoveredLink(hovered->second);
            changed = true;
        }
    hoveredLink_ = std::move(hovered);
    if (changed)
        viewport()->update();
}

void BubbleListView::hover(QPointF point) {
    pointerAt(point);
    const QString text = tooltipAt(point);
    if (text == hoverText_)
        return;
    hoverText_ = text;
    hideTooltip();
    if (text.isEmpty())
        return;
    const QPoint global = viewport()->mapToGlobal(point.toPoint());
    if (const auto target = targetAt(point); target && target->second.scope == RowScope::link) {
        if (!linkTooltip_) linkTooltip_ = std::make_unique<LinkTooltip>(clock_);
        linkTooltip_->show(viewport(), text, global);
        return;
    }
    hoverTimer_ = clock_->startTimer(kHoverWait, [this, global] {
        shownTooltip_ = hoverText_;
        QToolTip::showText(global, shownTooltip_, viewport());
    });
}

void BubbleListView::hideTooltip() {
    hoverTimer_.reset();
    if (linkTooltip_) linkTooltip_->hide();
    if (!shownTooltip_.isEmpty()) {
        shownTooltip_.clear();
        QToolTip::hideText();
    }
}

void BubbleListView::holdRepaints(bool hold) {
    repaintsHeld_ = hold;
    if (auto* bar = dynamic_cast<SteadyScrollBar*>(verticalScrollBar()))
        bar->hold(hold);
    if (!hold && std::exchange(repaintAsked_, false))
        repaintRows();
}

namespace {

// The part of the view whose pixels may be moved on the screen. Qt repaints
// a move whole when a widget above the list covers any of it (the grab strip
// of a column's edge, a veil over the rows): a strip covered along an edge is
// left out of the move and painted anew instead. Empty when what is covered
// lies inside.
QRect movableRect(const QWidget* view) {
    QRect movable = view->rect();
    QPoint origin = view->pos();  // the view's corner in the current parent
    for (const QWidget* w = view; w && !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const QRect shown = view->rect().translated(origin);
        bool above = false;
        for (const QObject* child : parent->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (!sibling || !sibling->isVisible() || sibling->isWindow())
                continue;
            if (!above) {
                above = sibling == w;
                continue;
            }
            const QRect c = (sibling->geometry() & shown).translated(-origin) & movable;
            if (c.isEmpty())
                continue;
            if (c.left() <= movable.left() && c.right() >= movable.right()) {
                if (c.top() <= movable.top())
                    movable.setTop(c.bottom() + 1);
                else if (c.bottom() >= movable.bottom())
                    movable.setBottom(c.top() - 1);
                else
                    return {};
            } else if (c.left() <= movable.left()) {
                movable.setLeft(c.right() + 1);
            } else if (c.right() >= movable.right()) {
                movable.setRight(c.left() - 1);
            } else {
                return {};
            }
        }
        origin += parent->pos();
    }
    return movable;
}

} // namespace

bool BubbleListView::mayMoveOnScreen() const {
    const QWidget* view = viewport();
    if (!view->isVisible() || view->testAttribute(Qt::WA_WState_InPaintEvent) || !plainRows())
        return false;
    // Moved pixels land on whole pixels only at a whole pixel ratio.
    if (const double ratio = view->devicePixelRatioF(); ratio != std::floor(ratio))
        return false;
    // Widgets over the rows (stickers, GIFs, the loading ring) would move with the pixels.
    for (const QObject* child : view->children())
        if (const auto* widget = qobject_cast<const QWidget*>(child); widget && !widget->isHidden())
            return false;
    return true;
}

void BubbleListView::repaintRows() {
    if (repaintsHeld_) {
        repaintAsked_ = true;
        return;
    }
    QWidget* view = viewport();
    const auto whole = [&] {
        painted_.reset();
        view->update();
    };
    const Theme* theme = &Theme::of(this);
    if (!painted_ || !mayMoveOnScreen() || painted_->layout != layoutRound_ || painted_->size != view->size()
        || painted_->theme != theme || measuredWidth_ != view->width() || measuredHeight_ != view->height()
        || measuredTheme_ != theme)
        return whole();
    const double shifted = verticalScrollBar()->value() - paintShift();
    if (shifted != std::floor(shifted))
        return whole();
    const int scroll = int(shifted);
    const int dy = painted_->scroll - scroll;
    const int width = view->width();
    const int height = view->height();
    if (std::abs(dy) >= height)
        return whole();
    // What is painted anew, where it stands once the rest moved: the rows
    // replaced since the last paint and all below them, the rows that paint
    // by their place (when they moved) and the rows still animating.
    QRegion fresh;
    const std::size_t count = entries_.size();
    // Where the rows painted anew down to the bottom start (the height: none).
    int freshFrom = height;
    if (changedFrom_ != SIZE_MAX) {
        const double top = std::max(0.0, std::floor(tops_[std::min(changedFrom_, count)] - scroll));
        if (top < height) {
            fresh += QRect(0, int(top), width, height - int(top));
            freshFrom = int(top);
        }
    }
    const auto firstBelow = std::upper_bound(tops_.begin() + 1, tops_.begin() + std::ptrdiff_t(count) + 1,
                                             double(scroll));
    const QDateTime now = bubbleMotionNow();
    for (auto i = std::size_t(firstBelow - (tops_.begin() + 1)); i < count && tops_[i] <= scroll + height; ++i) {
        const MessageRow* row = messageRowAt(i);
        if (!row || !((dy != 0 && row->paintsByPlace(*theme)) || row->animating(now)))
            continue;
        const double top = std::floor(tops_[i] - scroll);
        fresh += QRect(0, int(top), width, int(std::ceil(tops_[i + 1] - scroll - top)) + 1);
    }
    // The strips a widget above covers are painted, not moved.
    const QRect movable = dy != 0 ? movableRect(view) : view->rect();
    if (movable.height() <= std::abs(dy) || movable.width() <= 0)
        return whole();
    fresh += QRegion(view->rect()).subtracted(movable);
    changedFrom_ = SIZE_MAX;
    const int before = painted_->scroll;
    painted_->scroll = scroll;
    // Only the columns under rows move: moving the whole width copies
    // background pixels onto the same background. Rows moving up stop where
    // the rows painted anew start: what lies below would be painted over.
    QRect moving = movable;
    if (dy < 0 && freshFrom - dy < moving.bottom() + 1)
        moving.setBottom(freshFrom - dy - 1);
    if (dy != 0 && !moving.isEmpty())
        for (const QRect& column : movingColumns(moving, before, scroll))
            view->scroll(0, dy, column);
    if (!fresh.isEmpty())
        view->update(fresh);
}

std::vector<QRect> BubbleListView::movingColumns(const QRect& movable, int fromScroll, int toScroll) const {
    // A bubble's tail and shadow reach a little past its parts.
    const double width = viewport()->width();
    const double top = std::min(fromScroll, toScroll);
    const double bottom = std::max(fromScroll, toScroll) + viewport()->height();
    std::vector<std::pair<double, double>> spans;
    const std::size_t count = entries_.size();
    const auto firstBelow = std::upper_bound(tops_.begin() + 1, tops_.begin() + std::ptrdiff_t(count) + 1, top);
    for (auto i = std::size_t(firstBelow - (tops_.begin() + 1)); i < count && tops_[i] <= bottom; ++i) {
        // (Day and unread lines, and rows shifted sideways, take the width.)
        const auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i]);
        if (!row || !*row || (*row)->layout().rects.empty() || rowOffsetX(i) != 0) return {movable};
        const auto& rects = (*row)->layout().rects;
        double left = width, right = 0;
        for (const auto& [name, rect] : rects) {
            left = std::min(left, rect.left());
            right = std::max(right, rect.right());
        }
        spans.emplace_back(left - kMessageListMetrics.sideBleed, right + kMessageListMetrics.sideBleed);
    }
    // A footer spans the width.
    if (footer_ && footerHeight_ > 0 && tops_.size() > count && tops_[count] <= bottom) return {movable};
    std::sort(spans.begin(), spans.end());
    std::vector<QRect> out;
    for (std::size_t k = 0; k < spans.size();) {
        double left = spans[k].first, right = spans[k].second;
        for (++k; k < spans.size() && spans[k].first <= right; ++k) right = std::max(right, spans[k].second);
        const int x0 = std::max(movable.left(), int(std::floor(left)));
        const int x1 = std::min(movable.right() + 1, int(std::ceil(right)));
        if (x1 > x0) out.emplace_back(x0, movable.top(), x1 - x0, movable.height());
    }
    return out;
}

void BubbleListView::repaintLayers() {
    // The last paint showed no layer (it was plain), and none is to come.
    if (painted_ && plainRows())
        return;
    viewport()->update();
}

void BubbleListView::paintEvent(QPaintEvent* event) {
    measure();
    const RowContext ctx = context();
    const Theme& theme = *ctx.theme;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), theme.colors.chatBackground);
    const double scroll = verticalScrollBar()->value() - paintShift();
    // What the screen holds now, when this paint goes to it (not a
    // rendering elsewhere): the plain rows at this scroll, where the paint
    // covered the view or the rest still stands at this scroll.
    QBackingStore* store = viewport()->backingStore();
    if (store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice()) {
        const bool wholeView = QRegion(viewport()->rect()).subtracted(event->region()).isEmpty();
        const bool stands = painted_ && painted_->scroll == scroll && painted_->layout == layoutRound_
                            && painted_->size == viewport()->size() && painted_->theme == ctx.theme;
        if (plainRows() && scroll == std::floor(scroll) && (wholeView || stands))
            painted_ = Painted{int(scroll), viewport()->size(), ctx.theme, layoutRound_};
        else
            painted_.reset();
        if (wholeView)
            changedFrom_ = SIZE_MAX;
    }
    const double bottom = scroll + viewport()->height();
    const QDateTime now = bubbleMotionNow();
    // Only the rows in view are painted; rows that went far out of view
    // (tracked as a held range, so a long list costs nothing per frame) give
    // back their text layouts.
    const std::size_t count = entries_.size();
    const auto firstAbove = std::upper_bound(tops_.begin() + 1, tops_.begin() + std::ptrdiff_t(count) + 1, scroll);
    const std::size_t first = std::size_t(firstAbove - (tops_.begin() + 1));
    std::size_t last = first;
    while (last < count && tops_[last] <= bottom) ++last;
    // Of those, the rows near what the paint asks for (the rest of the view
    // stands); a row's shadow may reach a little past its bounds.
    const QRect asked = event->region().boundingRect();
    std::size_t paintFrom = first;
    while (paintFrom < last && tops_[paintFrom + 1] + kMessageListMetrics.paintBleed < scroll + asked.top()) ++paintFrom;
    std::size_t paintTo = last;
    while (paintTo > paintFrom && tops_[paintTo - 1] - kMessageListMetrics.paintBleed > scroll + asked.bottom() + 1) --paintTo;
    const double far = 2.0 * viewport()->height();
    auto release = [&](std::size_t i) {
        if (auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i])) {
            (*row)->releaseHeavy();
            if (picturesReleased_)
                for (const ChatMessage& item : (*row)->items()) {
                    picturesReleased_(item.id);
                    if (item.linkPreview && item.linkPreview->image)
                        picturesReleased_(*item.linkPreview->image);
                }
        }
    };
    // Rows within one view of the visible ones (well inside the reach at
    // which rows let go) ask for their pictures, so that what scrolls in
    // shows its decoded picture rather than the placeholder.
    const double nearReach = viewport()->height();
    std::size_t nearFrom = first;
    while (nearFrom > 0 && tops_[nearFrom] >= scroll - nearReach) --nearFrom;
    std::size_t nearTo = last;
    while (nearTo < count && tops_[nearTo] <= bottom + nearReach) ++nearTo;
    heldTo_ = std::min(heldTo_, count);
    while (heldFrom_ < std::min(nearFrom, heldTo_) && tops_[heldFrom_ + 1] < scroll - far) release(heldFrom_++);
    while (heldTo_ > std::max(nearTo, heldFrom_) && tops_[heldTo_ - 1] > bottom + far) release(--heldTo_);
    heldFrom_ = std::min(heldFrom_, nearFrom);
    heldTo_ = std::max(heldTo_, nearTo);
    // A row is painted where what it draws meets the region asked for, not
    // its bounding box: the rows between two asked strips stand as they are.
    const QRegion& region = event->region();
    const auto meets = [&region](const QRectF& r) {
        for (const QRect& a : region)
            if (r.left() < a.x() + a.width() && r.right() > a.x() && r.top() < a.y() + a.height() && r.bottom() > a.y())
                return true;
        return false;
    };
    // (One context for every row, whose viewport each row sets.)
    RowContext rowCtx = ctx;
    bool keysBusy = false;
    for (std::size_t i = paintFrom; i < paintTo; ++i) {
        auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i]);
        if (tops_[i + 1] < scroll || tops_[i] > bottom)
            continue;
        const QRectF box(rowOffsetX(i), tops_[i] - scroll, viewport()->width(), tops_[i + 1] - tops_[i]);
        if (row)
            (*row)->resizeGetHeight(measuredWidth_, ctx);
        const bool under = meets(box);
        const bool drawn = row ? meets((*row)->paintedBounds().translated(box.topLeft()))
                               : meets(box.adjusted(0, -kMessageListMetrics.paintBleed, 0, kMessageListMetrics.paintBleed));
        if (!under && !drawn)
            continue;
        p.save();
        p.translate(box.topLeft());
        if (under)
            paintUnderRow(p, i, QRectF(0, 0, box.width(), box.height()));
        if (const double opacity = rowOpacity(i); opacity < 1)
            p.setOpacity(opacity);
        if (row) {
            if (drawn) {
                syncReveals(**row);
                rowCtx.viewport = QRectF(0, scroll - tops_[i], viewport()->width(), viewport()->height());
                (*row)->paint(p, rowCtx, now);
                keysBusy = keysBusy || (*row)->keysBusy();
            }
        } else if (auto* date = std::get_if<DateEntry>(&entries_[i])) {
            paintDateSeparator(p, smallLayouts_[i], date->label, theme);
        } else if (std::holds_alternative<UnreadEntry>(entries_[i])) {
            paintUnreadLine(p, smallLayouts_[i], theme, russian_);
        } else {
            paintSavedEmpty(p, smallLayouts_[i], theme, russian_);
        }
        p.restore();
    }
    spinKeys(keysBusy);
    // After the rows in view, whose pictures are decoded first.
    if (ctx.pictures)
        for (std::size_t i = nearFrom; i < nearTo; ++i) {
            if (i >= first && i < last) continue;
            if (auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i])) {
                (*row)->resizeGetHeight(measuredWidth_, ctx);
                (*row)->askPictures(ctx);
            }
        }
    if (footer_ && footerHeight_ > 0 && !tops_.empty()) {
        const QRectF box(0, tops_[count] - scroll, viewport()->width(), footerHeight_);
        if (box.bottom() >= 0 && box.top() <= viewport()->height()) {
            p.save();
            footer_->paintFooter(p, box, theme);
            p.restore();
        }
        footer_->footerPlaced(box, QRectF(viewport()->rect()));
    }
    paintOver(p);
    // The live cards follow the rows as painted (moving rows included).
    if (cards_) QMetaObject::invokeMethod(this, [this] { placeCards(); }, Qt::QueuedConnection);
}

void BubbleListView::setFooter(std::unique_ptr<ListFooter> footer) {
    footer_ = std::move(footer);
    footerChanged();
}

void BubbleListView::footerChanged() {
    measuredWidth_ = -1;
    forgetPainted();
    viewport()->update();
}

std::optional<QRectF> BubbleListView::footerRect() {
    if (!footer_) return std::nullopt;
    measure();
    if (footerHeight_ <= 0 || tops_.empty()) return std::nullopt;
    return QRectF(0, tops_[entries_.size()] - verticalScrollBar()->value(), viewport()->width(), footerHeight_);
}

void BubbleListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    measure();
    stickerViews_.clear();  // their sizes follow the new layout
    placeAnimations();
}

void BubbleListView::scrollContentsBy(int, int) {
    // The rows painted move with the scroll; only what comes into view is painted.
    repaintRows();
    placeAnimations();
}

void BubbleListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    placeAnimations();
}

void BubbleListView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    // A hidden list plays nothing.
    placeAnimations();
}

void BubbleListView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A style change comes with a new interface scale: every row is laid out again.
    if (event->type() == QEvent::StyleChange) {
        invalidateLayout();
        viewport()->update();
    }
}

void BubbleListView::mousePressEvent(QMouseEvent* event) {
    hoverText_.clear();
    hideTooltip();
    footerPress_ = false;
    footerHold_.reset();
    if (const auto box = footerRect(); box && box->contains(event->position())) {
        press_.reset();
        footerPress_ = true;
        footerPressAt_ = event->position();
        const QPointF at = event->position() - box->topLeft();
        const QPoint global = event->globalPosition().toPoint();
        footer_->footerPressed(at, global, event->button());
        if (event->button() == Qt::LeftButton)
            footerHold_ = clock_->startTimer(kLongPress, [this, at, global] {
                footerPress_ = false;
                if (footer_) footer_->footerLongPressed(at, global);
            });
        return;
    }
    if (event->button() == Qt::RightButton) {
        press_.reset();
        if (const auto target = targetAt(event->position())) {
            // While choosing, the phone's menu gesture chooses; the desktop
            // opens the menu, in its chosen form over a chosen message.
            if (selecting_ && !Theme::of(this).desktop) {
                Q_EMIT selectionToggled(int(target->first));
                return;
            }
            menuPoint_ = event->position();
            openMenu(target->first);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    press_ = Press{};  // clang cannot emplace a nested aggregate with member initializers
    press_->at = event->position();
    press_->target = targetAt(event->position());
    if (press_->target) {
        const std::size_t index = press_->target->first;
        press_->longPress = clock_->startTimer(kLongPress, [this, index] {
            if (!press_)
                return;
            press_->consumed = true;
            tapWait_.reset();
            tapWaitRow_.reset();
            if (selecting_ && !Theme::of(this).desktop) {
                Q_EMIT selectionToggled(int(index));
                return;
            }
            menuPoint_ = press_->at;
            openMenu(index);
        });
    }
}

void BubbleListView::mouseMoveEvent(QMouseEvent* event) {
    // A held press on the footer that moves is a scroll, not a long press.
    if (footerHold_ && (event->position() - footerPressAt_).manhattanLength() > QApplication::startDragDistance())
        footerHold_.reset();
    if (press_) {
        // A press that moves is a drag or a scroll, never a tap.
        if ((event->position() - press_->at).manhattanLength() > QApplication::startDragDistance())
            press_.reset();
        return;
    }
    if (event->buttons() == Qt::NoButton)
        hover(event->position());
}

void BubbleListView::mouseReleaseEvent(QMouseEvent* event) {
    footerHold_.reset();
    if (std::exchange(footerPress_, false)) {
        if (const auto box = footerRect())
            footer_->footerReleased(event->position() - box->topLeft(), event->globalPosition().toPoint(),
                                    event->button());
        return;
    }
    if (event->button() != Qt::LeftButton || !press_)
        return;
    Press press = std::move(*press_);
    press_.reset();
    press.longPress.reset();
    if (press.consumed || !press.target)
        return;
    // The release must land on the row it started on.
    const auto now = targetAt(event->position());
    if (!now || now->first != press.target->first)
        return;
    tapAt_ = press.at;
    tap(press.target->first, press.target->second);
}

void BubbleListView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    pointerAt(std::nullopt);
    hoverText_.clear();
    hideTooltip();
}

} // namespace tolm::bubble

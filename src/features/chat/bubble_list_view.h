#pragma once
// The painted message list: one scrolling widget that measures each row
// once per width, paints only the rows in view from their cached layouts and
// hit-tests presses against them. Taps on a part of a row go out as its tap
// scope; taps on the bubble, double taps, long presses and right clicks open
// the message menu as the look asks; hovering shows the row's hover text.

#include "base/clock.h"
#include "features/chat/message_row.h"
#include "widgets/link_tooltip.h"

#include <QAbstractScrollArea>
#include <QPainterPath>
#include <QPointer>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <memory>
#include <variant>
#include <vector>

class QAbstractButton;

namespace tolm {
class AnimationBudget;
class AvatarCache;
class SpoilerReveals;
class GifMovies;
class LottieLibrary;
class LottieView;
} // namespace tolm

namespace tolm::bubble {

// Where animated stickers come from: the Lottie bytes of a sticker message
// (none: it shows its still), and the shared library and budget they play in.
struct StickerAnimations {
    LottieLibrary* library = nullptr;
    AnimationBudget* budget = nullptr;
    std::function<std::optional<QByteArray>(const QString& eventId)> bytes;
    bool animate = true;  // the policy lets stickers move
    // A single emoji's animation by the emoji, played once where its row
    // shows it; none: no emoji animates.
    std::function<std::optional<QByteArray>(const QString& emoji)> emoji;
    bool animateEmoji = true;  // the policy lets emoji move
};

// GIFs that play by themselves while in view, when the policy says so: the
// movies they play in and the local file of a GIF message (none: not on
// this device yet, it shows its still).
struct GifPlayback {
    GifMovies* movies = nullptr;
    std::function<std::optional<QString>(const QString& eventId)> file;
};

struct DateEntry {
    QString label;
};

// A painted row after the newest one that scrolls with the rows (a
// channel's sponsored message); the list owns it, measures it at its width,
// paints it where it stands and hands it the presses that land on it.
class ListFooter {
public:
    virtual ~ListFooter() = default;
    // Its height at the list's width; 0 while there is nothing to show.
    virtual double footerHeight(double width, const Theme& theme) = 0;
    // box: where it stands, in the viewport's coordinates.
    virtual void paintFooter(QPainter& painter, const QRectF& box, const Theme& theme) = 0;
    // A press and its release at a point of the footer's own box (global:
    // on the screen, where a menu opens).
    virtual void footerPressed(QPointF at, QPoint global, Qt::MouseButton button) = 0;
    virtual void footerReleased(QPointF at, QPoint global, Qt::MouseButton button) = 0;
    // A primary press held for the long-press time (its release then does nothing).
    virtual void footerLongPressed(QPointF at, QPoint global) = 0;
    // After each paint: where the footer stands and the visible area, both
    // in the viewport's coordinates.
    virtual void footerPlaced(const QRectF& box, const QRectF& visible) = 0;
};
// Live widgets that stand in a message's bubble in place of its text (the
// update offer). The list asks for a message's card while laying its row out
// and places it over the row while the row is in view.
class RowCards {
public:
    virtual ~RowCards() = default;
    // The card of a message, made on first ask as a child of parent and kept
    // by message id; none: the message shows its text.
    virtual QWidget* cardFor(const ChatMessage& message, QWidget* parent) = 0;
    // The card's height at a width.
    virtual double cardHeight(QWidget* card, double width) = 0;
    // Told by the card when its height may have changed (the list lays the
    // rows out again).
    std::function<void()> changed;
};
struct UnreadEntry {};
struct SavedEmptyEntry {};

class BubbleListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit BubbleListView(QWidget* parent = nullptr);
    ~BubbleListView() override;

    void addMessage(std::vector<ChatMessage> items, RunFlags flags);
    void addDate(const QString& label);
    void addUnreadLine();
    void addSavedEmpty();
    void setRussian(bool russian);
    // released: told the event ids of a row that left the view, so a
    // picture still decoding for it is dropped.
    void setPictures(PictureSource pictures, std::function<void(const QString&)> released = {});
    // The shapes decoded pictures gave (RowContext::pictureShapes); a newly
    // learnt one measures its row again.
    void setPictureShapes(std::function<std::optional<QSize>(const QString& eventId)> shapes);
    void pictureShapeKnown();
    // The media states drawn over the rows (the policy, downloads, GIF
    // frames, the voice note that plays); a change repaints.
    void setMediaStates(MediaStates states);
    // The voice and music playback drawn in the rows; a change repaints
    // (whether transcriptions show is read as rows are measured).
    void setVoiceStates(VoiceStates states);
    // A transcript opened, closed or grew: the rows that show one are
    // measured again.
    void transcriptsChanged();
    // The view counts of a channel's posts for their meta lines (none: no
    // views); a change measures the rows again.
    void setPostViews(std::function<std::optional<std::int64_t>(const QString& eventId)> views);
    // The counters of channel posts whose comments show a button under the
    // bubble (none: no buttons); postCountersChanged measures the rows again.
    void setPostComments(std::function<std::optional<PostCounters>(const std::vector<QString>& eventIds)> comments);
    void postCountersChanged();
    // Whether the chat is a Telegram one (which shared contacts open).
    void setTelegramChat(bool telegram);
    // Whether "/command" in message text is a tappable bot command.
    void setBotCommands(bool commands);
    // The open chat's bots (borrowed; null: no inline keyboard draws, and
    // none keeps room). A tap on an inline key goes to its press.
    void setBotKeys(BotKeyPresses* keys);
    // Told by the bots when whether keys show, or which keys wait for their
    // answer, changed: the rows are laid out again or repainted.
    void botKeysChanged();
    // The stories the messages name (borrowed; null: none is drawn).
    void setStoryCells(const StoryCellSource* stories);
    // The still maps of location messages (RowContext::mapStills).
    void setMapStills(std::function<std::optional<QImage>(const GeoPoint&, QSizeF)> stills);
    // Told when what the source says of a story changed (a still came, a
    // story turned out gone): rows that name stories are laid out again.
    void storiesChanged();
    // The chat's Telegram polls (borrowed; null: polls show as ordinary
    // messages).
    void setPolls(const PollRowSource* polls);
    // Told when what the polls say changed: rows with polls are laid out again.
    void pollsChanged();
    // A tap on a rates bot's button under its message.
    void setMessageButtonPress(std::function<void(const ChatMessage& message, const MessageButton& button)> press) {
        messageButtonPress_ = std::move(press);
    }
    // Draws the custom emoji of message texts (set once, before rows are made).
    void setCustomEmojiPainter(InlineEmojiPainter painter) { customEmoji_ = std::move(painter); }
    // The rows' avatars (a run's sender, a forward's origin) from the shared
    // cache; load fetches an address it lacks, once, then calls done.
    using AvatarLoad = std::function<void(const QString& address, std::function<void()> done)>;
    void setAvatars(std::shared_ptr<AvatarCache> cache, AvatarLoad load);
    // The avatar addresses of forwards' origins (none: their initials).
    void setForwardAvatars(std::function<std::optional<QString>(const ForwardedFrom& origin)> avatars);
    void setWindowSize(QSizeF size);
    // Animated stickers in view play over their rows, each through one
    // LottieView that exists only while its row is in view.
    void setStickerAnimations(StickerAnimations animations);
    // The reels' load buttons in view follow their rows' states again.
    void placeReelButtons();
    // The sticker view over a row, if one plays there now.
    LottieView* stickerView(std::size_t index) const;
    void setGifPlayback(GifPlayback playback);  // the window the width rules read; the view's own size when unset
    // What the rows' media sources answer changed (a GIF's file arrived, a
    // sticker's animation was unpacked, new rows came): the rows in view
    // place their animations again; those already playing go on.
    void refreshAnimations();

    // The height of every row at the viewport's width, or at width.
    double contentHeight();
    double contentHeight(double width);
    std::size_t rowCount() const { return entries_.size(); }
    // A row's top in content coordinates (after measuring) and its message
    // row, if it is one.
    double rowTop(std::size_t index) const { return index < tops_.size() ? tops_[index] : 0; }
    const MessageRow* messageRowAt(std::size_t index) const;
    // The message rows that stand in the viewport now, top to bottom.
    std::vector<const MessageRow*> messageRowsInView();
    // Row top and hit part at a point of the viewport.
    std::optional<std::pair<std::size_t, QString>> hitAt(QPointF point);
    // The message row and its tap scope at a point of the viewport; on the
    // phone look the empty part of a message row counts as its bubble.
    std::optional<std::pair<std::size_t, RowTarget>> targetAt(QPointF point);
    // The hover text at a point of the viewport (empty: none).
    QString tooltipAt(QPointF point);

    // Timers of the gestures (double-tap wait, long press, hover) run on it.
    void setClock(std::shared_ptr<Clock> clock);
    // A double tap is wanted (the chat's quick reaction): a single tap on
    // the bubble then waits to see whether a second one follows.
    void setDoubleTapEnabled(bool enabled);
    // While selecting, a tap anywhere on a message row toggles it, and the
    // row's own scopes stand aside.
    void setSelecting(bool selecting);
    // The spoilers revealed in this run (by default the run-wide set): a
    // tap on covered text opens it with a growing circle, then remembers it,
    // so every row of the same message shows it revealed.
    void setSpoilerReveals(SpoilerReveals* reveals);
    bool spoilerOpening() const { return ripple_.has_value(); }
    // Whom reaction chips show as faces: the chat's kind and the signed-in user.
    void setReactionPeople(bool inGroup, const QString& ownUserId);
    // The setting that shows a message of emoji alone large, without a bubble.
    void setLargeEmoji(bool large);
    // The message text size and bubble corner radius of the settings.
    void setMessageLook(double textSize, double radius);
    // The search in the chat: its text is lit in the found messages' rows.
    void setSearchLight(std::shared_ptr<const std::set<QString>> found, QString text);
    // The row after the newest one (none: no footer).
    void setFooter(std::unique_ptr<ListFooter> footer);
    // The live cards of messages (none: every message shows its text).
    void setRowCards(std::shared_ptr<RowCards> cards);
    // The card placed over a row, for tests; none when the row has none.
    QWidget* rowCard(std::size_t index) const;
    ListFooter* footer() const { return footer_.get(); }
    // The footer's height or look changed: measured and painted again.
    void footerChanged();
    // Where the footer stands now, in viewport coordinates; none without one.
    std::optional<QRectF> footerRect();
    // The link under the pointer that its row underlines, for tests.
    const std::optional<std::pair<std::size_t, QUrl>>& hoveredLink() const { return hoveredLink_; }
    // The hover text on show now, for tests and the tooltip.
    const QString& shownTooltip() const { return shownTooltip_; }
    // The real address of a link whose words hide it, floating under the pointer.
    LinkTooltip& linkTooltip() { return *linkTooltip_; }
    // Where the pointer opened the last menu (a right click or a long
    // press), in viewport coordinates; none for a menu opened by a tap.
    const std::optional<QPointF>& menuPoint() const { return menuPoint_; }

    static constexpr std::chrono::milliseconds kDoubleTapWait{300};
    static constexpr std::chrono::milliseconds kLongPress{400};
    static constexpr std::chrono::milliseconds kHoverWait{1000};

Q_SIGNALS:
    // A tap on a scope of a row: a link, a mention, the reply quote, a
    // picture, a reaction, the forward header, the avatar, a file...
    void tapped(int row, const tolm::bubble::RowTarget& target);
    void doubleTapped(int row);
    // Opens the message menu; outline is the bubble's shape in global coordinates.
    void menuRequested(int row, const QPainterPath& outline);
    void selectionToggled(int row);

protected:
    using Entry = std::variant<std::unique_ptr<MessageRow>, DateEntry, UnreadEntry, SavedEmptyEntry>;
    // For lists that keep their own rows: the rows oldest first, and a
    // change of them makes the next paint measure again.
    std::vector<Entry>& entries() { return entries_; }
    void invalidateLayout() { measuredWidth_ = -1; }
    // The rows from first on were replaced (the older ones stand as they
    // were): only those are measured again, when the rest still holds.
    void entriesChanged(std::size_t first);
    void ensureMeasured() { measure(); }
    const std::vector<double>& rowTops() const { return tops_; }
    const std::shared_ptr<Clock>& clock() const { return clock_; }
    // Room kept free above the first and below the last row; a bottom-aligned
    // list that does not fill the view stands its rows on the bottom.
    void setInsets(double top, double bottom);
    void setBottomAligned(bool aligned);
    // Paint-time motion: every row drawn this much lower, a row's opacity and
    // horizontal offset; decorations under a row and over the whole list.
    virtual double paintShift() const { return 0; }
    virtual double rowOpacity(std::size_t) const { return 1; }
    virtual double rowOffsetX(std::size_t) const { return 0; }
    virtual void paintUnderRow(QPainter&, std::size_t, const QRectF&) {}
    virtual void paintOver(QPainter&) {}
    // Rows further than this from the content's bottom, not yet measured at
    // this width, take a guessed height until they come near.
    virtual double exactReach() const { return std::numeric_limits<double>::infinity(); }
    // After the rows were measured again (a list keeps its place here).
    virtual void measured() {}
    // Inline keyboards came or went: a list that groups its rows by what
    // stands under them groups them again.
    virtual void inlineKeysShownChanged() {}
    bool inlineKeysShown() const { return keysShown_; }
    // The scroll range is being set after measuring (not a scroll by the user).
    bool measuring() const { return measuring_; }
    // Shows what moved or changed since the last paint: the rows that were
    // painted and still stand as they were, only higher or lower, are moved
    // on the screen (QWidget::scroll), and only the rows changed since
    // (entriesChanged) or painted by their place are painted again. Anything
    // the list cannot vouch for repaints the whole view.
    void repaintRows();
    // While held, repaintRows only notes that it was asked; the release runs it once.
    void holdRepaints(bool hold);
    // What the rows' hooks and paintOver add is none (no layer over the
    // rows, no row faded, moved aside or shifted by a fraction of a pixel):
    // painted rows may then be moved on the screen. Subclasses say.
    virtual bool plainRows() const { return true; }
    // A layer over the rows (paintOver) may have changed: repainted unless
    // none was painted and none is to be.
    void repaintLayers();
    // The last paint is not the rows' picture (the view painted something else).
    void forgetPainted() { painted_.reset(); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    RowContext context() const;

private:
    void measure();
    void measure(double width);
    double entryHeight(std::size_t index, double width, const RowContext& ctx, double fromBottom, double reach);
    void placeRange();
    MessageRow* messageRow(std::size_t index);
    void tap(std::size_t index, const RowTarget& target);
    // A tap on a single emoji's animation plays it again: true when it was one.
    bool replayEmoji(std::size_t index, const RowTarget& target);
    void bubbleTap(std::size_t index);
    void openMenu(std::size_t index);
    void hover(QPointF point);
    // The pointer's look over what lies under it (none: it left the list).
    void pointerAt(std::optional<QPointF> point);
    void hideTooltip();
    void placeStickers();
    void placeCards();
    void placeGifs();
    void placeAnimations();
    void syncReveals(MessageRow& row) const;
    void openSpoiler(std::size_t index, const RowTarget& target);
    void rippleFrame();
    std::size_t firstRowBelow(double y) const;  // the first row in view from content y down
    // Repaints the rows in view whose look may follow the media states.
    void repaintMediaRows();
    void repaintGif(const QString& eventId);

    // What the screen holds from the last paint of the rows (see repaintRows).
    struct Painted {
        int scroll = 0;  // the content's y at the viewport's top
        QSize size;
        const Theme* theme = nullptr;
        std::uint64_t layout = 0;
    };
    bool mayMoveOnScreen() const;
    // The columns of movable that hold the paint of a row in view at either
    // scroll (content y at the view's top), left to right; the rest of it is
    // the bare background before and after a move.
    std::vector<QRect> movingColumns(const QRect& movable, int fromScroll, int toScroll) const;

    std::vector<Entry> entries_;
    std::optional<Painted> painted_;
    std::uint64_t layoutRound_ = 0;       // one more at every whole measure
    std::size_t changedFrom_ = SIZE_MAX;  // the first row replaced since the last paint
    bool repaintsHeld_ = false;
    bool repaintAsked_ = false;
    std::vector<double> tops_;
    std::vector<RowLayout> smallLayouts_;
    double measuredWidth_ = -1;
    int measuredHeight_ = -1;
    bool standsOnBottom_ = false;  // the rows were moved down to the bottom
    bool measuring_ = false;
    std::size_t heldFrom_ = 0;  // rows that may hold text layouts: [from, to)
    std::size_t heldTo_ = 0;
    const Theme* measuredTheme_ = nullptr;
    bool russian_ = false;
    PictureSource pictures_;
    std::function<std::optional<QSize>(const QString& eventId)> pictureShapes_;
    std::function<void(const QString&)> picturesReleased_;
    MediaStates media_;
    VoiceStates voice_;
    std::function<std::optional<std::int64_t>(const QString&)> postViews_;
    std::function<std::optional<PostCounters>(const std::vector<QString>&)> postComments_;
    bool telegramChat_ = false;
    bool botCommands_ = false;
    InlineEmojiPainter customEmoji_;
    std::shared_ptr<AvatarCache> avatars_;
    AvatarLoad loadAvatar_;
    mutable std::set<QString> avatarsAsked_;
    std::function<std::optional<QString>(const ForwardedFrom&)> forwardAvatars_;
    // A decoded avatar, else none while it is decoded or loaded.
    std::optional<QImage> avatarPicture(const QString& address, int side) const;
    StickerAnimations stickers_;
    std::map<std::size_t, std::unique_ptr<LottieView>> stickerViews_;
    // Accessible stand-ins of the painted reel load buttons in view, by row.
    std::map<std::size_t, std::unique_ptr<QAbstractButton>> reelButtons_;
    GifPlayback gifs_;
    QPointer<GifMovies> gifMovies_;  // the movies may go before the list
    std::set<QString> gifsShown_;
    QMetaObject::Connection gifFrames_;
    std::optional<QSizeF> window_;
    double topInset_ = 0;
    double bottomInset_ = 0;
    bool bottomAligned_ = false;
    // The footer row and its height at the measured width, counted below the
    // last row as part of the bottom room.
    std::unique_ptr<ListFooter> footer_;
    std::shared_ptr<RowCards> cards_;
    std::map<std::size_t, QPointer<QWidget>> placedCards_;
    double footerHeight_ = 0;
    bool footerPress_ = false;
    QPointF footerPressAt_;
    std::unique_ptr<TimerHandle> footerHold_;  // the footer press's long-press timer
    double bottomRoom() const { return bottomInset_ + footerHeight_; }

    std::shared_ptr<Clock> clock_;
    bool doubleTap_ = false;
    bool selecting_ = false;
    // The press in progress: where, on which row, and its long-press timer.
    struct Press {
        QPointF at;
        std::optional<std::pair<std::size_t, RowTarget>> target;
        std::unique_ptr<TimerHandle> longPress;
        bool consumed = false;  // the long press already opened the menu
    };
    std::optional<Press> press_;
    // The first tap on a bubble waiting for a second one.
    std::optional<std::size_t> tapWaitRow_;
    std::unique_ptr<TimerHandle> tapWait_;
    QString hoverText_;
    // The row and link underlined under the pointer.
    std::optional<std::pair<std::size_t, QUrl>> hoveredLink_;
    std::unique_ptr<TimerHandle> hoverTimer_;
    QString shownTooltip_;
    std::unique_ptr<LinkTooltip> linkTooltip_;
    std::optional<QPointF> menuPoint_;
    // Where the last tap landed (viewport coordinates), for the spoiler's circle.
    std::optional<QPointF> tapAt_;

    BotKeyPresses* botKeys_ = nullptr;
    const StoryCellSource* stories_ = nullptr;
    std::function<std::optional<QImage>(const GeoPoint&, QSizeF)> mapStills_;
    const PollRowSource* polls_ = nullptr;
    bool keysShown_ = false;
    std::function<void(const ChatMessage&, const MessageButton&)> messageButtonPress_;
    // Turns the busy rings of keys waiting for their answer.
    std::unique_ptr<TimerHandle> spinTimer_;
    void spinKeys(bool busy);
    // A tap on a key under a bubble: true when it was one.
    bool pressKey(std::size_t index, const RowTarget& target);

    bool reactionsInGroup_ = true;
    bool largeEmoji_ = true;
    double textSize_ = 16;
    double radius_ = 17;
    std::shared_ptr<const std::set<QString>> searchFound_;
    QString searchText_;
    QString ownUserId_;
    SpoilerReveals* reveals_ = nullptr;
    QMetaObject::Connection revealsConnection_;
    // The covered text opening now.
    struct Ripple {
        std::size_t row = 0;
        QString key;
        QPointF centre;  // in the text's coordinates
        double radius = 0;
        double durationMs = 0;
        QDateTime start;
    };
    std::optional<Ripple> ripple_;
    // Its frames; a spent handle stays until the next opening replaces it.
    std::unique_ptr<TimerHandle> rippleTimer_;
};

} // namespace tolm::bubble

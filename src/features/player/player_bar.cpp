/*
 * Shows the current playback as a strip and turns clicks on it into calls on the PlayerUses it was
 * given. A change of playback reaches follow(), which reduces it to a PlayerBarView and updates
 * the child widgets when that view differs from the last one. Clicks leave the view alone: they
 * ask the controller or the settings for a change, and the bar redraws when the feeds report it.
 * The speed label has two sources, one for music and one for voice notes. What a title tap does
 * and when the speed button shows are decided in free functions that need no widget.
 */
#include "features/player/player_bar.h"

#include "data/chat_exception.h"
#include "features/player/player_sheet.h"
#include "l10n/app_localizations.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/player_metrics.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <chrono>

namespace tolm {

namespace {

QColor playerBarAccent(const Theme& theme) { return theme.colors.accent; }
QColor playerBarIcon(const Theme& theme) { return theme.colors.headerIcon; }

// The title: one line, elided; a voice note's "Voice message" in the
// secondary colour after the sender.
class PlayerBarTitle final : public QWidget {
public:
    // Keeps a reference to the bar, which is also its parent, and reads the bar's view at each
    // paint; the bar must therefore call update() here when the view changes.
    explicit PlayerBarTitle(PlayerBar& bar) : QWidget(&bar), bar_(bar) {
        setObjectName(QStringLiteral("player-bar-title"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const std::optional<PlayerBarView>& view = bar_.view();
        if (!view) return;
        const Theme& theme = Theme::of(this);
        const double scale = interfaceScaleOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = theme.text.rowTitle.withSize(kPlayerBar.titleSize * scale).font();
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const QRectF box(0, 0, width(), height());
        if (view->music) {
            p.setPen(theme.colors.text);
            p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(view->title, Qt::ElideRight, box.width()));
            return;
        }
        const QString lead = view->performer + QLatin1Char(' ');
        const QString tail = AppLocalizations::of(this).text("playerVoiceMessage");
        // The joined text is elided as a whole, so the cut may fall in either part. With the lead
        // "Anna " (5 characters) and a result "An…" (3), split is 3 and nothing is left for the
        // second colour.
        const QString whole = metrics.elidedText(lead + tail, Qt::ElideRight, box.width());
        // The sender's part in the text colour, the rest in the secondary one.
        const qsizetype split = std::min<qsizetype>(lead.size(), whole.size());
        p.setPen(theme.colors.text);
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, whole.left(split));
        if (split < whole.size()) {
            p.setPen(theme.colors.textSecondary);
            // The second part starts where the first one's advance ends, so the two read as one
            // line.
            p.drawText(box.adjusted(metrics.horizontalAdvance(whole.left(split)), 0, 0, 0),
                       Qt::AlignVCenter | Qt::AlignLeft, whole.mid(split));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the title and released elsewhere does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) bar_.tapTitle();
    }

private:
    PlayerBar& bar_;
};

} // namespace

// The playback position is left out on purpose of the result: two playbacks that differ only in
// position give equal views, which lets follow() skip the widgets.
std::optional<PlayerBarView> playerBarViewOf(const std::optional<VoicePlayback>& playback) {
    if (!playback) return std::nullopt;
    using namespace std::chrono;
    PlayerBarView view;
    view.loading = playback->loading;
    const auto length = playback->duration.value_or(microseconds(0));
    // The limit is converted to microseconds, so a limit of 10 minutes becomes 600,000,000, and a
    // track of exactly that length already counts as long.
    view.long_ = length >= duration_cast<microseconds>(duration<double, std::ratio<60>>(kPlayerBar.longMinutes));
    view.music = playback->music;
    view.playing = playback->playing;
    view.performer = playback->sender;
    view.title = playback->title;
    return view;
}

bool playerBarOffersSpeed(const PlayerBarView& view) { return !view.music || view.long_; }

PlayerTitleTap playerTitleTapOf(const std::optional<VoicePlayback>& playback, const std::optional<QString>& barChat) {
    if (!playback) return PlayerTitleTap::nothing;
    // Music is settled before the chats are compared, so its title opens the sheet even in the
    // conversation the track came from. A bar without a chat falls through to openChat for voice
    // notes.
    if (playback->music) return PlayerTitleTap::sheet;
    if (barChat && *barChat == playback->chatId) return PlayerTitleTap::jumpOnly;
    return PlayerTitleTap::openChat;
}

// ---- speed label

SpeedLabelButton::SpeedLabelButton(QSizeF padding, QWidget* parent) : QAbstractButton(parent), padding_(padding) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(AppLocalizations::of(parent ? parent : this).text("speedButtonLabel"));
    // The first label has to be set here, since setSpeed() returns early for the initial speed of
    // 1.0.
    setText(voiceSpeedLabel(speed_));
}

void SpeedLabelButton::setSpeed(double speed) {
    if (speed == speed_) return;
    speed_ = speed;
    setText(voiceSpeedLabel(speed));
    // The size hint depends on the text, so the layout must ask for it again.
    updateGeometry();
    update();
}

QSize SpeedLabelButton::sizeHint() const {
    const double scale = interfaceScaleOf(this);
    const Theme& theme = Theme::of(this);
    const QFont font = theme.text.rowTitle.withSize(kSpeedLabel.textSize * scale).withWeight(kSpeedLabel.textWeight).font();
    const QFontMetricsF metrics(font);
    // Wide enough for the widest label, so the bar keeps still while it steps.
    const double text = std::max(metrics.horizontalAdvance(voiceSpeedLabel(1.5)), metrics.horizontalAdvance(this->text()));
    // Padding, frame and outer padding count twice, once for each side. At scale 1, a text 30 wide
    // with padX 4, frame 1 and outer padding 6 gives 30 + 10 + 12 = 52.
    const double w = text + 2 * (kSpeedLabel.padX + kSpeedLabel.frame) * scale + 2 * padding_.width() * scale;
    const double h = metrics.height() + 2 * (kSpeedLabel.padY + kSpeedLabel.frame) * scale + 2 * padding_.height() * scale;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void SpeedLabelButton::paintEvent(QPaintEvent*) {
    const double scale = interfaceScaleOf(this);
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = isPlainSpeed(speed_) ? theme.colors.textSecondary : theme.colors.accent;
    const QFont font = theme.text.rowTitle.withSize(kSpeedLabel.textSize * scale).withWeight(kSpeedLabel.textWeight).font();
    const QFontMetricsF metrics(font);
    const double frame = kSpeedLabel.frame * scale;
    const double w = metrics.horizontalAdvance(text()) + 2 * (kSpeedLabel.padX * scale + frame);
    const double h = metrics.height() + 2 * (kSpeedLabel.padY * scale + frame);
    // The frame fits the current label and is centred, so a short label gets a smaller frame while
    // the button keeps its size.
    const QRectF box((width() - w) / 2, (height() - h) / 2, w, h);
    QPen pen(color, frame);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double radius = kSpeedLabel.radius * scale;
    // A pen draws half its width on each side of the path; moving the path in by half a frame
    // keeps the whole line inside box.
    p.drawRoundedRect(box.adjusted(frame / 2, frame / 2, -frame / 2, -frame / 2), radius, radius);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text());
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.splash);
        p.drawRoundedRect(box, radius, radius);
    }
}

// ---- the bar

PlayerBar::PlayerBar(PlayerUses uses, std::optional<QString> chatId, bool docked, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), docked_(docked) {
    setObjectName(QStringLiteral("player-bar"));
    setScaledFixedHeight(this, kPlayerBar.height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    toggle_ = new GlyphButton(Glyph::play_arrow, playerBarAccent, this, kPlayerBar.toggleGlyph);
    toggle_->setObjectName(QStringLiteral("player-bar-toggle"));
    setScaledFixedSize(toggle_, QSizeF(kPlayerBar.button, kPlayerBar.button));
    connect(toggle_, &QAbstractButton::clicked, this, [this] { tasks_.spawn(toggle()); });
    row->addWidget(toggle_);
    title_ = new PlayerBarTitle(*this);
    setScaledFixedHeight(title_, kPlayerBar.height);
    row->addWidget(title_, 1);
    speed_ = new SpeedLabelButton(QSizeF(kPlayerBar.speedSide, kPlayerBar.speedTop), this);
    speed_->setObjectName(QStringLiteral("player-bar-speed"));
    connect(speed_, &QAbstractButton::clicked, this, [this] { stepSpeed(); });
    row->addWidget(speed_);
    close_ = new GlyphButton(Glyph::close, playerBarIcon, this, kPlayerBar.closeGlyph);
    close_->setObjectName(QStringLiteral("player-bar-close"));
    close_->setToolTip(AppLocalizations::of(this).text("playerClose"));
    setScaledFixedSize(close_, QSizeF(kPlayerBar.button, kPlayerBar.button));
    // The bar does not hide itself here; it goes when playing reports that the playback is gone.
    connect(close_, &QAbstractButton::clicked, this, [this] { tasks_.spawn(uses_.playback->stop()); });
    row->addWidget(close_);

    playingSub_ = uses_.playing.listen([this](const std::optional<VoicePlayback>& p) { follow(p); });
    voiceSpeedSub_ = uses_.voiceSpeed.listen([this](const double&) { showSpeed(); });
    modesSub_ = uses_.playModes.listen([this](const PlayModes&) { showSpeed(); });
    view_ = std::nullopt;
    setVisible(false);
    // The bar starts hidden with an empty view, and this call shows it if something plays already.
    // onShownChange can't be set yet at this point, so the owner has to read view() for the
    // initial state.
    follow(uses_.playing ? uses_.playing() : std::nullopt);
}

PlayerBar::~PlayerBar() = default;

void PlayerBar::follow(const std::optional<VoicePlayback>& playback) {
    std::optional<PlayerBarView> next = playerBarViewOf(playback);
    // Both comparisons need the old view and must come before the move below.
    const bool wasShown = view_.has_value();
    const bool changed = next != view_;
    view_ = std::move(next);
    if (changed && view_) {
        const AppLocalizations l10n = AppLocalizations::of(this);
        // A loading track shows the pause glyph as a playing one does, but its button is disabled
        // until the loading ends.
        toggle_->setGlyph(view_->playing || view_->loading ? Glyph::pause : Glyph::play_arrow);
        toggle_->setToolTip(l10n.text(view_->playing ? "playerPause" : "playerPlay"));
        toggle_->setEnabled(!view_->loading);
        speed_->setVisible(playerBarOffersSpeed(*view_));
        // A switch between music and a voice note also switches the source of the speed, so the
        // label is read again.
        showSpeed();
        title_->update();
    }
    // Comes after the children are updated, so the bar appears with the new content. When the
    // playback ends, the children keep their last state behind the hidden bar.
    if (wasShown != view_.has_value()) {
        setVisible(view_.has_value());
        if (onShownChange) onShownChange(view_.has_value());
    }
}

void PlayerBar::showSpeed() {
    // The speed feeds can also report while nothing plays, and then there is no kind of playback
    // to choose a speed by.
    if (!view_) return;
    speed_->setSpeed(view_->music ? (uses_.playModes ? uses_.playModes().musicSpeed : 1.0)
                                  : (uses_.voiceSpeed ? uses_.voiceSpeed() : 1.0));
}

// Changes the stored speed and not the label; showSpeed() sets the label once the subscription
// reports the new value.
void PlayerBar::stepSpeed() {
    if (!view_) return;
    if (view_->music) {
        if (uses_.modes) uses_.modes->setMusicSpeed(nextSpeed(uses_.modes->state().musicSpeed));
    } else if (uses_.setVoiceSpeed && uses_.voiceSpeed) {
        uses_.setVoiceSpeed(nextSpeed(uses_.voiceSpeed()));
    }
}

QCoro::Task<void> PlayerBar::toggle() {
    // The copy lives in the coroutine's frame, so the ids passed on stay valid across the co_await
    // even if another playback starts meanwhile.
    const std::optional<VoicePlayback> playback = uses_.playing();
    if (!playback || playback->loading) co_return;
    try {
        co_await tasks_.run(uses_.playback->toggle(playback->chatId, playback->eventId, playback->music));
    } catch (const ChatException& e) {
        // Told only while the bar is still there to be seen.
        if (isVisible()) showChatError(window(), e);
    }
}

void PlayerBar::tapTitle() {
    const std::optional<VoicePlayback> playback = uses_.playing();
    // The same copy is used for the decision and for the ids. With no playback the result is
    // nothing, so the other cases may dereference it.
    switch (playerTitleTapOf(playback, chatId_)) {
    case PlayerTitleTap::nothing: return;
    case PlayerTitleTap::sheet: tasks_.spawn(showPlayerSheet(this, uses_)); return;
    case PlayerTitleTap::jumpOnly:
        // The open conversation follows the request and goes to the message.
        if (uses_.jump) uses_.jump(playback->chatId, playback->eventId);
        return;
    case PlayerTitleTap::openChat: {
        // The request is placed before the chat opens, so that it is already waiting when the
        // chat's screen comes up.
        if (uses_.jump) uses_.jump(playback->chatId, playback->eventId);
        const ChatSummaryPtr row = uses_.chatRow ? uses_.chatRow(playback->chatId) : nullptr;
        // A chat that has no row in the list is opened under the sender's name.
        const QString title = row ? chatTitle(AppLocalizations::of(this), *row) : playback->sender;
        if (uses_.openChat) uses_.openChat(this, playback->chatId, title);
        return;
    }
    }
}

void PlayerBar::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const double scale = interfaceScaleOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    // The docked strip is a flat fill with a divider line along its bottom edge; the floating one
    // is a rounded glass panel.
    if (docked_) {
        p.fillRect(box, theme.colors.background);
        const double line = kPlayerBar.hairline * scale;
        p.fillRect(QRectF(0, height() - line, width(), line), theme.colors.divider);
        return;
    }
    paintGlassPanel(p, box, kPlayerBar.floatRadius * scale, theme.colors.background, theme, false);
}

// ---- docked over a child

PlayerBarOver::PlayerBarOver(PlayerUses uses, QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without a chat id the bar never answers a title tap with jumpOnly: a voice note opens its
    // chat from here.
    bar_ = new PlayerBar(std::move(uses), std::nullopt, true, this);
    column->addWidget(bar_);
    child->setParent(this);
    // The stretch gives the child all the height the bar leaves, and a hidden bar takes none in
    // the layout.
    column->addWidget(child, 1);
}

const Provider<bool> playerBarShownProvider(QStringLiteral("playerBarShownProvider"), [](Ref& ref) {
    // Narrowed to has_value(), which stays the same while only the position or the playing state
    // moves.
    return ref.watch(select(voicePlaybackProvider, [](const std::optional<VoicePlayback>& p) { return p.has_value(); }));
});

} // namespace tolm

/*
 * Shows the music playback as a bottom sheet: the queue as a list, the current track's names, a
 * seek bar with times, and the controls. Changes of the playback and of the play modes both run
 * PlayerSheet::follow(), which reads the whole state anew and fills every part from it. The
 * controls send requests to the playback or modes controller and wait for the next follow() to
 * show the result. When the music ends or a voice note takes over, follow() closes the sheet.
 * showPlayerSheet() is the way in: it checks that music plays, sizes the sheet to the window and
 * waits for its end.
 */
#include "features/player/player_sheet.h"

#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/player_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// These are handed to the buttons as functions of the theme, not as finished colours; follow()
// swaps them to mark shuffle and repeat as on or off.
QColor playerSheetAccent(const Theme& theme) { return theme.colors.accent; }
QColor playerSheetSecondary(const Theme& theme) { return theme.colors.textSecondary; }
QColor playerSheetText(const Theme& theme) { return theme.colors.text; }

void playerSheetLabelStyle(QLabel* label, const TextStyle& style, const QColor& color) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// The playback's own duration wins. Until it is known, the queue's entry with the same event id is
// asked, and that entry may have no duration either, so the result can still be none.
std::optional<milliseconds> playerSheetLength(const VoicePlayback& playback, const std::vector<PlayTrack>& tracks) {
    if (playback.duration) return duration_cast<milliseconds>(*playback.duration);
    for (const PlayTrack& track : tracks)
        if (track.eventId == playback.eventId) return track.duration;
    return std::nullopt;
}

double playerSeekValue(const VoicePlayback& playback, std::optional<milliseconds> length) {
    // An unknown or zero length puts the knob at the start and keeps the division below from
    // dividing by zero.
    if (!length || length->count() <= 0) return 0;
    // 30,000 ms of 120,000 ms gives 0.25; a position slightly past the stated length is held at 1.
    const double value = double(duration_cast<milliseconds>(playback.position).count()) / double(length->count());
    return std::clamp(value, 0.0, 1.0);
}

milliseconds playerSeekTarget(milliseconds length, double fraction) {
    // The reverse of playerSeekValue: 0.25 of 120,000 ms is 30,000 ms. A fraction outside 0 to 1
    // lands on the start or the end.
    return milliseconds(std::llround(double(length.count()) * std::clamp(fraction, 0.0, 1.0)));
}

// ---- seek bar

MusicSeekBar::MusicSeekBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("player-seek"));
    setScaledFixedHeight(this, kPlayerSheet.seekHeight);
    setCursor(Qt::PointingHandCursor);
}

void MusicSeekBar::setValue(double value) {
    // Clamped before the comparison, so repeated values past the end count as unchanged and cause
    // no repaint.
    value = std::clamp(value, 0.0, 1.0);
    if (value == value_) return;
    value_ = value;
    update();
}

double MusicSeekBar::fractionAt(double x) const {
    const double knob = kPlayerSheet.seekKnob * interfaceScaleOf(this);
    // The knob's centre travels from half a knob inside the left edge to half a knob inside the
    // right one. With a width of 212 and a knob of 12 the span is 200: x = 106 gives 0.5, and x =
    // 3 gives 0. paintEvent places the knob by the same rule, so both must change together.
    const double span = width() - knob;
    if (span <= 0) return 0;
    return std::clamp((x - knob / 2) / span, 0.0, 1.0);
}

void MusicSeekBar::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const double scale = interfaceScaleOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double knob = kPlayerSheet.seekKnob * scale;
    const double track = kPlayerSheet.seekTrack * scale;
    const double y = height() / 2.0;
    const double span = std::max(0.0, width() - knob);
    const double at = knob / 2 + span * value();
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.sliderInactive);
    p.drawRoundedRect(QRectF(knob / 2, y - track / 2, span, track), track / 2, track / 2);
    const QColor active = isEnabled() ? theme.colors.sliderActive : theme.colors.textSecondary;
    p.setBrush(active);
    // Drawn over the full track, from its left end to the knob's centre.
    p.drawRoundedRect(QRectF(knob / 2, y - track / 2, at - knob / 2, track), track / 2, track / 2);
    // A disabled bar has no knob, which shows that it can't be dragged.
    if (isEnabled()) p.drawEllipse(QPointF(at, y), knob / 2, knob / 2);
}

void MusicSeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press only starts the drag. The seek waits for the release, so one gesture causes one seek
    // however far the pointer moves.
    dragged_ = fractionAt(event->position().x());
    update();
}

void MusicSeekBar::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only after a left press on this bar, and while that button is still held.
    if (!dragged_ || !(event->buttons() & Qt::LeftButton)) return;
    dragged_ = fractionAt(event->position().x());
    update();
}

void MusicSeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragged_) return;
    const double fraction = fractionAt(event->position().x());
    // The drag ends before onSeek runs, so whatever the seek sets off finds the bar out of its
    // drag state. A click without movement takes the same path and seeks too.
    dragged_.reset();
    update();
    if (onSeek) onSeek(fraction);
}

// ---- track list

PlayerTracksView::PlayerTracksView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("player-tracks"));
    setCursor(Qt::PointingHandCursor);
}

void PlayerTracksView::setTracks(std::vector<PlayTrack> newestFirst, std::optional<QString> current, bool playing) {
    // The sheet hands the list over on every position tick: repainted only on a change.
    if (newestFirst == tracks_ && current == current_ && playing == playing_) return;
    // Has to be worked out before the move, after which the old row count is gone.
    const bool resized = newestFirst.size() != tracks_.size();
    tracks_ = std::move(newestFirst);
    current_ = std::move(current);
    playing_ = playing;
    if (resized) {
        // The widget's height follows the number of rows, and this is what the scroll area scrolls
        // over.
        setFixedHeight(sizeHint().height());
        updateGeometry();
    }
    update();
}

QSize PlayerTracksView::sizeHint() const {
    const double scale = interfaceScaleOf(this);
    // Padding above and below plus one row height per track: with listPad 8, rowHeight 56 and
    // three tracks at scale 1 this is 16 + 168 = 184. An empty queue leaves just the padding.
    const double h = (2 * kPlayerSheet.listPad + double(tracks_.size()) * kPlayerSheet.rowHeight) * scale;
    return QSize(int(kPlayerSheet.minWidth * scale), int(std::ceil(h)));
}

// Gives the row's place in this widget's own coordinates, by the same sums as paintEvent, so what
// is drawn and what is tapped agree. An id that is not in the list gives an empty rect, which
// contains no point.
QRect PlayerTracksView::trackRect(const QString& eventId) const {
    const double scale = interfaceScaleOf(this);
    for (std::size_t i = 0; i < tracks_.size(); ++i)
        if (tracks_[i].eventId == eventId)
            return QRectF(0, (kPlayerSheet.listPad + double(i) * kPlayerSheet.rowHeight) * scale, width(),
                          kPlayerSheet.rowHeight * scale)
                .toRect();
    return {};
}

void PlayerTracksView::paintEvent(QPaintEvent* event) {
    const Theme& theme = Theme::of(this);
    const double scale = interfaceScaleOf(this);
    const PlayerSheetMetrics& m = kPlayerSheet;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = theme.text.rowTitle.withSize(m.titleSize * scale).font();
    const QFont subFont = theme.text.rowSubtitle.withSize(m.subSize * scale).font();
    const QFontMetricsF titleMetrics(titleFont), subMetrics(subFont);
    const double rowH = m.rowHeight * scale;
    const double top = m.listPad * scale;
    // Only the rows in view are painted.
    const auto first = std::size_t(std::max(0.0, std::floor((event->rect().top() - top) / rowH)));
    // With rows 56 high after a padding of 8, an exposed area from y = 200 starts at floor(192 /
    // 56) = row 3. The lower bound of 0 above covers an area that starts inside the padding, where
    // the quotient is negative and could not become an index.
    for (std::size_t i = first; i < tracks_.size(); ++i) {
        const QRectF row(0, top + double(i) * rowH, width(), rowH);
        // Rows are in order from top to bottom, so the first one below the exposed area ends the
        // work.
        if (row.top() > event->rect().bottom()) break;
        const PlayTrack& track = tracks_[i];
        const bool current = current_ && *current_ == track.eventId;
        const double face = m.face * scale;
        const QRectF disc(m.rowSide * scale, row.center().y() - face / 2, face, face);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.accent);
        p.drawEllipse(disc);
        // The current track shows pause only while it really plays; when paused it has the same
        // glyph as the others and is told apart by its title's colour.
        paintGlyph(p, disc, current && playing_ ? Glyph::pause : Glyph::play_arrow, theme.colors.onAccent,
                   m.faceGlyph * scale);
        // The right limit of the text. A known duration is drawn against it and then moves it
        // left; a track without one leaves that room to its title.
        double right = width() - m.rowSide * scale;
        if (track.duration) {
            const QString length = formatDuration(duration_cast<microseconds>(*track.duration));
            p.setFont(subFont);
            p.setPen(theme.colors.textSecondary);
            const double w = subMetrics.horizontalAdvance(length);
            p.drawText(QRectF(right - w, row.top(), w, rowH), Qt::AlignVCenter | Qt::AlignRight, length);
            right -= w + m.faceGap * scale;
        }
        const double left = disc.right() + m.faceGap * scale;
        // In a very narrow row the limits may cross, and a negative width must not reach the
        // eliding.
        const double textW = std::max(0.0, right - left);
        const double blockH = titleMetrics.height() + subMetrics.height();
        const double textTop = row.center().y() - blockH / 2;
        p.setFont(titleFont);
        p.setPen(current ? theme.colors.accentText : theme.colors.text);
        p.drawText(QRectF(left, textTop, textW, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(track.title, Qt::ElideRight, textW));
        p.setFont(subFont);
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(left, textTop + titleMetrics.height(), textW, subMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, subMetrics.elidedText(track.sender, Qt::ElideRight, textW));
    }
}

void PlayerTracksView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A release in the padding above or below the rows matches none of them and does nothing.
    for (const PlayTrack& track : tracks_)
        if (trackRect(track.eventId).contains(event->position().toPoint())) {
            if (onTap) onTap(track.eventId);
            return;
        }
}

// ---- the sheet

PlayerSheet::PlayerSheet(PlayerUses uses, QWidget* parent) : QDialog(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("player-sheet"));
    // The sheet deletes itself when closed, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // A dialog is a window and does not inherit its parent's locale by itself.
    if (parent) setLocale(parent->locale());
    const Theme& theme = Theme::of(parent ? parent : this);
    const PlayerSheetMetrics& m = kPlayerSheet;
    const double scale = theme.metrics.appScale();
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    tracks_ = new PlayerTracksView(this);
    tracks_->onTap = [this](const QString& eventId) { tapTrack(eventId); };
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(tracks_);
    // Viewport and list stay unfilled so that the sheet's own painted background shows through.
    // For the list this must follow setWidget(), which turns autoFillBackground on.
    scroll_->viewport()->setAutoFillBackground(false);
    tracks_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    auto* divider = new QWidget(this);
    // At least one pixel, since a thin line at a small scale would round to 0 and vanish.
    divider->setFixedHeight(std::max(1, int(std::lround(m.divider * scale))));
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.colors.divider);
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    auto* header = new QHBoxLayout;
    // The speed button brings its own padding of speedPad, so the right margin is smaller by that
    // much: with 20 and 8, the margin of 12 plus the padding of 8 puts the frame 20 from the edge.
    setScaledMargins(this, header, QMarginsF(m.headerSide, m.headerTop, m.headerSide - m.speedPad, 0));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("player-title"));
    playerSheetLabelStyle(title_, theme.text.rowTitle.withSize(m.headerTitleSize * scale).withWeight(600),
                          theme.colors.text);
    performer_ = new QLabel(this);
    performer_->setObjectName(QStringLiteral("player-performer"));
    playerSheetLabelStyle(performer_, theme.text.rowSubtitle.withSize(m.subSize * scale), theme.colors.textSecondary);
    names->addWidget(title_);
    names->addWidget(performer_);
    header->addLayout(names, 1);
    speed_ = new SpeedLabelButton(QSizeF(m.speedPad, m.speedPad), this);
    speed_->setObjectName(QStringLiteral("player-speed"));
    connect(speed_, &QAbstractButton::clicked, this, [this] {
        if (uses_.modes) uses_.modes->setMusicSpeed(nextSpeed(uses_.modes->state().musicSpeed));
    });
    header->addWidget(speed_);
    column->addLayout(header);

    auto* seekRow = new QVBoxLayout;
    setScaledMargins(this, seekRow, QMarginsF(m.headerSide, 0, m.headerSide, 0));
    seek_ = new MusicSeekBar(this);
    seek_->onSeek = [this](double fraction) {
        // Read at the release and not at the press, as the track may have changed during the drag.
        // The fraction is applied to the track that is current now, or dropped if that is loading,
        // is not music or has no known length.
        const std::optional<VoicePlayback> playback = uses_.playing();
        if (!playback || playback->loading || !playback->music) return;
        const std::optional<milliseconds> length = playerSheetLength(*playback, queue());
        if (!length || length->count() <= 0) return;
        run(uses_.playback->seek(playback->eventId, playerSeekTarget(*length, fraction)));
    };
    seekRow->addWidget(seek_);
    auto* times = new QHBoxLayout;
    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("player-position"));
    duration_ = new QLabel(this);
    duration_->setObjectName(QStringLiteral("player-duration"));
    duration_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {position_, duration_})
        playerSheetLabelStyle(label, theme.text.rowSubtitle.withSize(m.timesSize * scale), theme.colors.textSecondary);
    times->addWidget(position_);
    times->addStretch(1);
    times->addWidget(duration_);
    seekRow->addLayout(times);
    column->addLayout(seekRow);

    auto* controls = new QHBoxLayout;
    setScaledMargins(this, controls, QMarginsF(m.controlsSide, 0, m.controlsSide, m.controlsBottom));
    const auto control = [&](const char* key, Glyph glyph, GlyphButton::Tint tint, double size, const QString& tip) {
        auto* button = new GlyphButton(glyph, tint, this, size);
        button->setObjectName(QString::fromLatin1(key));
        button->setToolTip(tip);
        setScaledFixedSize(button, QSizeF(m.controlBox, m.controlBox));
        // One stretch before each button and one after the last spread the row evenly.
        controls->addStretch(1);
        controls->addWidget(button);
        return button;
    };
    shuffle_ = control("player-shuffle", Glyph::shuffle, playerSheetSecondary, m.shuffle, l10n.text("playerShuffle"));
    previous_ = control("player-previous", Glyph::skip_previous, playerSheetText, m.skip, l10n.text("playerPrevious"));
    toggle_ = control("player-toggle", Glyph::play_circle_filled, playerSheetAccent, m.toggle, l10n.text("playerPlay"));
    next_ = control("player-next", Glyph::skip_next, playerSheetText, m.skip, l10n.text("playerNext"));
    repeat_ = control("player-repeat", Glyph::repeat, playerSheetSecondary, m.shuffle, l10n.text("playerRepeat"));
    controls->addStretch(1);
    column->addLayout(controls);

    connect(shuffle_, &QAbstractButton::clicked, this, [this] {
        if (uses_.modes) uses_.modes->setShuffle(!uses_.modes->state().shuffle);
    });
    connect(repeat_, &QAbstractButton::clicked, this, [this] {
        if (uses_.modes) uses_.modes->nextRepeat();
    });
    // Next and previous wait for the track on its way.
    const auto applies = [this] {
        // Asked at the time of the click, so a track that started loading since the last update
        // still blocks the step.
        const std::optional<VoicePlayback> playback = uses_.playing();
        return playback && playback->music && !playback->loading;
    };
    // The check is captured by value, since it is a local of the constructor and the connection
    // outlives it.
    connect(previous_, &QAbstractButton::clicked, this, [this, applies] {
        if (applies()) run(uses_.playback->previous());
    });
    connect(next_, &QAbstractButton::clicked, this, [this, applies] {
        if (applies()) run(uses_.playback->next());
    });
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        // The big button goes the same way as a tap on the current track's row.
        if (const std::optional<VoicePlayback> playback = uses_.playing()) tapTrack(playback->eventId);
    });

    setScaledMinimumWidth(this, m.minWidth);

    playingSub_ = uses_.playing.listen([this](const std::optional<VoicePlayback>&) { follow(); });
    modesSub_ = uses_.playModes.listen([this](const PlayModes&) { follow(); });
    // Fills the widgets for the first time. No maximum height is set yet, so fitList() gives the
    // list its full height until fitHeight() is called.
    follow();
}

PlayerSheet::~PlayerSheet() = default;

// The lambda captures nothing and takes the scope and the task as parameters, because parameters
// are kept in the coroutine's frame while captures would die with the temporary lambda at the end
// of the statement. A ChatException is swallowed here.
void PlayerSheet::run(QCoro::Task<void> action) {
    // Failures of the controls are the playback's own to report (it ends).
    tasks_.spawn([](TaskScope& scope, QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await scope.run(std::move(task));
        } catch (const ChatException&) {
        }
    }(tasks_, std::move(action)));
}

void PlayerSheet::fitHeight(int windowHeight) {
    // The cap has to be set before fitList(), which reads it back through maximumHeight().
    setMaximumHeight(int(std::floor(windowHeight * kPlayerSheet.heightShare)));
    fitList();
}

void PlayerSheet::fitList() {
    // The list takes the height of its rows, and scrolls only where the
    // sheet would pass its share of the window.
    const PlayerSheetMetrics& m = kPlayerSheet;
    const double scale = interfaceScaleOf(this);
    const int content = tracks_->sizeHint().height();
    // An estimate, from the metrics, of the height of everything below the list: divider, header,
    // seek bar, times and controls. A part added to the column must be added here as well, or the
    // list takes its room.
    const double rest = (m.divider + m.headerTop + 1.4 * (m.headerTitleSize + m.subSize) + m.seekHeight +
                         1.5 * m.timesSize + m.controlBox + m.controlsBottom) * scale;
    // Without a maximum the list may show all its rows. Otherwise it gets what the other parts
    // leave, but no less than two rows, even in a low window.
    const int cap = maximumHeight() >= QWIDGETSIZE_MAX
                        ? content
                        : std::max(int(std::lround(2 * m.rowHeight * scale)), int(maximumHeight() - rest));
    // With a maximum of 500 and a rest of 300 the cap is 200: a list of 184 is shown whole, and
    // one of 600 is cut to 200 and scrolls.
    scroll_->setFixedHeight(std::min(content, cap));
}

std::vector<PlayTrack> PlayerSheet::queue() const { return uses_.queue ? uses_.queue() : std::vector<PlayTrack>(); }

void PlayerSheet::tapTrack(const QString& eventId) { run(uses_.playback->playTrack(eventId)); }

void PlayerSheet::follow() {
    // Closing can't be undone: once reject() has been called, later reports are ignored until the
    // sheet is deleted.
    if (closing_) return;
    const std::optional<VoicePlayback> playback = uses_.playing ? uses_.playing() : std::nullopt;
    if (!playback || !playback->music) {
        // As a back action would: the music ended or a voice note took over.
        closing_ = true;
        reject();
        return;
    }
    const std::vector<PlayTrack> songs = queue();
    // The queue comes oldest first and the list shows the newest on top, so a, b, c is handed over
    // as c, b, a.
    tracks_->setTracks(std::vector<PlayTrack>(songs.rbegin(), songs.rend()), playback->eventId, playback->playing);
    // Must follow setTracks(), as the fit is computed from the new number of rows.
    fitList();
    title_->setText(playback->title);
    performer_->setText(playback->sender);
    const PlayModes modes = uses_.playModes ? uses_.playModes() : PlayModes{};
    speed_->setSpeed(modes.musicSpeed);
    const std::optional<milliseconds> length = playerSheetLength(*playback, songs);
    seek_->setValue(playerSeekValue(*playback, length));
    // These are the conditions onSeek checks again at the release; here they also take away the
    // knob.
    seek_->setEnabled(length && length->count() > 0 && !playback->loading);
    position_->setText(formatDuration(playback->position));
    // An unknown length leaves the label empty instead of showing a zero time.
    duration_->setText(length ? formatDuration(duration_cast<microseconds>(*length)) : QString());
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Loading counts as playing for the glyph, so it does not flicker to play between two tracks.
    toggle_->setGlyph(playback->playing || playback->loading ? Glyph::pause_circle_filled : Glyph::play_circle_filled);
    toggle_->setToolTip(l10n.text(playback->playing ? "playerPause" : "playerPlay"));
    shuffle_->setTint(modes.shuffle ? playerSheetAccent : playerSheetSecondary);
    // Three states from two signs: none is the plain glyph in the secondary colour, all is the
    // same glyph in the accent, and one is repeat_one in the accent.
    repeat_->setGlyph(modes.repeat == PlayRepeat::one ? Glyph::repeat_one : Glyph::repeat);
    repeat_->setTint(modes.repeat != PlayRepeat::none ? playerSheetAccent : playerSheetSecondary);
    repeat_->setToolTip(l10n.text(modes.repeat == PlayRepeat::none  ? "playerRepeat"
                                  : modes.repeat == PlayRepeat::all ? "playerRepeatAll"
                                                                    : "playerRepeatOne"));
}

void PlayerSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<void> showPlayerSheet(QPointer<QWidget> from, PlayerUses uses) {
    // from is a QPointer, so a widget deleted in the meantime reads as null here and no sheet
    // opens.
    if (!from || !uses.playing) co_return;
    const std::optional<VoicePlayback> playback = uses.playing();
    if (!playback || !playback->music) co_return;
    // The sheet's parent is the window and not from, so it covers the window and does not depend
    // on the widget that asked. uses is moved away here and must not be read below.
    auto* sheet = new PlayerSheet(std::move(uses), from->window());
    // Done before open(), so the sheet first appears at its final height.
    sheet->fitHeight(from->window()->height());
    sheet->open();
    DialogEnd ended(sheet);
    // open() returns at once, unlike exec(), so it is this wait that keeps the coroutine going
    // while the sheet is up.
    co_await ended;
}

} // namespace tolm

/*
 * Draws the pinned bar from one stored view and turns clicks on it into signals. setView() clamps
 * the index, starts or stops the line's motion and calls refresh(), which works out the preview
 * text and which right-end widget shows. paintEvent() then only reads that state, taking its
 * measures from panelRect() and partRect(). While the line moves, an animation subscription calls
 * tick(), which repaints until move_ reaches 1. Free helpers hold the parts that need no widget:
 * the choice of pin, the preview and the segment line.
 */
#include "features/conversation/pinned_bar.h"
#include "widgets/scaled_size.h"

#include "content/spoiler_text.h"
#include "features/conversation/conversation_chrome.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/busy_ring.h"
#include "widgets/panels.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// An ease curve that starts quickly and slows toward the end. It is built once, on the first call,
// and the progress is clamped to 0..1 before it is looked up.
double pinnedEase(double t) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// A thumbnail under a spoiler is blurred before it is drawn.
QImage blurredPin(const QImage& source) {
    // The copy keeps the source's size, so the caller can draw it in place of the original. A 32
    // px side shrinks to 32 / 6 = 5 px and is stretched back; the floor of 1 keeps sides under 6
    // px from becoming empty.
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and a picture with transparent parts would let them
    // through.
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Scaled down and up again: a cheap blur of about sigma 3 at 32 px.
    const QImage small = source.scaled(std::max(1, source.width() / 6), std::max(1, source.height() / 6),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(source.size())), small);
    return out;
}

} // namespace

// The scan relies on the newest-first order. With pins at 12:00, 11:00 and 10:00, a date of 11:30
// gives index 1, and 09:00, before all of them, gives 2. Null entries are passed over.
int pinnedIndexFor(const std::vector<ChatMessagePtr>& pins, const std::optional<QDateTime>& date) {
    if (pins.empty() || !date || !date->isValid()) return 0;
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (pins[i] && pins[i]->time <= *date) return int(i);
    return int(pins.size()) - 1;
}

QString pinnedPreview(const AppLocalizations& l10n, const ChatMessage& message, const BridgeTable* bridges) {
    QString text = maskSpoilers(message.text, message.html);
    const bool captioned = message.kind == MessageKind::image || message.kind == MessageKind::file ||
                           message.kind == MessageKind::voice || message.kind == MessageKind::gif ||
                           message.kind == MessageKind::video;
    // A captioned kind keeps its caption unless that is blank. Other kinds apart from text, such
    // as a round video, take the kind's preview whatever their text holds. A text message never
    // comes in here, so a blank one gives an empty preview.
    if (message.kind != MessageKind::text && (!captioned || text.trimmed().isEmpty())) {
        PreviewOptions options;
        options.mine = message.isMine;
        // With a bridge table the sender's name is looked up through it; without one, the name
        // stored in the message is used as it is.
        options.sender = bridges ? personName(*bridges, message.senderId, message.senderName) : message.senderName;
        options.service = message.service ? &*message.service : nullptr;
        options.bridges = bridges;
        text = messagePreview(l10n, message.kind, message.text, options);
    }
    // The blanks on both sides belong to the match, so a run of several line breaks becomes one
    // blank too: "one \n\n two" turns into "one two". The pattern is compiled once and shared by
    // later calls.
    static const QRegularExpression breaks(QStringLiteral("\\s*\\n\\s*"));
    return text.replace(breaks, QStringLiteral(" ")).trimmed();
}

// The attachment is checked first, so even an image message has no picture without one.
bool pinnedHasPicture(const ChatMessage& message) {
    if (!message.attachment) return false;
    switch (message.kind) {
    case MessageKind::image: return true;
    case MessageKind::video:
    case MessageKind::gif:
    case MessageKind::roundVideo: return message.attachment->hasThumbnail;
    default: return false;
    }
}

// Lays out slots of equal height b with 8 units free above and below, then shifts them up by s to
// keep the active one in view. For height 46 and 5 pins, b is (46 - 16) / 3 = 10. At position 2, s
// is 10 and the active slot starts at 18, in the middle. At position 4, s would be 30 but is held
// to 20, so the slot starts at 28 and ends 8 above the bottom. Up to three pins, s stays 0.
std::vector<PinnedSegment> pinnedSegments(int count, double position, QSizeF size) {
    std::vector<PinnedSegment> out;
    if (count <= 0) return out;
    const double h = size.height();
    const double w = size.width();
    const double b = (h - 16) / std::min(count, 3);
    double s = std::max(0.0, (position - 1) * b);
    // The last segment never rises above the last slot.
    s = std::min(s, std::max(0.0, count * b + 16 - h));
    for (int i = 0; i < count; ++i) {
        const double t = i * b + 8 - s;
        // Slots wholly outside the box are dropped; those partly outside stay, so that they can
        // slide in and out during a move.
        if (t + b < 0 || t > h) continue;
        out.push_back({QRectF(QPointF(0, t + 0.7), QPointF(w, t + b - 0.7)), false});
    }
    // The active segment goes in last, so it is painted over the faint ones. It is separate from
    // them because a fractional position lies between two slots.
    const double t = position * b + 8 - s;
    out.push_back({QRectF(QPointF(0, t + 0.7), QPointF(w, t + b - 0.7)), true});
    return out;
}

void paintPinnedLine(QPainter& painter, const QRectF& box, int count, double position, const QColor& color,
                     double scale) {
    if (count <= 0) return;
    // A scale of zero or less would break the divisions by k, so it counts as 1.
    const double k = scale > 0 ? scale : 1;
    // Over three pins the line fades at both ends: drawn into a layer first.
    QImage layer(box.size().toSize() * painter.device()->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // The layer is allocated in device pixels; with the ratio set, the drawing below can still use
    // the box's own units.
    layer.setDevicePixelRatio(painter.device()->devicePixelRatioF());
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor faint = color;
    faint.setAlphaF(float(color.alphaF() * 112.0 / 255.0));
    const double r = box.width() / 2;
    // The layout has fixed margins and gaps in app pixels, so the box is divided by k before the
    // call and each rectangle is multiplied by k after it.
    for (const PinnedSegment& seg : pinnedSegments(count, position, box.size() / k)) {
        p.setBrush(seg.active ? color : faint);
        const QRectF rect(seg.rect.left() * k, seg.rect.top() * k, seg.rect.width() * k, seg.rect.height() * k);
        p.drawRoundedRect(rect, r, r);
    }
    if (count > 3) {
        const double fade = 6 * k;
        // DestinationOut takes away what is already in the layer, by the alpha of what is painted.
        // Black at the outer edge erases the line fully and transparent at the inner end leaves it
        // whole. Painted straight onto the widget, this would also erase the panel behind.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        QLinearGradient top(0, 0, 0, fade);
        top.setColorAt(0, Qt::black);
        top.setColorAt(1, Qt::transparent);
        p.fillRect(QRectF(0, 0, box.width(), fade), top);
        QLinearGradient bottom(0, box.height() - fade, 0, box.height());
        bottom.setColorAt(0, Qt::transparent);
        bottom.setColorAt(1, Qt::black);
        p.fillRect(QRectF(0, box.height() - fade, box.width(), fade), bottom);
    }
    p.end();
    painter.drawImage(box.topLeft(), layer);
}

PinnedBar::PinnedBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pinned-bar"));
    setCursor(Qt::PointingHandCursor);
    const auto& m = kConversationMetrics.pinnedBar;
    // The height holds the panel plus a margin above and below; panelRect() takes the same two
    // margins off again.
    setScaledFixedHeight(this, m.height + 2 * m.panelTop);
    close_ = chromeIconButton(this, "pinned-close", Glyph::close);
    setScaledFixedSize(close_, QSizeF(m.button, m.height));
    connect(close_, &QPushButton::clicked, this, &PinnedBar::closeClicked);
    list_ = chromeIconButton(this, "pinned-list", Glyph::menu);
    setScaledFixedSize(list_, QSizeF(m.button, m.height));
    connect(list_, &QPushButton::clicked, this, &PinnedBar::listClicked);
    progress_ = new BusyRing(16, 2, std::nullopt, this);
    progress_->setObjectName(QStringLiteral("pinned-progress"));
    setScaledFixedSize(progress_, QSizeF(16, 16));
    // Both calls reach place(), which reads the sizes of close_, list_ and progress_, so all three
    // must exist by now.
    restyle();
    refresh();
}

// The pins count from the newest, the line from the oldest. With 5 pins, index 0 gives active 4
// and index 4 gives active 0. When neither the count nor the active segment changes, a move under
// way simply goes on.
void PinnedBar::setView(PinnedBarView view) {
    view_ = std::move(view);
    const int count = int(view_.pins.size());
    // shown() uses the index without a check of its own, so it has to be brought into range here.
    // An empty list is handled apart, as clamp needs an upper bound not below the lower one.
    view_.index = count == 0 ? 0 : std::clamp(view_.index, 0, count - 1);
    const int active = count - view_.index - 1;
    if (count != lineCount_) {
        // A pin added or removed: the line jumps.
        move_ = 1;
        ticking_ = {};
        from_ = active;
    } else if (active != lineActive_) {
        // Must be read before move_ and lineActive_ change. A move cut short by a new one then
        // starts from where the line stands, without a jump.
        from_ = linePosition();
        move_ = 0;
        ticking_ = AnimationTicker::of(this).listen([this](double ms) { tick(ms); });
    }
    lineCount_ = count;
    lineActive_ = active;
    refresh();
}

// ms is added to the progress as a share of moveMs: if that is 220, a tick of 55 ms adds 0.25. At
// 1 the subscription is dropped, so an idle bar asks for no more ticks.
void PinnedBar::tick(double ms) {
    move_ = std::min(1.0, move_ + ms / kConversationMetrics.pinnedBar.moveMs);
    if (move_ >= 1) ticking_ = {};
    update();
}

// Between the two ends the position is fractional: from 4 to 2 with an eased progress of 0.5 it is
// 3. At rest from_ plays no part.
double PinnedBar::linePosition() const {
    if (move_ >= 1) return lineActive_;
    return from_ + (lineActive_ - from_) * pinnedEase(move_);
}

void PinnedBar::setPictures(std::function<std::optional<QImage>(const QString&, QSize)> pictures) {
    pictures_ = std::move(pictures);
    update();
}

// Gives null without pins, and also when the entry itself is null, so callers test the result. The
// pointer belongs to view_ and must not be kept past the next setView().
const ChatMessage* PinnedBar::shown() const {
    if (view_.pins.empty()) return nullptr;
    return view_.pins[std::size_t(view_.index)].get();
}

std::optional<QString> PinnedBar::shownPin() const {
    if (const ChatMessage* m = shown()) return m->id;
    return std::nullopt;
}

QString PinnedBar::numberText() const {
    const int count = int(view_.pins.size());
    if (count < 2 || view_.index == 0) return {};
    // Numbers count from the oldest as 1: with 5 pins, index 2 gives "#3".
    return QStringLiteral("#%1").arg(count - view_.index);
}

QString PinnedBar::shownText() const {
    if (!shown()) return {};
    QString title = AppLocalizations::of(this).text("pinnedBarTitle");
    if (const QString number = numberText(); !number.isEmpty()) title += u' ' + number;
    return title + u'\n' + preview_;
}

bool PinnedBar::showsPicture() const { return shown() && pinnedHasPicture(*shown()); }

// Gives an empty rectangle when no pin shows, for an unknown key, and for a thumb or number the
// pin doesn't have.
QRectF PinnedBar::partRect(const QString& key) const {
    const ChatMessage* m = shown();
    if (!m) return {};
    const double k = interfaceScaleOf(this);
    const QRectF panel = panelRect();
    const double textLeft = panel.left() + (showsPicture() ? kConversationMetrics.pinnedBar.textsWithPicture : kConversationMetrics.pinnedBar.textsAlone) * k;
    const double textRight = panel.right() - kConversationMetrics.pinnedBar.textsRight * k;
    const Theme& theme = Theme::of(this);
    const QFontMetricsF title(theme.text.rowTitle.font());
    if (key == QLatin1String("pinned-thumb"))
        return showsPicture() ? QRectF(panel.left() + kConversationMetrics.pinnedBar.thumbLeft * k, panel.top() + kConversationMetrics.pinnedBar.thumbTop * k,
                                       kConversationMetrics.pinnedBar.thumbSide * k, kConversationMetrics.pinnedBar.thumbSide * k)
                              : QRectF();
    if (key == QLatin1String("pinned-title"))
        return QRectF(textLeft, panel.top() + kConversationMetrics.pinnedBar.titleTop * k, std::max(0.0, textRight - textLeft), title.height());
    if (key == QLatin1String("pinned-text")) {
        const QFontMetricsF preview(theme.text.rowSubtitle.font());
        return QRectF(textLeft, panel.top() + kConversationMetrics.pinnedBar.previewTop * k, std::max(0.0, textRight - textLeft),
                      preview.height());
    }
    if (key == QLatin1String("pinned-number")) {
        const QString number = numberText();
        if (number.isEmpty()) return {};
        const AppLocalizations l10n = AppLocalizations::of(this);
        // The number follows the title, but a long title gives way to it. With 200 px of room, a
        // number 20 px wide and k = 1, the title may take 176: one of 150 puts the number at 154,
        // one of 190 puts it at 180, ending at the right edge. paintEvent() must cut the title by
        // the same sum or the two overlap.
        const double label = std::min(title.horizontalAdvance(l10n.text("pinnedBarTitle")),
                                      std::max(0.0, textRight - textLeft - title.horizontalAdvance(number) - 4 * k));
        return QRectF(textLeft + label + 4 * k, panel.top() + kConversationMetrics.pinnedBar.titleTop * k, title.horizontalAdvance(number),
                      title.height());
    }
    return {};
}

void PinnedBar::refresh() {
    const ChatMessage* m = shown();
    setVisible(m != nullptr);
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The text is worked out here and not while painting, so whatever changes the pin or the
    // language has to come through refresh().
    preview_ = m ? pinnedPreview(l10n, *m) : QString();
    const bool several = view_.pins.size() >= 2;
    // At most one of the three widgets shows, since place() puts them all in the same spot. Busy
    // wins over both buttons.
    progress_->setVisible(view_.busy);
    list_->setVisible(!view_.busy && several);
    close_->setVisible(!view_.busy && !several && m);
    list_->setToolTip(l10n.text("pinnedBarList"));
    close_->setToolTip(l10n.text("pinnedBarClose"));
    place();
    update();
}

QRectF PinnedBar::panelRect() const {
    const double k = interfaceScaleOf(this);
    const auto& m = kConversationMetrics.pinnedBar;
    return QRectF(rect()).adjusted(m.panelSide * k, m.panelTop * k, -m.panelSide * k, -m.panelTop * k);
}

void PinnedBar::place() {
    const QRectF panel = panelRect();
    // close_ and list_ get the same size in the constructor, so one width serves for both. The
    // smaller ring is centred in that slot: 16 px in a 40 px button leaves 12 on each side.
    const int right = int(std::lround(panel.right() - scaledPixels(this, view_.pins.size() >= 2 ? kConversationMetrics.pinnedBar.buttonEndWithList
                                                                                            : kConversationMetrics.pinnedBar.buttonEnd))) - close_->width();
    const int top = int(std::lround(panel.top()));
    close_->move(right, top);
    list_->move(right, top);
    progress_->move(right + (close_->width() - progress_->width()) / 2, top + (close_->height() - progress_->height()) / 2);
}

void PinnedBar::resizeEvent(QResizeEvent*) { place(); }

// A locale change needs the full refresh() as well, because preview_ and the tooltips hold
// translated text.
void PinnedBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A style change comes with a new interface scale: the buttons move.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::StyleChange) refresh();
}

void PinnedBar::restyle() {
    paintChromeBar(this, Theme::of(this), true);
    place();
    update();
}

void PinnedBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
}

void PinnedBar::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is saved before it is cleared. A tap needs a left press that began on the bar and a
    // release still inside it; dragging off and letting go cancels it.
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && shown())
        Q_EMIT tapped();
}

void PinnedBar::paintEvent(QPaintEvent*) {
    const ChatMessage* m = shown();
    if (!m) return;
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.colors.chatBackground);
    // Measures in app pixels, times the interface scale.
    const double k = interfaceScaleOf(this);
    const QRectF panel = panelRect();
    const double radius = kConversationMetrics.pinnedBar.radius * k;
    paintGlassPanel(p, panel, radius, theme.colors.inputBar, theme, false);
    if (pressed_) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.headerIconOverlay);
        p.drawRoundedRect(panel, radius, radius);
    }
    paintPinnedLine(p, QRectF(panel.left() + kConversationMetrics.pinnedBar.lineLeft * k, panel.top(), kConversationMetrics.pinnedBar.lineWidth * k, kConversationMetrics.pinnedBar.height * k),
                    int(view_.pins.size()), linePosition(), theme.colors.accent, k);

    if (const QRectF thumb = partRect(QStringLiteral("pinned-thumb")); !thumb.isEmpty()) {
        QPainterPath clip;
        // Corner radius in app pixels: a round video's thumb is rounded far more than the others.
        const double r = (m->kind == MessageKind::roundVideo ? 16 : 2) * k;
        clip.addRoundedRect(thumb, r, r);
        // The clip applies to the thumb alone; without the restore below, it would cut off the
        // texts painted later.
        p.save();
        p.setClipPath(clip);
        std::optional<QImage> picture;
        const int side = int(std::lround(kConversationMetrics.pinnedBar.thumbSide * k));
        // The picture is asked for at its scaled size on each paint. While there is none, the
        // placeholder colour fills the same shape.
        if (pictures_) picture = pictures_(m->id, QSize(side, side));
        if (picture && !picture->isNull()) {
            const QImage shownImage = m->attachment && m->attachment->spoiler ? blurredPin(*picture) : *picture;
            p.drawImage(thumb, shownImage);
        } else {
            p.fillPath(clip, theme.colors.mediaPlaceholder);
        }
        p.restore();
    }

    const AppLocalizations l10n = AppLocalizations::of(this);
    const double textLeft = panel.left() + (showsPicture() ? kConversationMetrics.pinnedBar.textsWithPicture : kConversationMetrics.pinnedBar.textsAlone) * k;
    const double textRight = panel.right() - kConversationMetrics.pinnedBar.textsRight * k;
    const double width = std::max(0.0, textRight - textLeft);
    const TextStyle& titleStyle = theme.text.rowTitle;
    const QFont titleFont = titleStyle.font();
    const QFontMetricsF tm(titleFont);
    p.setFont(titleFont);
    p.setPen(theme.colors.accentText);
    const QString number = numberText();
    // The same gap and number width as in partRect(), which places the number drawn below.
    const double numberRoom = number.isEmpty() ? 0 : tm.horizontalAdvance(number) + 4 * k;
    const QString title = tm.elidedText(l10n.text("pinnedBarTitle"), Qt::ElideRight, std::max(0.0, width - numberRoom));
    const QRectF titleBox(textLeft, panel.top() + kConversationMetrics.pinnedBar.titleTop * k, width, tm.height());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop, title);
    if (!number.isEmpty())
        p.drawText(partRect(QStringLiteral("pinned-number")), Qt::AlignLeft | Qt::AlignTop, number);

    const QFont previewFont = theme.text.rowSubtitle.font();
    const QFontMetricsF pm(previewFont);
    p.setFont(previewFont);
    p.setPen(theme.text.rowSubtitle.colorOr(theme.colors.text));
    p.drawText(QRectF(textLeft, panel.top() + kConversationMetrics.pinnedBar.previewTop * k, width, pm.height()), Qt::AlignLeft | Qt::AlignTop,
               pm.elidedText(preview_, Qt::ElideRight, width));
}

} // namespace tolm

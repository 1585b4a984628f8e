/*
 * Shows one formatted text as a widget that can be selected and clicked, and whose spoilers open
 * in a growing circle. The paint and mouse handlers fetch the text through laidOut(), so they work
 * on a layout at the widget's current width; they change a few members, and paintEvent() gathers
 * those into one FormattedTextPaint. A single ticker callback, frame(), moves both the spoiler
 * dust and the opening circle, and updateDustTimer() starts or stops it from the current state.
 * Opened spoilers are shared by message key through SpoilerReveals, so other views of the same
 * message uncover too.
 */
#include "widgets/formatted_text_view.h"

#include "content/link_words.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// The host of Matrix permalinks, whose links open without a question.
const QString kPermalinkHost = QStringLiteral("matrix.to");

// Joins the text of the runs that carry this address, since styling can split one link into
// several runs: "Qt " and a bold "docs" give "Qt docs". Empty when no run has the link.
QString wordsOf(const FormattedText& text, const QUrl& link) {
    QString words;
    for (const auto& block : text.blocks())
        for (const auto& run : block.runs)
            if (run.style.link && *run.style.link == link) words += run.text;
    return words;
}

} // namespace

// Emits once per key; an empty or known key does nothing. The key is stored before the signal goes
// out, so slots that ask contains() already find it.
void SpoilerReveals::reveal(const QString& key) {
    if (key.isEmpty() || keys_.contains(key)) return;
    keys_.insert(key);
    Q_EMIT revealed(key);
}

SpoilerReveals& SpoilerReveals::shared() {
    static auto* reveals = new SpoilerReveals;  // lives for the whole run
    return *reveals;
}

FormattedTextView::FormattedTextView(QWidget* parent)
    : QWidget(parent), text_(std::make_unique<FormattedText>(std::vector<TextBlock>{}, FormattedTextStyle{})) {
    // Without tracking, move events come only while a button is held, and links would show no
    // hover or hand cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), as the text grows taller when its lines break at a
    // smaller width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSpoilerReveals(&SpoilerReveals::shared());
}

FormattedTextView::~FormattedTextView() = default;

void FormattedTextView::setText(FormattedText text) {
    text_ = std::make_unique<FormattedText>(std::move(text));
    // Selection offsets and the hovered link refer to the old text and could point outside the new
    // one.
    selStart_ = selEnd_ = anchor_ = 0;
    hovered_.reset();
    updateGeometry();
    updateDustTimer();
    update();
}

void FormattedTextView::setMessageKey(const QString& key) {
    messageKey_ = key;
    // The flag belongs to the previous message; a view given another key starts covered unless
    // that key is already among the reveals.
    revealedHere_ = false;
    updateDustTimer();
    update();
}

// Drops the old connection first, so the view listens to one object at a time. Null is allowed: an
// opened spoiler is then remembered only in this view.
void FormattedTextView::setSpoilerReveals(SpoilerReveals* reveals) {
    if (revealsConnection_) disconnect(revealsConnection_);
    reveals_ = reveals;
    if (reveals_)
        revealsConnection_ = connect(reveals_, &SpoilerReveals::revealed, this, [this](const QString& key) {
            if (key == messageKey_ && text_->hasSpoiler()) {
                updateDustTimer();
                update();
            }
        });
}

void FormattedTextView::setHighlight(std::optional<std::pair<int, int>> lit) {
    lit_ = lit;
    update();
}

// Text without spoilers counts as revealed, which also keeps the ticker from running for it. With
// an empty key there is nothing to look up, so only revealedHere_ decides.
bool FormattedTextView::revealed() const {
    if (!text_->hasSpoiler() || revealedHere_) return true;
    return !messageKey_.isEmpty() && reveals_ && reveals_->contains(messageKey_);
}

bool FormattedTextView::rippleRunning() const { return rippleElapsed_.has_value(); }

// Takes the ends in either order and clamps them: with a length of 10, (12, 3) becomes 3 to 10. An
// unchanged range returns early, so repeated mouse moves over one character emit no signal.
void FormattedTextView::setSelection(int start, int end) {
    start = std::clamp(start, 0, text_->length());
    end = std::clamp(end, 0, text_->length());
    if (start > end) std::swap(start, end);
    if (start == selStart_ && end == selEnd_) return;
    selStart_ = start;
    selEnd_ = end;
    Q_EMIT selectionChanged();
    update();
}

QString FormattedTextView::selectedText() const {
    return selStart_ < selEnd_ ? text_->copy(selStart_, selEnd_) : QString();
}

// The size queries lay out this same text at other widths, so code that needs coordinates must
// come through here rather than use text_ directly. At an unchanged width the call costs nothing.
FormattedText& FormattedTextView::laidOut() const {
    text_->layout(width());
    return *text_;
}

int FormattedTextView::heightForWidth(int w) const {
    return static_cast<int>(std::ceil(text_->layout(w).height()));
}

QSize FormattedTextView::sizeHint() const {
    // laidWidth() is -1 until the first layout, hence the fallback width. Sizes are rounded up so
    // that a fraction of a pixel does not cut the last line.
    const qreal w = text_->laidWidth() > 0 ? text_->laidWidth() : 480;
    const QSizeF s = text_->layout(w);
    return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void FormattedTextView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    FormattedText& text = laidOut();
    FormattedTextPaint state;
    // Spoilers stay covered while the circle grows, even if the key has meanwhile been revealed
    // elsewhere; the ripple fields below uncover the part inside it.
    state.revealed = revealed() && !rippleRunning();
    state.selectionStart = selStart_;
    state.selectionEnd = selEnd_;
    state.hovered = hovered_;
    state.lit = lit_;
    state.dustTime = dustSeconds_;
    if (rippleElapsed_) {
        // An ease-out curve, built once: the circle grows fast at first and slows towards its full
        // radius.
        static const QEasingCurve curve = [] {
            QEasingCurve c(QEasingCurve::BezierSpline);
            c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
            return c;
        }();
        // The last tick may overshoot the duration, so progress is capped at 1; a zero duration
        // counts as finished instead of dividing by it.
        const double progress = rippleDuration_ > 0 ? std::min(1.0, *rippleElapsed_ / rippleDuration_) : 1.0;
        state.rippleCentre = rippleCentre_;
        state.rippleRadius = rippleRadius_ * curve.valueForProgress(progress);
    }
    text.paint(p, QPointF(0, 0), state);
}

void FormattedTextView::resizeEvent(QResizeEvent*) { text_->layout(width()); }

void FormattedTextView::showEvent(QShowEvent*) { updateDustTimer(); }
void FormattedTextView::hideEvent(QHideEvent*) { frames_.cancel(); }

void FormattedTextView::updateDustTimer() {
    // An opening spoiler finishes even out of sight, so its reveal is kept.
    const bool moving = rippleRunning() || (isVisible() && !revealed());
    // May be called at any time: a running subscription is kept, so no second one adds its ticks
    // to the same clocks.
    if (moving && !frames_.active())
        frames_ = AnimationTicker::of(this).listen([this](double ms) { frame(ms); });
    else if (!moving)
        frames_.cancel();
}

// Adds up ms as the time since the previous tick. The dust clock advances during a ripple too, but
// then every tick repaints, without the dust's slower rate.
void FormattedTextView::frame(double ms) {
    dustSeconds_ += ms / 1000.0;
    if (rippleElapsed_) {
        *rippleElapsed_ += ms;
        if (*rippleElapsed_ >= rippleDuration_) finishReveal();
        else update();
        return;
    }
    // The dust moves at about 30 frames a second.
    sinceDustFrame_ += ms;
    // With ticks of 16.7 ms the first sum is skipped and the second, 33.4, paints, so every other
    // tick repaints.
    if (sinceDustFrame_ < 33) return;
    sinceDustFrame_ = 0;
    update();
}

// The ripple is cleared and revealedHere_ set before reveal(), because its signal comes straight
// back to this view's own slot, which must find the spoiler open and stop the ticker. The later
// updateDustTimer() covers an empty key, a known key or no reveals object, where no signal comes.
void FormattedTextView::finishReveal() {
    rippleElapsed_.reset();
    revealedHere_ = true;
    if (reveals_) reveals_->reveal(messageKey_);
    updateDustTimer();
    update();
}

LinkTexts LinkTexts::of(const AppLocalizations& l10n) {
    return {l10n.text("linkOpenQuestion"), l10n.text("linkOpenAction"), l10n.text("linkOpenFailed"),
            l10n.text("textCopied")};
}

LinkTexts FormattedTextView::linkTexts() const { return texts_ ? *texts_ : LinkTexts::of(AppLocalizations::of(this)); }

void FormattedTextView::setHovered(std::optional<QUrl> link, QPointF pos) {
    // Moving within one link ends here, so the tooltip delay is not restarted by each mouse move.
    if (link == hovered_) return;
    hovered_ = std::move(link);
    update();
    tooltipTimer_.reset();
    // tooltip_ is set only once this view has shown a tooltip, so hideText() is not called for one
    // it did not show.
    if (tooltip_) {
        tooltip_.reset();
        QToolTip::hideText();
    }
    if (!hovered_) return;
    // Only web links whose text is not their own address tell where they go.
    const QUrl url = *hovered_;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().compare(kPermalinkHost, Qt::CaseInsensitive) == 0 || linkShownAsItself(wordsOf(*text_, url), url))
        return;
    tooltipTimer_ = AnimationTicker::of(this).clock()->startTimer(kTooltipDelay, [this, url, pos] {
        tooltip_ = url;
        QToolTip::showText(mapToGlobal(pos.toPoint()), url.toString(QUrl::FullyEncoded), this);
    });
}

void FormattedTextView::mousePressEvent(QMouseEvent* event) {
    // A middle press records only what it hit; it leaves the selection anchor and the drag state
    // alone.
    if (event->button() == Qt::MiddleButton) {
        pressHit_ = laidOut().hitAt(event->position(), revealed());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    FormattedText& text = laidOut();
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position();
    pressHit_ = text.hitAt(pressPos_, revealed());
    anchor_ = text.offsetAt(pressPos_);
    if (event->modifiers() & Qt::ShiftModifier) {
        setSelection(std::min(selStart_, anchor_), std::max(selEnd_, anchor_));
    }
}

void FormattedTextView::mouseMoveEvent(QMouseEvent* event) {
    FormattedText& text = laidOut();
    const QPointF pos = event->position();
    const TextHit hit = text.hitAt(pos, revealed());
    const bool active = hit.kind != TextHitKind::none;
    setCursor(active ? Qt::PointingHandCursor : Qt::IBeamCursor);
    // Spoilers and code carry no address, so they get the hand cursor but no hovered link.
    setHovered(hit.kind != TextHitKind::none && hit.kind != TextHitKind::spoiler && hit.kind != TextHitKind::code
                   ? std::optional<QUrl>(hit.link)
                   : std::nullopt,
               pos);
    if (!pressed_) return;
    // Small jitters stay a click. Once the threshold is passed the drag lasts until the button is
    // released, so moving back to the start still selects.
    if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) dragging_ = true;
    if (dragging_) setSelection(anchor_, text.offsetAt(pos));
}

void FormattedTextView::mouseReleaseEvent(QMouseEvent* event) {
    FormattedText& text = laidOut();
    if (event->button() == Qt::MiddleButton) {
        const TextHit hit = text.hitAt(event->position(), revealed());
        // Hits compare with their text range, so pressing on one link and releasing on another
        // with the same address opens nothing.
        if (hit == pressHit_ && hit.kind != TextHitKind::none && hit.kind != TextHitKind::spoiler &&
            hit.kind != TextHitKind::code)
            openLink(hit.link, true, event->modifiers());
        return;
    }
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        return;
    }
    // A press that did not drag is a click; it acts only on the entity it
    // started on, and clears a selection.
    setSelection(0, 0);
    if (text.hitAt(event->position(), revealed()) == pressHit_) clickAt(event->position(), event->modifiers());
}

void FormattedTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    FormattedText& text = laidOut();
    const auto word = text.wordAt(text.offsetAt(event->position()));
    setSelection(word.first, word.second);
    // The release that ends a double click would otherwise count as a click and clear the word
    // just selected.
    pressed_ = false;
}

void FormattedTextView::leaveEvent(QEvent*) { setHovered(std::nullopt); }

void FormattedTextView::keyPressEvent(QKeyEvent* event) {
    // With nothing selected the key goes on to the base class and the clipboard keeps its content.
    if (event->matches(QKeySequence::Copy) && selStart_ < selEnd_) {
        QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, text_->length());
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormattedTextView::clickAt(QPointF point, Qt::KeyboardModifiers modifiers) {
    const TextHit hit = laidOut().hitAt(point, revealed());
    switch (hit.kind) {
    case TextHitKind::none: return;
    case TextHitKind::spoiler: startReveal(point); return;
    case TextHitKind::code:
        QApplication::clipboard()->setText(hit.value);
        if (SnackHost* host = SnackHost::of(this)) {
            // The copy note replaces whatever the bar was saying.
            if (host->current()) host->next();
            host->show(linkTexts().copied);
        }
        return;
    case TextHitKind::hashtag:
        if (taps_.onHashtag) taps_.onHashtag(hit.value);
        return;
    case TextHitKind::command:
        if (taps_.onCommand) taps_.onCommand(hit.value);
        return;
    case TextHitKind::mention:
        if (taps_.onUsername) taps_.onUsername(hit.value);
        return;
    case TextHitKind::userLink:
        // Without a handler a user link still opens as an ordinary link, whereas hashtags,
        // commands and mentions then do nothing.
        if (taps_.onUserLink) {
            taps_.onUserLink(hit.value, wordsOf(*text_, hit.link));
            return;
        }
        openLink(hit.link, false, modifiers);
        return;
    case TextHitKind::link: openLink(hit.link, false, modifiers); return;
    }
}

void FormattedTextView::openLink(const QUrl& link, bool middle, Qt::KeyboardModifiers modifiers) {
    // Links whose text is their own address, permalinks and a Control-click
    // skip the question; launchLink still asks for unusual schemes.
    const bool plainSight = link.host().compare(kPermalinkHost, Qt::CaseInsensitive) == 0 ||
                            (modifiers & Qt::ControlModifier) || linkShownAsItself(wordsOf(*text_, link), link);
    Q_UNUSED(middle);
    ConfirmLink confirm = confirm_;
    const LinkTexts texts = linkTexts();
    if (!confirm) {
        confirm = [this, texts](const QUrl& url) {
            QMessageBox box(QMessageBox::Question, QString(), texts.question, QMessageBox::Cancel, this);
            box.setInformativeText(url.toString(QUrl::FullyEncoded));
            QPushButton* open = box.addButton(texts.action, QMessageBox::AcceptRole);
            open->setObjectName(QStringLiteral("open-link"));
            box.exec();
            // Only the open button counts as consent; Cancel or closing the box refuses.
            return box.clickedButton() == open;
        };
    }
    if (!opener_) opener_ = std::make_shared<ExternalLinkOpener>();
    // The question runs its own event loop, in which this view can be destroyed, so self is
    // checked after launchLink() and before the snack uses this.
    QPointer<FormattedTextView> self(this);
    if (launchLink(*opener_, link, confirm, !plainSight) != LinkLaunchResult::failed || !self) return;
    // The failure is the view's to tell: a snack where the text stands.
    showSnack(this, texts.failed);
}

// Starts the opening circle at the click; a second click while it grows is ignored. The radius
// reaches the farthest corner so that the finished circle covers the whole widget: in a 300 by 40
// view clicked at (100, 0) that is the corner (300, 40), about 204 away.
void FormattedTextView::startReveal(QPointF centre) {
    if (rippleRunning()) return;
    const QRectF box = rect();
    rippleCentre_ = centre;
    rippleRadius_ = 0;
    for (QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        rippleRadius_ = std::max(rippleRadius_, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    rippleDuration_ = spoilerRippleDuration(rippleRadius_, devicePixelRatioF());
    // Having a value is what marks the ripple as running, so it is set before updateDustTimer()
    // looks.
    rippleElapsed_ = 0.0;
    updateDustTimer();
    update();
}

} // namespace tolm

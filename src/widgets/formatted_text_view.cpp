#include "widgets/formatted_text_view.h"

#include "content/link_words.h"

#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// The host of Matrix permalinks, whose links open without a question.
const QString kPermalinkHost = QStringLiteral("matrix.to");

QString wordsOf(const FormattedText& text, const QUrl& link) {
    QString words;
    for (const auto& block : text.blocks())
        for (const auto& run : block.runs)
            if (run.style.link && *run.style.link == link) words += run.text;
    return words;
}

} // namespace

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
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    dustTimer_.setInterval(33);
    connect(&dustTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setSpoilerReveals(&SpoilerReveals::shared());
}

FormattedTextView::~FormattedTextView() = default;

void FormattedTextView::setText(FormattedText text) {
    text_ = std::make_unique<FormattedText>(std::move(text));
    selStart_ = selEnd_ = anchor_ = 0;
    hovered_.reset();
    updateGeometry();
    updateDustTimer();
    update();
}

void FormattedTextView::setMessageKey(const QString& key) {
    messageKey_ = key;
    revealedHere_ = false;
    updateDustTimer();
    update();
}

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

bool FormattedTextView::revealed() const {
    if (!text_->hasSpoiler() || revealedHere_) return true;
    return !messageKey_.isEmpty() && reveals_ && reveals_->contains(messageKey_);
}

bool FormattedTextView::rippleRunning() const { return ripple_ && ripple_->state() == QAbstractAnimation::Running; }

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

FormattedText& FormattedTextView::laidOut() const {
    text_->layout(width());
    return *text_;
}

int FormattedTextView::heightForWidth(int w) const {
    return static_cast<int>(std::ceil(text_->layout(w).height()));
}

QSize FormattedTextView::sizeHint() const {
    const qreal w = text_->laidWidth() > 0 ? text_->laidWidth() : 480;
    const QSizeF s = text_->layout(w);
    return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void FormattedTextView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    FormattedText& text = laidOut();
    FormattedTextPaint state;
    state.revealed = revealed() && !rippleRunning();
    state.selectionStart = selStart_;
    state.selectionEnd = selEnd_;
    state.hovered = hovered_;
    state.lit = lit_;
    state.dustTime = dustClock_.isValid() ? static_cast<double>(dustClock_.elapsed()) / 1000.0 : 0.0;
    if (rippleRunning()) {
        state.rippleCentre = rippleCentre_;
        state.rippleRadius = rippleRadius_ * ripple_->currentValue().toDouble();
    }
    text.paint(p, QPointF(0, 0), state);
}

void FormattedTextView::resizeEvent(QResizeEvent*) { text_->layout(width()); }

void FormattedTextView::showEvent(QShowEvent*) { updateDustTimer(); }
void FormattedTextView::hideEvent(QHideEvent*) { dustTimer_.stop(); }

void FormattedTextView::updateDustTimer() {
    const bool moving = isVisible() && (!revealed() || rippleRunning());
    if (moving && !dustTimer_.isActive()) {
        if (!dustClock_.isValid()) dustClock_.start();
        dustTimer_.start();
    } else if (!moving) {
        dustTimer_.stop();
    }
}

void FormattedTextView::setHovered(std::optional<QUrl> link) {
    if (link == hovered_) return;
    hovered_ = std::move(link);
    update();
}

void FormattedTextView::mousePressEvent(QMouseEvent* event) {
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
    setHovered(hit.kind != TextHitKind::none && hit.kind != TextHitKind::spoiler && hit.kind != TextHitKind::code
                   ? std::optional<QUrl>(hit.link)
                   : std::nullopt);
    if (!pressed_) return;
    if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) dragging_ = true;
    if (dragging_) setSelection(anchor_, text.offsetAt(pos));
}

void FormattedTextView::mouseReleaseEvent(QMouseEvent* event) {
    FormattedText& text = laidOut();
    if (event->button() == Qt::MiddleButton) {
        const TextHit hit = text.hitAt(event->position(), revealed());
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
    pressed_ = false;
}

void FormattedTextView::leaveEvent(QEvent*) { setHovered(std::nullopt); }

void FormattedTextView::keyPressEvent(QKeyEvent* event) {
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
        Q_EMIT codeCopied(hit.value, texts_.copied);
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
    if (!confirm) {
        confirm = [this](const QUrl& url) {
            QMessageBox box(QMessageBox::Question, QString(), texts_.question, QMessageBox::Cancel, this);
            box.setInformativeText(url.toString(QUrl::FullyEncoded));
            QPushButton* open = box.addButton(texts_.action, QMessageBox::AcceptRole);
            open->setObjectName(QStringLiteral("open-link"));
            box.exec();
            return box.clickedButton() == open;
        };
    }
    if (!opener_) opener_ = std::make_shared<ExternalLinkOpener>();
    if (launchLink(*opener_, link, confirm, !plainSight) == LinkLaunchResult::failed)
        Q_EMIT linkFailed(link, texts_.failed);
}

void FormattedTextView::startReveal(QPointF centre) {
    if (rippleRunning()) return;
    const QRectF box = rect();
    rippleCentre_ = centre;
    rippleRadius_ = 0;
    for (QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        rippleRadius_ = std::max(rippleRadius_, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    if (!ripple_) {
        ripple_ = new QVariantAnimation(this);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        ripple_->setEasingCurve(curve);
        ripple_->setStartValue(0.0);
        ripple_->setEndValue(1.0);
        connect(ripple_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(ripple_, &QVariantAnimation::finished, this, [this] {
            revealedHere_ = true;
            if (reveals_) reveals_->reveal(messageKey_);
            updateDustTimer();
            update();
        });
    }
    ripple_->setDuration(spoilerRippleDuration(rippleRadius_, devicePixelRatioF()));
    ripple_->start();
    updateDustTimer();
}

} // namespace tolm

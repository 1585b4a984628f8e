/*
 * Builds the parts of settings pages: a page frame with its bar and body, a scrolling column of
 * cards, the rows inside them, sheet rows and the profile header. Many of them place their
 * children by hand from the theme's text styles and the interface scale, and paint their texts
 * from the same measures, so a number changed in the layout has to change in the painting and the
 * size hints too. Measures are mostly app pixels multiplied by the scale at the point of use.
 * Settings rows without an action ignore presses, which then go on to the widget around them.
 */
#include "widgets/settings_kit.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/long_press.h"
#include "widgets/panels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tolm {

namespace {

int ceilPx(double v) { return static_cast<int>(std::ceil(v)); }

// The position is rounded but the size is rounded up, so a part is not made smaller than measured:
// a width of 23.2 becomes 24.
QRect snapped(const QRectF& r) {
    return QRect(static_cast<int>(std::round(r.x())), static_cast<int>(std::round(r.y())), ceilPx(r.width()),
                 ceilPx(r.height()));
}

// Keeps a part of a row from taking the row's own taps, unless it is a
// control of its own.
void passTaps(QWidget* part) {
    // The attribute covers the part's children as well, so a button inside a plain container gets
    // no clicks; a control has to be passed as the part itself.
    if (!qobject_cast<QAbstractButton*>(part)) part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Puts a part in a row's slot in place of the one there before.
void replacePart(QWidget*& slot, QWidget* part, QWidget* row) {
    // The old part is deleted first, so part must not be the widget already in the slot. A null
    // part just empties the slot.
    delete slot;
    slot = part;
    if (!slot) return;
    slot->setParent(row);
    passTaps(slot);
    // setParent hides a widget, so it has to be shown again.
    slot->show();
}

// Adds the vertical centring itself, so callers pass the horizontal alignment alone. Text wider
// than the box ends in an ellipsis.
void drawElided(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style, const QColor& color,
                Qt::Alignment align) {
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, static_cast<int>(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

// The card's inner box: the fill with its rounded corners and the hairlines.
class CardBox : public QWidget {
public:
    explicit CardBox(SectionCard* card) : QWidget(card), card_(card) { setObjectName(QStringLiteral("section-card")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.card);
        const double radius = SectionCard::kRadius * interfaceScaleOf(this);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        // Smoothing goes off for the hairlines, so their edges are not blended into the
        // neighbouring pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        // The lines are worked out at each paint, so rows shown or hidden since the last one are
        // taken into account.
        for (const QRectF& line : card_->hairlines()) p.fillRect(line, theme.colors.divider);
    }

private:
    SectionCard* card_;
};

} // namespace

// ---- page frame

class GroupedScaffold::Bar : public QWidget {
public:
    explicit Bar(GroupedScaffold* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("page-bar"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.fillRect(rect(), theme.colors.groupedBackground);
        const TextStyle& style = theme.text.headerTitle;
        drawElided(p, owner_->titleRect(), owner_->title(), style, style.colorOr(theme.colors.titleText),
                   Qt::AlignLeft);
    }
    // The page's column layout gives the bar its size, so this is the moment at which the back
    // button and the actions can be placed from it.
    void resizeEvent(QResizeEvent*) override { owner_->layoutBar(); }

private:
    GroupedScaffold* owner_;
};

namespace {

// Places the bar's actions again when one of them shows, hides or changes
// its size: the bar sizes them only when told.
class BarActionsWatch final : public QObject {
public:
    // The watch is a child of the actions widget and goes away with it, so its creator keeps no
    // pointer.
    BarActionsWatch(QWidget* actions, std::function<void()> relayout)
        : QObject(actions), relayout_(std::move(relayout)) {
        actions->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A layout's widget gets LayoutRequest when a child shows, hides or changes its hint. The
        // filter returns false, so the widget handles the event as well.
        if (event->type() == QEvent::LayoutRequest) relayout_();
        return false;
    }

private:
    std::function<void()> relayout_;
};

} // namespace

GroupedScaffold::GroupedScaffold(QString title, QWidget* parent) : QWidget(parent), titleText_(std::move(title)) {
    setObjectName(QStringLiteral("grouped-page"));
    const Theme& theme = Theme::of(this);
    bar_ = new Bar(this);
    // The height is divided by the scale because setScaledFixedHeight multiplies by it: 84 at
    // scale 1.5 is passed as 56 and comes out as 84 again. The floor of 0.01 keeps a zero scale
    // out of the division.
    setScaledFixedHeight(bar_, theme.metrics.toolbarHeight / std::max(0.01, theme.metrics.scale));
    back_ = new GlyphButton(Glyph::arrow_back, [](const Theme& t) { return t.colors.headerIcon; }, bar_);
    back_->setObjectName(QStringLiteral("page-back"));
    setScaledFixedSize(back_, QSizeF(48, 48));
    back_->setAccessibleName(AppLocalizations::of(this).text("kitBack"));
    connect(back_, &QToolButton::clicked, this, &GroupedScaffold::backRequested);
    actions_ = new QWidget(bar_);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    new BarActionsWatch(actions_, [this] { layoutBar(); });
    busyLine_ = new BusyLine(this);
    busyLine_->hide();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(bar_);
    column_->addWidget(busyLine_);
    // The stretch at index 2 holds the body's place, after the bar at 0 and the busy line at 1.
    // setBody relies on these indexes.
    column_->addStretch(1);
    layoutBar();
}

GroupedScaffold::~GroupedScaffold() = default;

void GroupedScaffold::setTitle(const QString& title) {
    titleText_ = title;
    bar_->update();
}

void GroupedScaffold::setTopLevel(bool topLevel) {
    topLevel_ = topLevel;
    layoutBar();
}

void GroupedScaffold::setCanGoBack(bool canGoBack) {
    canGoBack_ = canGoBack;
    layoutBar();
}

// The page becomes the body's parent and deletes the one before, so body must be neither null nor
// the present body.
void GroupedScaffold::setBody(QWidget* body) {
    if (body_) {
        column_->removeWidget(body_);
        delete body_;
    } else {
        // The stretch held the place of the body.
        delete column_->takeAt(2);
    }
    body_ = body;
    body_->setParent(this);
    column_->insertWidget(2, body_, 1);
    body_->show();
    // A newly parented child lies above its older siblings, so the body would cover the floating
    // button.
    if (fab_) fab_->raise();
}

void GroupedScaffold::addAction(QWidget* action) {
    action->setParent(actions_);
    // The cast holds because the constructor gives actions_ a QHBoxLayout.
    static_cast<QHBoxLayout*>(actions_->layout())->addWidget(action);
    action->show();
    layoutBar();
}

void GroupedScaffold::setBusy(bool busy) {
    busy_ = busy;
    // A hidden widget takes no room in the column, so the body moves down by the line's height
    // while the page is busy.
    busyLine_->setVisible(busy);
}

void GroupedScaffold::setFab(QWidget* fab) {
    // The page owns the button and deletes the old one, so fab must not be the one already set;
    // null takes it away.
    delete fab_;
    fab_ = fab;
    if (!fab_) return;
    fab_->setParent(this);
    fab_->show();
    fab_->raise();
    placeFab();
}

// Reads the places that layoutBar gave to the actions, so that has to run first. At scale 1, in a
// bar 400 wide with a back button and actions 48 wide, the actions start at 400 - 4 - 48 = 348 and
// the title runs from 72 to 332.
QRectF GroupedScaffold::titleRect() const {
    const double h = bar_->height();
    const double k = interfaceScaleOf(this);
    // The title starts at 16, at 22 on a top-level page, or at 72 beside a back button.
    // isVisibleTo asks whether the button would show along with the bar, so the answer also holds
    // while the page is hidden.
    double start = 16 * k;
    if (topLevel_) start = 22 * k;
    else if (back_->isVisibleTo(bar_)) start = 72 * k;
    // Both tests are needed: an action row whose actions are all hidden still counts its items but
    // has a hint of width 0, and then the title may use the whole bar.
    const double end = actions_->sizeHint().width() > 0 && actions_->layout()->count() > 0
                           ? actions_->x() - 16 * k
                           : bar_->width() - 16 * k;
    return {start, 0, std::max(0.0, end - start), h};
}

void GroupedScaffold::layoutBar() {
    // A top-level page shows no back button, even when canGoBack_ is set.
    back_->setVisible(!topLevel_ && canGoBack_);
    const int edge = scaledPixels(this, 4);
    back_->move(edge, (bar_->height() - back_->height()) / 2);
    const QSize actions = actions_->sizeHint();
    // The bar has no layout of its own, so the action area gets its hinted size here and is pinned
    // to the right edge.
    actions_->setGeometry(bar_->width() - edge - actions.width(), (bar_->height() - actions.height()) / 2,
                          actions.width(), actions.height());
    // The title is painted by the bar and its rectangle depends on the places just set.
    bar_->update();
}

void GroupedScaffold::placeFab() {
    if (!fab_) return;
    // A plain widget without a layout hints an invalid -1 by -1; expandedTo lifts that to its
    // minimum size.
    const QSize s = fab_->sizeHint().expandedTo(fab_->minimumSize());
    const int edge = scaledPixels(this, 16);
    fab_->setGeometry(width() - edge - s.width(), height() - edge - s.height(), s.width(), s.height());
}

void GroupedScaffold::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::of(this).colors.groupedBackground);
}

void GroupedScaffold::resizeEvent(QResizeEvent*) {
    layoutBar();
    placeFab();
}

void GroupedScaffold::keyPressEvent(QKeyEvent* event) {
    // Escape acts as the back button, and just while that button is shown; otherwise the key goes
    // on to the base class.
    if (event->key() == Qt::Key_Escape && back_->isVisibleTo(bar_)) {
        Q_EMIT backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

BusyLine::BusyLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page-busy"));
    setScaledFixedHeight(this, 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

BusyLine::~BusyLine() = default;

std::pair<double, double> BusyLine::segment() const {
    // A segment of 40 % of the width sweeps in from the start and out at the end.
    const double head = phase_ * 1.4;
    // At phase 0.5 the segment runs from 0.3 to 0.7. At 0.1 the head is at 0.14 and the tail, at
    // -0.26, is held at 0; at 0.9 the tail is at 0.86 and the head, at 1.26, is held at 1.
    return {std::clamp(head - 0.4, 0.0, 1.0), std::clamp(head, 0.0, 1.0)};
}

void BusyLine::advance(double ms) {
    // One sweep takes 1500 ms, so 750 ms move the phase by half; fmod wraps it back below 1.
    phase_ = std::fmod(phase_ + ms / 1500, 1.0);
    update();
}

void BusyLine::showEvent(QShowEvent*) {
    // The active() test keeps a second show from listening twice, and hideEvent ends the
    // listening. A step counts for 17 ms at most, so after a stalled frame the segment goes on
    // from near its last place instead of jumping.
    if (!frames_.active()) frames_ = AnimationTicker::of(this).listen([this](double ms) { advance(std::min(ms, 17.0)); });
}

void BusyLine::hideEvent(QHideEvent*) { frames_.cancel(); }

void BusyLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    QColor track = theme.colors.accent;
    track.setAlphaF(0.24f);
    p.fillRect(rect(), track);
    const auto [from, to] = segment();
    p.fillRect(QRectF(from * width(), 0, (to - from) * width(), height()), theme.colors.accent);
}

GroupedList::GroupedList(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("grouped-list"));
    setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so notes and info rows wrap to it and a sideways
    // scroll bar is not needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("grouped-list-content"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The stretch stays the last item and keeps the blocks together at the top when they are
    // shorter than the view.
    column_->addStretch(1);
    setWidget(content_);
    // The page's background shows through.
    viewport()->setAutoFillBackground(false);
    // This has to come after setWidget, which turns the background filling of its widget on.
    content_->setAutoFillBackground(false);
}

// Inserts before the closing stretch; a block added after it would be pushed to the bottom.
void GroupedList::addBlock(QWidget* block) { column_->insertWidget(column_->count() - 1, block); }

// ---- blocks

SectionCard::SectionCard(std::optional<double> dividerInset, QWidget* parent)
    : QWidget(parent), dividerInset_(dividerInset) {
    setObjectName(QStringLiteral("section-card-frame"));
    auto* outer = new QVBoxLayout(this);
    setScaledMargins(this, outer, QMarginsF(kMargin, 0, kMargin, 0));
    outer->setSpacing(0);
    box_ = new CardBox(this);
    outer->addWidget(box_);
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
}

void SectionCard::addRow(QWidget* row) { rows_->addWidget(row); }

// A line goes below each shown row but the last, so three shown rows give two lines, and one row
// or no inset gives none.
std::vector<QRectF> SectionCard::hairlines() const {
    std::vector<QRectF> lines;
    if (!dividerInset_) return lines;
    std::vector<QWidget*> shown;
    // isHidden looks at the row's own state, while isVisible would be false for all rows until the
    // page is on screen.
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* w = rows_->itemAt(i)->widget(); w && !w->isHidden()) shown.push_back(w);
    const double inset = *dividerInset_ * interfaceScaleOf(this);
    const double width = std::max(0.0, box_->width() - inset);
    const double ratio = box_->devicePixelRatioF();
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        const QWidget* row = shown[i];
        // The row's top is taken in its window, not in the card, because the place on the screen's
        // pixel grid depends on everything around the row.
        const double screenTop = row->mapTo(row->window(), QPointF(0, 0)).y();
        // The line is worked out for a row at the origin, then moved by the inset and the row's
        // top into the box's coordinates.
        lines.push_back(hairlineRect(width, row->height(), screenTop, ratio).translated(inset, row->y()));
    }
    return lines;
}

// Climbs the parents to the nearest CardBox and gives its rounded outline in the row's own
// coordinates: for a row 50 below the box's top the outline starts at -50. A null row, or one
// outside a card, gives an empty path, which paintRowFeedback takes as nothing to cut by.
QPainterPath cardShapeAt(const QWidget* row) {
    QPainterPath shape;
    for (const QWidget* w = row ? row->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (const auto* box = dynamic_cast<const CardBox*>(w)) {
            const QPointF offset = row->mapTo(box, QPointF(0, 0));
            const double radius = SectionCard::kRadius * interfaceScaleOf(box);
            shape.addRoundedRect(QRectF(box->rect()).translated(-offset), radius, radius);
            break;
        }
    }
    return shape;
}

void paintRowFeedback(QPainter& p, const QWidget* row) {
    QPainterPath area;
    area.addRect(QRectF(row->rect()));
    const QPainterPath card = cardShapeAt(row);
    // Cutting by the card's outline keeps the pressed shade of the first and last rows inside the
    // rounded corners; rows in between keep their full rectangle.
    if (!card.isEmpty()) area = area.intersected(card);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(area, Theme::of(row).colors.splash);
    p.restore();
}

SectionHeader::SectionHeader(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("section-header"));
    setScaledFixedHeight(this, 47);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionHeader::setText(const QString& text) {
    text_ = text;
    update();
}

void SectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const TextStyle& style = theme.text.sectionHeader;
    const double k = interfaceScaleOf(this);
    // At scale 1 the text box runs from 7 to 39 of the header's 47, and the text sits on its
    // bottom edge, 8 above the next block. Both sides keep 18 free, hence the 36.
    const QRectF box(18 * k, 7 * k, std::max(0.0, width() - 36 * k), 32 * k);
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(style.colorOr(theme.colors.sectionHeaderText));
    p.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text_, Qt::ElideRight, box.width()));
}

QLabel* pageLabel(const QString& text, const TextStyle& style, const QColor& color, Qt::Alignment align,
                  QMargins padding, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(align);
    label->setFont(style.font());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    // Polished first: the polish on showing would drop padding set before it.
    label->ensurePolished();
    label->setContentsMargins(padding);
    return label;
}

SectionNote::SectionNote(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("section-note"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and a wrapped note would not get
    // the height its lines need.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SectionNote::setText(const QString& text) {
    text_ = text;
    // Another text may wrap into another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

int SectionNote::heightForWidth(int width) const {
    const TextStyle& style = Theme::of(this).text.sectionNote;
    const double k = interfaceScaleOf(this);
    // Must use the width that paintEvent uses, 21 free at each side, or the lines would break
    // elsewhere than measured. INT_MAX leaves the number of lines open.
    const auto lines = elidedLines(text_, style.font(), std::max(1.0, width - 42 * k), INT_MAX);
    // 10 above and 16 below the text: at scale 1, two lines of 18 give 26 + 36 = 62.
    return ceilPx((10 + 16) * k + static_cast<double>(lines.size()) * style.lineHeight());
}

QSize SectionNote::sizeHint() const { return {360, heightForWidth(360)}; }

void SectionNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const TextStyle& style = theme.text.sectionNote;
    p.setFont(style.font());
    p.setPen(style.colorOr(theme.colors.textSecondary));
    const double lineHeight = style.lineHeight();
    const double k = interfaceScaleOf(this);
    const double width = std::max(1.0, this->width() - 42 * k);
    double y = 10 * k;
    for (const QString& line : elidedLines(text_, style.font(), width, INT_MAX)) {
        p.drawText(QRectF(21 * k, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

SectionGap::SectionGap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("section-gap"));
    setScaledFixedHeight(this, 12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Returns at least one entry, an empty one for empty text or no lines allowed, so heights counted
// from the result do not fall to zero. Lines break between words, and inside a word when it alone
// is too wide.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines) {
    if (text.isEmpty() || maxLines <= 0) return {QString()};
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2 the second line made takes all the text from its start, not just what
        // fits, so the ellipsis shows that more follows.
        if (lines.size() == maxLines - 1) {
            // The last line allowed holds the rest, cut with an ellipsis when it goes on.
            QString rest = text.mid(line.textStart());
            // The rest may hold line breaks, which have no place in a single line.
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // The line's text can end with the space it broke at. Left in, that space could make the
        // line too wide when InfoRow draws it through drawElided, and cut a line that fits.
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
        lines << part;
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
}

// ---- rows

RowFrameLayout layoutRowFrame(double width, bool hasSubtitle, bool hasLeading, std::optional<QSizeF> trailing,
                              double endPadding, const Theme& theme) {
    RowFrameLayout l;
    // The measures are app pixels times the interface scale; the trailing
    // part comes measured already.
    const double k = theme.metrics.appScale();
    l.height = std::round((hasSubtitle ? 60 : 50) * k);
    // 18 of margin, a slot of 28 and a gap of 18 put the text at 64; without a leading part it
    // starts at 21.
    const double textStart = (hasLeading ? 18 + 28 + 18 : 21) * k;
    if (hasLeading) l.leadingSlot = QRectF(18 * k, 0, 28 * k, l.height);
    // At scale 1, with width 360, an end padding of 20 and a trailing part 24 wide, the part runs
    // from 316 to 340 and the text from 64 or 21 to 304.
    const double right = width - endPadding * k;
    double textEnd = right;
    if (trailing) {
        l.trailing = QRectF(right - trailing->width(), (l.height - trailing->height()) / 2, trailing->width(),
                            trailing->height());
        textEnd = l.trailing.left() - 12 * k;
    }
    const double titleHeight = theme.text.rowTitle.lineHeight();
    const double subtitleHeight = theme.text.rowSubtitle.lineHeight();
    const double block = titleHeight + (hasSubtitle ? 3 * k + subtitleHeight : 0);
    // Title and subtitle are centred as one block: heights of 20 and 16 with the gap of 3 make 39,
    // which starts at 10.5 in a row of 60.
    const double top = (l.height - block) / 2;
    // A trailing part wider than the row would give a negative width.
    const double textWidth = std::max(0.0, textEnd - textStart);
    l.title = QRectF(textStart, top, textWidth, titleHeight);
    if (hasSubtitle) l.subtitle = QRectF(textStart, top + titleHeight + 3 * k, textWidth, subtitleHeight);
    return l;
}

TapRow::TapRow(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The connection is made once and looks at onTap_ when the click comes, so setOnTap can change
    // or clear the action later.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void TapRow::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    // A row can take the keyboard focus just while it has an action to run.
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    // A row that loses its action in the middle of a press would otherwise stay painted as
    // pressed.
    if (!onTap_) setDown(false);
}

void TapRow::mousePressEvent(QMouseEvent* event) {
    // A row without an action does not react: the press goes on to what holds it.
    if (!onTap_) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void TapRow::keyPressEvent(QKeyEvent* event) {
    // Return and Enter run the action through click(), so they take the same path as the mouse;
    // other keys, such as Space, are left to the base class.
    if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

SettingsRowFrame::SettingsRowFrame(QString title, std::optional<QString> subtitle, double endPadding, QWidget* parent)
    : TapRow(parent), titleText_(std::move(title)), subtitle_(std::move(subtitle)), endPadding_(endPadding) {
    setObjectName(QStringLiteral("settings-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 60 and 50 have to match the heights in layoutRowFrame, which centres the parts in its own
    // height and not in the widget's.
    setScaledFixedHeight(this, subtitle_ ? 60 : 50);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(titleText_);
}

void SettingsRowFrame::setTitle(const QString& title) {
    titleText_ = title;
    setAccessibleName(title);
    update();
}

void SettingsRowFrame::setSubtitle(std::optional<QString> subtitle) {
    subtitle_ = std::move(subtitle);
    setScaledFixedHeight(this, subtitle_ ? 60 : 50);
    relayout();
}

void SettingsRowFrame::setTitleColor(std::optional<QColor> color) {
    titleColor_ = std::move(color);
    update();
}

void SettingsRowFrame::setLeading(QWidget* leading) {
    replacePart(leading_, leading, this);
    relayout();
}

void SettingsRowFrame::setTrailing(QWidget* trailing) {
    replacePart(trailing_, trailing, this);
    relayout();
}

// Both relayout and paintEvent take their places from here, so the children and the painted texts
// agree. The trailing part is measured anew at each call; if it changes its size by itself, the
// row still needs a relayout to move it.
RowFrameLayout SettingsRowFrame::frameLayout() const {
    std::optional<QSizeF> trailing;
    if (trailing_) trailing = QSizeF(trailing_->sizeHint().expandedTo(trailing_->minimumSize()));
    return layoutRowFrame(width(), subtitle_.has_value(), leading_ != nullptr, trailing, endPadding_, Theme::of(this));
}

QSize SettingsRowFrame::sizeHint() const { return {scaledPixels(this, 320), scaledPixels(this, subtitle_ ? 60 : 50)}; }

void SettingsRowFrame::relayout() {
    const RowFrameLayout l = frameLayout();
    if (leading_) {
        const QSize s = leading_->sizeHint().expandedTo(leading_->minimumSize());
        // The part is centred in its slot: at scale 1 the slot's middle is 18 + 14 = 32, so a part
        // 24 wide starts at 20. A larger part spills over evenly on both sides.
        leading_->setGeometry(snapped(QRectF(l.leadingSlot.center().x() - s.width() / 2.0,
                                             l.leadingSlot.center().y() - s.height() / 2.0, s.width(), s.height())));
    }
    if (trailing_) trailing_->setGeometry(snapped(l.trailing));
    update();
}

void SettingsRowFrame::resizeEvent(QResizeEvent*) { relayout(); }

void SettingsRowFrame::paintTexts(QPainter& p, const RowFrameLayout& l) {
    const Theme& theme = Theme::of(this);
    const TextStyle& title = theme.text.rowTitle;
    // The row's own title colour comes first, then the text style's, then the theme's text colour.
    drawElided(p, l.title, titleText_, title, titleColor_.value_or(title.colorOr(theme.colors.text)), Qt::AlignLeft);
    if (subtitle_) {
        const TextStyle& sub = theme.text.rowSubtitle;
        drawElided(p, l.subtitle, *subtitle_, sub, sub.colorOr(theme.colors.textSecondary), Qt::AlignLeft);
    }
}

void SettingsRowFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The pressed shade is painted before the texts so that it lies under them.
    if (isDown()) paintRowFeedback(p, this);
    paintTexts(p, frameLayout());
}

namespace {

// The short current value at the end of a settings row.
class RowValue : public QWidget {
public:
    RowValue(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setObjectName(QStringLiteral("row-value"));
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const TextStyle& style = Theme::of(this).text.rowValue;
        const double advance = QFontMetricsF(style.font()).horizontalAdvance(text_);
        // A long value stops at kValueMaxWidth and is elided in paintEvent, which leaves room for
        // the title. Rounding up keeps a value that fits from being cut for a fraction of a pixel.
        return {ceilPx(std::min(SettingsRow::kValueMaxWidth, advance)), ceilPx(style.lineHeight())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const TextStyle& style = theme.text.rowValue;
        drawElided(p, QRectF(rect()), text_, style, style.colorOr(theme.colors.rowValueText), Qt::AlignLeft);
    }

private:
    QString text_;
};

} // namespace

SettingsRow::SettingsRow(QString title, std::optional<QString> subtitle, QWidget* parent)
    : SettingsRowFrame(std::move(title), std::move(subtitle), 20, parent) {}

void SettingsRow::setValue(std::optional<QString> value) {
    // The old value widget is replaced, not changed, so pointers to it do not outlive this call.
    // No value empties the slot and gives its room back to the title.
    setTrailing(value ? new RowValue(*value, this) : nullptr);
}

std::optional<QString> SettingsRow::value() const {
    // The trailing slot can hold any widget; one that is not a RowValue, or an empty slot, counts
    // as no value.
    if (const auto* v = dynamic_cast<const RowValue*>(trailing())) return v->text();
    return std::nullopt;
}

ChoiceTile::ChoiceTile(QString title, bool selected, QWidget* parent)
    : SettingsRowFrame(std::move(title), std::nullopt, 20, parent) {
    setObjectName(QStringLiteral("choice-tile"));
    setCheckable(true);
    setSelected(selected);
}

void ChoiceTile::setSelected(bool selected) {
    // The check mark lives in the trailing slot and is made anew at each selection, while the
    // button's checked state is set alongside it.
    selected_ = selected;
    setChecked(selected);
    if (!selected) {
        setTrailing(nullptr);
        return;
    }
    auto* check = new RowGlyph(Glyph::check, [](const Theme& t) { return t.colors.accent; }, this);
    check->setObjectName(checkKey_.isEmpty() ? QStringLiteral("choice-check") : checkKey_);
    setTrailing(check);
}

void ChoiceTile::setCheckKey(const QString& key) {
    checkKey_ = key;
    // The key is stored for check marks still to be made and given to the present one, if the tile
    // has it.
    if (trailing()) trailing()->setObjectName(key);
}

InfoRow::InfoRow(QString value, std::optional<QString> caption, QWidget* parent)
    : TapRow(parent), valueText_(std::move(value)), caption_(std::move(caption)) {
    setObjectName(QStringLiteral("info-row"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The row's height depends on how its texts wrap, so the layout has to ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(valueText_);
}

InfoRow::~InfoRow() = default;

void InfoRow::setValue(const QString& value) {
    valueText_ = value;
    setAccessibleName(value);
    relayout();
}

void InfoRow::setCaption(std::optional<QString> caption) {
    caption_ = std::move(caption);
    relayout();
}

void InfoRow::setValueColor(std::optional<QColor> color) {
    valueColor_ = std::move(color);
    update();
}

QColor InfoRow::valueColor() const {
    const Theme& theme = Theme::of(this);
    return valueColor_.value_or(theme.text.rowTitle.colorOr(theme.colors.text));
}

void InfoRow::setMaxLines(int lines) {
    // At least one line: with 0, elidedLines would answer with one empty line and the text would
    // vanish.
    maxLines_ = std::max(1, lines);
    relayout();
}

void InfoRow::setCaptionMaxLines(int lines) {
    captionMaxLines_ = std::max(1, lines);
    relayout();
}

void InfoRow::setLeading(QWidget* leading) {
    replacePart(leading_, leading, this);
    relayout();
}

void InfoRow::setTrailing(QWidget* trailing) {
    replacePart(trailing_, trailing, this);
    relayout();
}

void InfoRow::setOnLongPress(std::function<void()> onLongPress) {
    // The old watcher goes first, so two never act on the same press; an empty function just takes
    // the long press away.
    delete longPress_;
    longPress_ = nullptr;
    if (onLongPress) longPress_ = new LongPress(this, std::move(onLongPress), AnimationTicker::of(this).clock(), true);
}

void InfoRow::setLeadingSpace(bool on) {
    if (leadingSpace_ == on) return;
    // Lets a row without a leading part line its text up with rows that have one: textStart then
    // gives 64 instead of 21.
    leadingSpace_ = on;
    relayout();
}

double InfoRow::textStart() const { return (leading_ || leadingSpace_ ? 18 + 28 + 18 : 21) * interfaceScaleOf(this); }

namespace {
// A part's size: parts that only fix their size give no size hint.
QSize infoRowPartSize(const QWidget* part) { return part->sizeHint().expandedTo(part->minimumSize()); }
} // namespace

// At scale 1, a row 360 wide with a trailing part of 24 ends its text at 360 - 20 - 24 - 12 = 304;
// from a start of 21 that leaves 283. The floor of 1 gives the line breaking a positive width.
double InfoRow::textWidth(double width) const {
    const double k = interfaceScaleOf(this);
    double end = width - 20 * k;
    if (trailing_) end -= infoRowPartSize(trailing_).width() + 12 * k;
    return std::max(1.0, end - textStart());
}

// Measuring and painting both break the text through this, so for the same width they get the same
// lines.
QStringList InfoRow::valueLines(double width) const {
    return elidedLines(valueText_, Theme::of(this).text.rowTitle.font(), textWidth(width), maxLines_);
}

QStringList InfoRow::captionLines(double width) const {
    if (!caption_) return {};
    return elidedLines(*caption_, Theme::of(this).text.rowSubtitle.font(), textWidth(width), captionMaxLines_);
}

int InfoRow::heightForWidth(int width) const {
    const Theme& theme = Theme::of(this);
    const double k = interfaceScaleOf(this);
    double column = static_cast<double>(valueLines(width).size()) * theme.text.rowTitle.lineHeight();
    if (caption_) column += 3 * k + static_cast<double>(captionLines(width).size()) * theme.text.rowSubtitle.lineHeight();
    // The row is at least as high as a plain settings row. At scale 1, with value lines of 20 and
    // a caption line of 16, one value line needs 39 + 18 = 57 and gets 60; two need 59 + 18 = 77.
    return ceilPx(std::max((caption_ ? 60.0 : 50.0) * k, column + 18 * k));
}

QSize InfoRow::sizeHint() const {
    const int width = scaledPixels(this, 320);
    return {width, heightForWidth(width)};
}

void InfoRow::relayout() {
    // The layout is asked for a new height, but the parts below are placed in the present one. If
    // the height then changes, resizeEvent comes back here and places them again.
    updateGeometry();
    const double k = interfaceScaleOf(this);
    if (leading_) {
        const QSize s = infoRowPartSize(leading_);
        leading_->setGeometry(snapped(QRectF((18 + 14) * k - s.width() / 2.0, (height() - s.height()) / 2.0, s.width(),
                                             s.height())));
    }
    if (trailing_) {
        const QSize s = infoRowPartSize(trailing_);
        trailing_->setGeometry(snapped(QRectF(width() - 20 * k - s.width(), (height() - s.height()) / 2.0, s.width(),
                                              s.height())));
    }
    update();
}

void InfoRow::resizeEvent(QResizeEvent*) { relayout(); }

void InfoRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isDown()) paintRowFeedback(p, this);
    const Theme& theme = Theme::of(this);
    const TextStyle& valueStyle = theme.text.rowTitle;
    const TextStyle& captionStyle = theme.text.rowSubtitle;
    const QStringList values = valueLines(width());
    const QStringList captions = captionLines(width());
    const double gap = 3 * interfaceScaleOf(this);
    double column = static_cast<double>(values.size()) * valueStyle.lineHeight();
    if (caption_) column += gap + static_cast<double>(captions.size()) * captionStyle.lineHeight();
    // Value and caption are centred as one block, so the spare height of a short row is shared
    // above and below. The column is added up as in heightForWidth, without its 18 of padding.
    double y = (height() - column) / 2;
    const double x = textStart();
    const double w = textWidth(width());
    for (const QString& line : values) {
        drawElided(p, QRectF(x, y, w, valueStyle.lineHeight()), line, valueStyle, valueColor(), Qt::AlignLeft);
        y += valueStyle.lineHeight();
    }
    if (caption_) {
        y += gap;
        for (const QString& line : captions) {
            drawElided(p, QRectF(x, y, w, captionStyle.lineHeight()), line, captionStyle,
                       captionStyle.colorOr(theme.colors.textSecondary), Qt::AlignLeft);
            y += captionStyle.lineHeight();
        }
    }
}

IconSquare::IconSquare(Glyph glyph, int index, QWidget* parent) : QWidget(parent), glyph_(glyph), index_(index) {
    setObjectName(QStringLiteral("icon-square"));
    setScaledFixedSize(this, QSizeF(28, 28));
}

void IconSquare::paintEvent(QPaintEvent*) {
    // Painted in app pixels.
    QPainter p(this);
    const double k = interfaceScaleOf(this);
    p.scale(k, k);
    const Glyph glyph = glyph_;
    // The painter already carries the scale, so the glyph's 24 is not multiplied by it here,
    // unlike in RowGlyph.
    paintIconSquare(p, QPointF(0, 0), index_, Theme::of(this),
                    [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
                        paintGlyph(painter, box, glyph, color, 24);
                    });
}

RowGlyph::RowGlyph(Glyph glyph, Tint tint, QWidget* parent) : QWidget(parent), glyph_(glyph), tint_(tint) {
    setObjectName(QStringLiteral("row-glyph"));
    setScaledFixedSize(this, QSizeF(24, 24));
}

QColor RowGlyph::color() const {
    const Theme& theme = Theme::of(this);
    // The tint is asked at each paint with the theme in force, so the glyph follows a theme change
    // without being told; no tint gives the menu icon colour.
    return tint_ ? tint_(theme) : theme.colors.menuIcon;
}

void RowGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGlyph(p, QRectF(rect()), glyph_, color(), 24 * interfaceScaleOf(this));
}

// ---- sheets and menus

SheetRow::SheetRow(Glyph icon, QString label, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), label_(std::move(label)) {
    setObjectName(QStringLiteral("sheet-row"));
    setScaledFixedHeight(this, 48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label_);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void SheetRow::setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

void SheetRow::setDestructive(bool destructive) {
    destructive_ = destructive;
    update();
}

void SheetRow::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void SheetRow::setTrailing(QWidget* trailing) {
    replacePart(trailing_, trailing, this);
    // The handler does not look at its event, so it can be called with none to place the new part
    // at once.
    resizeEvent(nullptr);
}

QColor SheetRow::iconColor() const {
    const Theme& theme = Theme::of(this);
    // Destructive wins over highlighted, here and in labelColor, so icon and label keep one colour
    // in both states.
    if (destructive_) return theme.colors.danger;
    if (highlighted_) return theme.colors.accent;
    return theme.colors.menuIcon;
}

QColor SheetRow::labelColor() const {
    const Theme& theme = Theme::of(this);
    if (destructive_) return theme.colors.danger;
    if (highlighted_) return theme.colors.accent;
    return theme.text.menuItem.colorOr(theme.colors.menuText);
}

void SheetRow::resizeEvent(QResizeEvent*) {
    if (!trailing_) return;
    // The hint alone counts here and in paintEvent, not the minimum size as in the settings rows,
    // so a trailing part has to give a real size hint.
    const QSize s = trailing_->sizeHint();
    trailing_->setGeometry(width() - scaledPixels(this, 16) - s.width(), (height() - s.height()) / 2, s.width(),
                           s.height());
}

void SheetRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    if (isDown()) p.fillRect(rect(), theme.colors.splash);
    const double k = interfaceScaleOf(this);
    paintGlyph(p, QRectF(16 * k, (height() - 24 * k) / 2, 24 * k, 24 * k), icon_, iconColor(), 24 * k);
    double end = width() - 16 * k;
    if (trailing_) end -= trailing_->sizeHint().width() + 12 * k;
    // The label starts at 60: 16 of margin, the glyph's 24 and a gap of 20.
    drawElided(p, QRectF(60 * k, 0, std::max(0.0, end - 60 * k), height()), label_, theme.text.menuItem, labelColor(),
               Qt::AlignLeft);
}

// ---- avatars and headers

QRectF WithTelegramBadge::badgeRect(double size) {
    const double side = 0.36 * size;
    // The factor is 1 + cos 45°, so the badge's middle lies on the avatar's circle at the lower
    // right. For size 50 the side is 18 and the place 25 * 1.7071 - 9 = 33.68.
    const double at = size / 2 * 1.7071067811865475 - side / 2;
    return {at, at, side, side};
}

namespace {

// Lays a badged avatar out at the interface scale: again when the scale
// changes (a style change), when it is shown and when it moves under
// another scope.
class BadgedAvatarLayout final : public QObject {
public:
    BadgedAvatarLayout(WithTelegramBadge* owner, QWidget* child, QWidget* badge)
        : QObject(owner), owner_(owner), child_(child), badge_(badge) {
        owner->installEventFilter(this);
        // An Avatar follows the scale by itself, so apply just moves it; any other child is sized
        // there.
        if (auto* round = qobject_cast<Avatar*>(child)) {
            round->followScale();
            followsScale_ = true;
        }
        apply();
    }

    void apply() {
        const double k = interfaceScaleOf(owner_);
        const double size = owner_->avatarSize();
        const QRectF badge = WithTelegramBadge::badgeRect(size);
        // The badge reaches past the avatar, so its right edge sets the widget's size: for an
        // avatar of 50 at scale 1 it ends at 51.68 and the side becomes 52.
        const int side = ceilPx(std::max(size, badge.right()) * k);
        owner_->setFixedSize(side, side);
        if (followsScale_) child_->move(0, 0);
        else child_->setGeometry(0, 0, ceilPx(size * k), ceilPx(size * k));
        badge_->setFixedSize(ceilPx(badge.width() * k), ceilPx(badge.height() * k));
        badge_->move(static_cast<int>(std::round(badge.x() * k)), static_cast<int>(std::round(badge.y() * k)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::Show ||
                                  event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    WithTelegramBadge* owner_;
    QWidget* child_;
    QWidget* badge_;
    bool followsScale_ = false;
};

} // namespace

WithTelegramBadge::WithTelegramBadge(double size, QWidget* child, ChatNetwork network, std::optional<QColor> badgeColor,
                                     QWidget* parent)
    : QWidget(parent), size_(size), child_(child) {
    setObjectName(QStringLiteral("with-network-badge"));
    child_->setParent(this);
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new NetworkBadge(network, badgeRect(size).width(), std::move(badgeColor), this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->raise();
    // Neither the avatar nor its badge takes presses, so they go to the widget behind.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Built last, as its constructor lays out the child and the badge at once.
    new BadgedAvatarLayout(this, child_, badge_);
}

namespace {

// A part of the profile header that takes taps only when it has a key or an
// action; otherwise the press goes on to the header.
class HeaderTarget : public QAbstractButton {
public:
    HeaderTarget(bool tappable, std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent), tappable_(tappable), onTap_(std::move(onTap)) {
        // A key without an action makes the part take presses, but it gets no keyboard focus.
        setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (onTap_) onTap_();
        });
    }

protected:
    // QAbstractButton leaves its painting pure virtual; nothing is drawn here, as the children
    // show the content.
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override {
        if (!tappable_) {
            event->ignore();
            return;
        }
        QAbstractButton::mousePressEvent(event);
    }

private:
    bool tappable_;
    std::function<void()> onTap_;
};

// The round camera button on the avatar's lower right edge.
class CameraButton : public QAbstractButton {
public:
    explicit CameraButton(QWidget* parent) : QAbstractButton(parent) { setScaledFixedSize(this, QSizeF(30, 30)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.cameraButton);
        p.drawEllipse(QRectF(rect()));
        // The pressed shade goes between the fill and the glyph, which stays readable on top.
        if (isDown()) {
            p.setBrush(theme.colors.cameraButtonSplash);
            p.drawEllipse(QRectF(rect()));
        }
        const double k = interfaceScaleOf(this);
        // The glyph of 18 has 6 free on each side of the button's 30.
        paintGlyph(p, QRectF(6 * k, 6 * k, 18 * k, 18 * k), Glyph::camera_alt, theme.colors.onCameraButton, 18 * k);
    }
};

// One centred line of the header in a style; the name may leave room for
// the verified badge after it.
class HeaderText : public QWidget {
public:
    HeaderText(QString text, bool name, bool active, double top, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), name_(name), active_(active), fraction_(top - std::floor(top)) {}
    const TextStyle& style() const {
        const Theme& theme = Theme::of(this);
        return name_ ? theme.text.profileName : theme.text.profileSubtitle;
    }
    double naturalWidth() const { return QFontMetricsF(style().font()).horizontalAdvance(text_); }
    // The line's top in the header: its fraction of a pixel is drawn.
    void setTop(double top) { fraction_ = top - std::floor(top); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const TextStyle& s = style();
        // The active state colours the subtitle alone; the name keeps its own colour.
        const QColor color = name_ ? s.colorOr(theme.colors.text) : active_ ? theme.colors.online : theme.colors.textSecondary;
        // Widgets sit on whole pixels, so the rest of the line's top is added while drawing: a top
        // of 83.4 puts the widget at 83 and the text 0.4 lower.
        drawElided(p, QRectF(0, fraction_, width(), s.lineHeight()), text_, s, color, Qt::AlignHCenter);
    }
    // The line passes the press to its parent: the title target for the name, the header itself
    // for the subtitle.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }

private:
    QString text_;
    bool name_;
    bool active_;
    double fraction_;
};

} // namespace

ProfileHeader::ProfileHeader(QWidget* avatar, Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), avatar_(avatar) {
    setObjectName(QStringLiteral("profile-header"));
    const double s = options_.avatarSize;
    const AppLocalizations l10n = AppLocalizations::of(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Either a key or an action makes the avatar area take presses; with neither, they go on to
    // the header and its onTap. The title line below follows the same rule.
    const bool avatarTappable = !options_.avatarKey.isEmpty() || options_.onAvatarTap;
    auto* area = new HeaderTarget(avatarTappable, options_.onAvatarTap, this);
    avatarArea_ = area;
    area->setObjectName(options_.avatarKey.isEmpty() ? QStringLiteral("profile-avatar-area") : options_.avatarKey);
    if (options_.onAvatarTap) area->setAccessibleName(options_.avatarLabel.value_or(l10n.text("kitChangePhoto")));
    avatar_->setParent(area);
    // An avatar of its own size grows with the scale; a free one is sized in layoutParts.
    if (auto* round = qobject_cast<Avatar*>(avatar_); round && avatar_->minimumSize() == avatar_->maximumSize())
        round->followScale();
    if (options_.onChangePhoto) {
        auto* camera = new CameraButton(area);
        camera_ = camera;
        camera->setObjectName(options_.changePhotoKey.isEmpty() ? QStringLiteral("profile-change-photo")
                                                                : options_.changePhotoKey);
        camera->setToolTip(l10n.text("kitChangePhoto"));
        camera->setAccessibleName(l10n.text("kitChangePhoto"));
        camera->raise();
        auto onChange = options_.onChangePhoto;
        connect(camera, &QAbstractButton::clicked, this, [onChange] { onChange(); });
    }

    const bool titleTappable = !options_.titleKey.isEmpty() || options_.onTitleTap;
    auto* titleTarget = new HeaderTarget(titleTappable, options_.onTitleTap, this);
    titleLine_ = titleTarget;
    titleTarget->setObjectName(options_.titleKey.isEmpty() ? QStringLiteral("profile-title-line") : options_.titleKey);
    titleTarget->setAccessibleName(options_.title);
    auto* name = new HeaderText(options_.title, true, false, titleTop(s), titleTarget);
    name->setObjectName(QStringLiteral("profile-title"));
    name_ = name;
    if (options_.verifiedLabel) {
        auto* badge = new VerifiedBadge(20, *options_.verifiedLabel, titleTarget);
        setScaledFixedSize(badge, QSizeF(20, 20));
        badge->setObjectName(QStringLiteral("profile-verified"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        verified_ = badge;
    }
    // An empty subtitle counts as none, so no line is made for it.
    if (options_.subtitle && !options_.subtitle->isEmpty()) {
        auto* sub = new HeaderText(*options_.subtitle, false, options_.subtitleActive, subtitleTop(s), this);
        sub->setObjectName(QStringLiteral("profile-subtitle"));
        subtitleLine_ = sub;
    }
    // Has to come after all the parts are made, since it places those that exist.
    layoutParts();
}

QSize ProfileHeader::sizeHint() const {
    const double s = options_.avatarSize;
    const double k = interfaceScaleOf(this);
    return {ceilPx(std::max(s + 16, 240.0) * k), ceilPx(blockHeight(s) * k)};
}

void ProfileHeader::layoutParts() {
    // The header's measures are app pixels, k window pixels each.
    const double s = options_.avatarSize;
    const double k = interfaceScaleOf(this);
    // Setting the same height again changes nothing, so this call from resizeEvent settles instead
    // of causing resizes without end.
    setFixedHeight(ceilPx(blockHeight(s) * k));
    // The area leaves 8 free to the left, right and below the avatar: for s = 96 it is 112 by 104,
    // with the avatar at 8.
    avatarArea_->setFixedSize(ceilPx((s + 16) * k), ceilPx((s + 8) * k));
    if (avatar_->minimumSize() != avatar_->maximumSize()) avatar_->resize(ceilPx(s * k), ceilPx(s * k));
    avatar_->move(static_cast<int>(std::round(8 * k)), 0);
    // For s = 96 at scale 1 the camera button's corner is at (76, 65). It is 30 wide and ends at
    // 106, 2 past the avatar's right edge.
    if (camera_)
        camera_->move(static_cast<int>(std::round((s - 20) * k)), static_cast<int>(std::round((5 * s / 6 - 15) * k)));
    avatarArea_->move((width() - avatarArea_->width()) / 2, static_cast<int>(std::round(11 * k)));
    const int inset = static_cast<int>(std::round(24 * k));
    const int lineWidth = std::max(0, width() - 2 * inset);
    auto* name = static_cast<HeaderText*>(name_);
    QWidget* badge = verified_;
    const double lineHeight = name->style().lineHeight();
    name->setTop(titleTop(s) * k);
    // The line's top is split: the whole pixels place the widget here and setTop keeps the
    // fraction for drawing. The extra 1 in the height gives that shift room, so the text is not
    // cut off below.
    titleLine_->setGeometry(inset, static_cast<int>(std::floor(titleTop(s) * k)), lineWidth, ceilPx(lineHeight + 1));
    if (badge) {
        // The name shrinks to leave room for the badge; the pair is centred.
        const double room = 24 * k;
        // The badge takes 24: a gap of 4 and its own 20. In a line of 300 at scale 1, a name of
        // 100 starts at (300 - 100 - 24) / 2 = 88 and the badge at 192.
        const double nameWidth = std::min(name->naturalWidth(), std::max(0.0, lineWidth - room));
        const double start = (lineWidth - nameWidth - room) / 2;
        name->setGeometry(static_cast<int>(std::floor(start)), 0, ceilPx(nameWidth), titleLine_->height());
        badge->move(static_cast<int>(std::round(start + nameWidth + 4 * k)),
                    static_cast<int>(std::round((lineHeight - badge->height()) / 2)));
    } else {
        name->setGeometry(0, 0, lineWidth, titleLine_->height());
    }
    if (subtitleLine_) {
        static_cast<HeaderText*>(subtitleLine_)->setTop(subtitleTop(s) * k);
        subtitleLine_->setGeometry(inset, static_cast<int>(std::floor(subtitleTop(s) * k)), lineWidth,
                                   ceilPx(Theme::of(this).text.profileSubtitle.lineHeight() + 1));
    }
}

void ProfileHeader::resizeEvent(QResizeEvent*) { layoutParts(); }

void ProfileHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A style change comes with a new interface scale; a new parent may bring another.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) layoutParts();
}

void ProfileHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The width or the scale may differ from what the constructor measured with.
    layoutParts();
}

void ProfileHeader::mousePressEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that accepted the press, so accepting it below is what
    // lets mouseReleaseEvent run the tap. Without an action the press goes on to the parent.
    if (!options_.onTap) {
        event->ignore();
        return;
    }
    event->accept();
}

void ProfileHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the header cancels the tap.
    if (options_.onTap && rect().contains(event->position().toPoint())) options_.onTap();
}

} // namespace tolm

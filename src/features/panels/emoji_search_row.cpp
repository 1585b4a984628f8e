/*
 * Keeps a text field and a sliding strip of emoji groups in one bar, and turns typing or a pressed
 * group into an EmojiQuery passed to onQuery_. The two inputs exclude each other: choosing a group
 * clears the field, and non-blank text drops the group. Drags, the wheel and slides change the
 * shared position left_ within clampLeft()'s bounds, and relayout() then places the field, strip
 * and buttons from it. The strip paints its cells and reports presses and drags back to the row
 * through a reference. Positions are window pixels, while the metrics are app pixels multiplied by
 * the interface scale.
 */
#include "features/panels/emoji_search_row.h"

#include "features/panels/desktop_emoji_model.h"
#include "widgets/scaled_size.h"

#include "widgets/animation_ticker.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QWheelEvent>

#include <algorithm>

namespace tolm::panels {

// Inner spaces stay: " red heart " gives the single word "red heart". A blank text leaves words
// empty, which is what isEmpty() tests.
EmojiQuery EmojiQuery::text(const QString& text) {
    const QString word = text.trimmed();
    EmojiQuery query;
    if (!word.isEmpty()) query.words = QStringList{word};
    return query;
}

EmojiQuery EmojiQuery::ofGroup(const EmojiGroup& group) {
    return EmojiQuery{group, QStringList(group.emoticons.begin(), group.emoticons.end())};
}

// With width 400, a strip of 600 may lie between -200 and 136, so its last cell can be brought to
// the right end. A strip of 200 has both bounds at 200 and stays flush right. The max keeps the
// upper bound from falling below the lower one, which std::clamp requires.
double clampGroupsLeft(double width, double stripWidth, double left) {
    const double low = width - stripWidth;
    return std::clamp(left, low, std::max(136.0, low));
}

namespace {

// A square icon button of the row; its glyph of size app pixels follows the
// interface scale (the row sets it again on a restyle).
QToolButton* rowButton(QWidget* parent, const char* key, Glyph glyph, double size) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setCursor(Qt::PointingHandCursor);
    // Without focus of its own, a pressed button leaves the keyboard focus in the field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    setScaledFixedSize(button, QSizeF(kPanelsMetrics.searchRow.pillHeight, kPanelsMetrics.searchRow.pillHeight));
    // Kept unscaled on the button so that changeEvent() can compute the font again for a new
    // scale.
    button->setProperty("glyphSize", size);
    button->setFont(glyphFont(size * interfaceScaleOf(parent)));
    button->setText(glyphText(glyph));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

// The strip of group cells; the row paints it.
class GroupStrip final : public QWidget {
public:
    GroupStrip(EmojiSearchRow& row, QWidget* parent) : QWidget(parent), row_(row) {
        setObjectName(QStringLiteral("emoji-groups"));
        setCursor(Qt::PointingHandCursor);
    }
    std::vector<EmojiGroup> groups;

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        const double k = interfaceScaleOf(this);
        const double cellWidth = row_.groupWidth();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(QString::fromLatin1(kEmojiFamily));
        font.setPixelSize(int(std::lround(16 * k)));
        painter.setFont(font);
        // The bar clips the strip: icons slide under its rounded ends.
        QPainterPath bar;
        const QRectF pill = row_.pillRect();
        // pillRect() is in the row's coordinates and the painter in the strip's, so the strip's
        // position is subtracted. With the bar at x 10 and the strip at 150, the clip starts at
        // -140.
        bar.addRoundedRect(pill.translated(-QPointF(pos())), pill.height() / 2, pill.height() / 2);
        painter.setClipPath(bar);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const QRectF cell(double(i) * cellWidth, 0, cellWidth, height());
            // Groups are matched by iconId here and in setGroups(), so a chosen group is still
            // marked after the list was replaced by new copies.
            const bool chosen = row_.chosenGroup() && row_.chosenGroup()->iconId == groups[i].iconId;
            if (chosen) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(theme.colors.panelTabPill);
                painter.drawEllipse(cell.center(), 13 * k, 13 * k);
            }
            const QColor tint = chosen ? theme.colors.panelIconActive : theme.colors.panelIcon;
            if (groups[i].icon && row_.paintIcon) {
                // The icon in one flat colour, as Telegram draws its groups.
                row_.paintIcon(painter, groups[i], QRectF(cell.center() - QPointF(11 * k, 11 * k), QSizeF(22 * k, 22 * k)),
                               tint);
                continue;
            }
            painter.setPen(theme.colors.text);
            painter.drawText(cell, Qt::AlignCenter, groups[i].emoticons.front());
        }
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int i = int(help->pos().x() / row_.groupWidth());
            if (i >= 0 && i < int(groups.size()) && !groups[std::size_t(i)].title.isEmpty())
                QToolTip::showText(help->globalPos(), groups[std::size_t(i)].title, this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The grabbed point in the strip's own coordinates. It needs no update during a drag,
        // because the strip moves along: grabbed at 50 with the pointer now at 60, the strip
        // shifts by 10 and the pointer is over 50 again.
        dragX_ = event->position().x();
        moved_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const double dx = event->position().x() - dragX_;
        // Up to 2 app pixels of jitter still count as a press. Once passed, the flag stays set
        // until the next press, so the release at the end of a drag chooses no group.
        if (std::abs(dx) > 2 * interfaceScaleOf(this)) moved_ = true;
        if (moved_) row_.moveGroupsBy(dx);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (moved_) return;
        // A cell slid out of the bar is not there to press.
        if (!row_.pillRect().contains(event->position() + QPointF(pos()))) return;
        const int i = int(event->position().x() / row_.groupWidth());
        if (i >= 0 && i < int(groups.size())) row_.choose(i);
    }

private:
    EmojiSearchRow& row_;
    double dragX_ = 0;
    bool moved_ = false;
};

} // namespace

EmojiSearchRow::EmojiSearchRow(QLineEdit* field, QString hint, std::function<void(const EmojiQuery&)> onQuery,
                               QWidget* parent)
    : QWidget(parent), field_(field), onQuery_(std::move(onQuery)) {
    setObjectName(QStringLiteral("emoji-search-row"));
    field_->setParent(this);
    field_->setObjectName(QStringLiteral("emoji-search"));
    field_->setPlaceholderText(hint);
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    field_->installEventFilter(this);
    // Taken before textChanged is connected, so onText() compares against the text the field
    // already had.
    lastText_ = field_->text();
    icon_ = rowButton(this, "emoji-search-icon", Glyph::search, 18);
    // One button with two roles: back while a group is chosen, otherwise a way into the field. The
    // slide is also asked for here because a field that already has the focus gets no FocusIn for
    // eventFilter() to act on.
    connect(icon_, &QToolButton::clicked, this, [this] {
        if (chosen_) {
            back();
            return;
        }
        field_->setFocus();
        scrollGroupsTo(width());
    });
    clear_ = rowButton(this, "emoji-search-clear", Glyph::close, 16);
    connect(clear_, &QToolButton::clicked, this, [this] { field_->clear(); });
    strip_ = new GroupStrip(*this, this);
    connect(field_, &QLineEdit::textChanged, this, [this] { onText(); });
    setScaledFixedHeight(this, kPanelsMetrics.desktopEmoji.searchHeight);
    scale_ = interfaceScaleOf(this);
    // Must come after the two buttons and the strip are made, since relayout() uses all three
    // without a null check.
    relayout();
}

EmojiSearchRow::~EmojiSearchRow() = default;

QRectF EmojiSearchRow::pill() const {
    const double k = interfaceScaleOf(this);
    return QRectF(kPanelsMetrics.searchRow.pillInsetX * k, kPanelsMetrics.searchRow.pillTop * k, width() - 2 * kPanelsMetrics.searchRow.pillInsetX * k, kPanelsMetrics.searchRow.pillHeight * k);
}

double EmojiSearchRow::groupWidth() const { return kPanelsMetrics.searchRow.groupWidth * interfaceScaleOf(this); }

// Converts to app pixels for the clamp and back again, so the limit of 136 becomes 204 window
// pixels at a scale of 1.5.
double EmojiSearchRow::clampLeft(double left) const {
    // The rule's numbers are app pixels.
    const double k = interfaceScaleOf(this);
    return clampGroupsLeft(pill().width() / k, kPanelsMetrics.searchRow.groupWidth * double(groups_.size()), left / k) * k;
}

void EmojiSearchRow::setGroups(std::vector<EmojiGroup> groups) {
    groups_ = std::move(groups);
    static_cast<GroupStrip*>(strip_)->groups = groups_;
    if (chosen_) {
        // A choice survives as long as its iconId is still in the list, and then no new query is
        // sent. Otherwise the query falls back to the field's text, so the list does not go on
        // showing a group that is gone.
        const bool kept = std::any_of(groups_.begin(), groups_.end(), [&](const EmojiGroup& g) { return g.iconId == chosen_->iconId; });
        if (!kept) {
            chosen_.reset();
            onQuery_(EmojiQuery::text(field_->text()));
        }
    }
    relayout();
}

bool EmojiSearchRow::stripShown() const { return field_->text().isEmpty() && !groups_.empty(); }

double EmojiSearchRow::groupsLeft() const {
    // An unset position starts from the bar's full width and is clamped down to the rightmost
    // place allowed: 136 for a strip of 600 in a bar of 400, at scale 1.
    return clampLeft(left_.value_or(pill().width()));
}

void EmojiSearchRow::moveGroupsBy(double dx) {
    // A slide still running would overwrite left_ on its next tick and undo the drag.
    slide_.stop();
    left_ = clampLeft(left_.value_or(pill().width()) + dx);
    relayout();
}

// Starts from the present left_, so a new target given in the middle of a slide continues without
// a jump. With no position set yet, the strip is placed at the target at once.
void EmojiSearchRow::scrollGroupsTo(double x) {
    const double target = clampLeft(x);
    const double current = left_.value_or(target);
    if (current == target) {
        slide_.stop();
        left_ = target;
        relayout();
        return;
    }
    slideFrom_ = current;
    slideTo_ = target;
    // The animation runs from 0 to 1 and the position is interpolated from it: from -100 to 136,
    // an eased value of 0.5 gives 18.
    slide_.run(AnimationTicker::of(this), 0, 1, [this] {
        left_ = slideFrom_ + (slideTo_ - slideFrom_) * easeInOutSine(slide_.value());
        relayout();
    });
}

void EmojiSearchRow::choose(int index) {
    if (index < 0 || index >= int(groups_.size())) return;
    chosen_ = groups_[std::size_t(index)];
    // Emptied before the field, so the textChanged that clear() causes finds equal texts in
    // onText() and returns. The group's query is then sent once, from here.
    lastText_.clear();
    field_->clear();  // its change sees no change now
    onQuery_(EmojiQuery::ofGroup(*chosen_));
    const double w = pill().width();
    // Cell i spans v + g * i to v + g * (i + 1) within the bar. The strip slides only if the cell
    // starts left of 93 app pixels or ends within one cell width of the right end. With w 400, g
    // 40 and v 136, cell 5 spans 336 to 376, past the limit of 360, so the strip goes to 120. With
    // v -200, cell 3 starts at -80, so the strip goes to -27 and the cell starts at 93.
    const double v = left_.value_or(w);
    const double g = groupWidth();
    const double first = 93 * interfaceScaleOf(this);
    if (v < first - g * index) scrollGroupsTo(first - g * index);
    else if (v > w - g - g * (index + 1)) scrollGroupsTo(w - g - g * (index + 1));
    // Needed even when nothing slides, because it turns the search icon into the back arrow.
    relayout();
}

void EmojiSearchRow::back() {
    // Reset before the query goes out, so a receiver that asks chosenGroup() already sees no
    // choice.
    chosen_.reset();
    onQuery_(EmojiQuery::text(field_->text()));
    scrollGroupsTo(pill().width());
    relayout();
}

void EmojiSearchRow::onText() {
    const QString text = field_->text();
    // Stops the change made by choose() from sending a second query.
    if (text == lastText_) return;
    lastText_ = text;
    // Blank text is no search: typing a space while a group is chosen keeps the group and sends
    // its query again. The strip hides all the same, since stripShown() tests the untrimmed text.
    if (!text.trimmed().isEmpty()) {
        chosen_.reset();
        scrollGroupsTo(pill().width());
    }
    relayout();
    onQuery_(chosen_ ? EmojiQuery::ofGroup(*chosen_) : EmojiQuery::text(text));
}

// Brings all child widgets in line with the text, the choice, left_ and the theme. Whatever
// changes one of these has to call it afterwards.
void EmojiSearchRow::relayout() {
    const QRectF p = pill();
    const double w = p.width();
    const bool strip = stripShown();
    const double left = groupsLeft();
    // Stores the clamped place, so a resize leaves no position out of range. Without groups it is
    // left alone, because a strip of zero width would be clamped to the bar's right end and the
    // old place lost.
    if (!groups_.empty()) left_ = left;
    const double k = interfaceScaleOf(this);
    const double fieldStart = kPanelsMetrics.searchRow.fieldLeft * k;
    // The field fills the gap before the strip. With a field start of 40, a strip at 136 leaves it
    // 96 wide, while a strip at -20 takes it along to -20 with no width.
    const double fieldLeft = strip && left < fieldStart ? left : fieldStart;
    const double fieldWidth = strip ? std::max(0.0, left - fieldStart) : w - 66 * k;
    field_->setGeometry(QRectF(p.left() + fieldLeft, p.top(), std::max(0.0, fieldWidth), p.height()).toRect());
    strip_->setVisible(strip);
    strip_->setGeometry(QRectF(p.left() + left, p.top(), groupWidth() * double(groups_.size()), p.height()).toRect());
    icon_->move(int(p.left()), int(p.top()));
    icon_->setObjectName(chosen_ ? QStringLiteral("emoji-search-back") : QStringLiteral("emoji-search-icon"));
    icon_->setText(glyphText(chosen_ ? Glyph::arrow_back : Glyph::search));
    clear_->setVisible(!field_->text().isEmpty());
    clear_->move(int(p.right() - p.height()), int(p.top()));
    const Theme& theme = Theme::of(this);
    // The field's text at the theme's size, which follows the interface scale.
    const QFont font = theme.text.searchText.font();
    // This runs on each tick of a slide, so the font is set only when it differs.
    if (field_->font() != font) field_->setFont(font);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, theme.colors.text);
    palette.setColor(QPalette::PlaceholderText, theme.colors.panelSearchHint);
    field_->setPalette(palette);
    for (QToolButton* b : {icon_, clear_}) {
        QPalette bp = b->palette();
        bp.setColor(QPalette::ButtonText, theme.colors.panelIcon);
        b->setPalette(bp);
    }
    // The strip was created after the icon and would lie above it. Raised, the icon stays visible
    // and takes the clicks where the strip slides beneath it.
    icon_->raise();
    update();
}

void EmojiSearchRow::resizeEvent(QResizeEvent*) { relayout(); }

void EmojiSearchRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::StyleChange) return;
    // A new interface scale: the glyphs take its size and the strip keeps
    // its place in app pixels.
    const double k = interfaceScaleOf(this);
    for (QToolButton* b : {icon_, clear_}) b->setFont(glyphFont(b->property("glyphSize").toDouble() * k));
    // Must precede relayout(), which clamps at the new scale: a place of 136 at scale 1 becomes
    // 204 at 1.5. The test of scale_ guards the division.
    if (left_ && scale_ > 0) left_ = *left_ * k / scale_;
    scale_ = k;
    relayout();
}

void EmojiSearchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::of(this).colors.panelSearchField);
    const QRectF bar = pill();
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
}

void EmojiSearchRow::wheelEvent(QWheelEvent* event) {
    if (!stripShown()) {
        // Ignored, the event passes on to the parent widget.
        event->ignore();
        return;
    }
    // Pixel deltas are used where the device gives them. Angle deltas come in eighths of a degree,
    // so a usual wheel notch of 120 moves the strip by 15 pixels.
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    // Sideways movement wins over vertical, and a plain wheel moves the strip too. A positive
    // delta moves it left.
    moveGroupsBy(-(d.x() != 0 ? d.x() : d.y()));
}

void EmojiSearchRow::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

bool EmojiSearchRow::eventFilter(QObject* watched, QEvent* event) {
    // Focus in the field brings the strip back to its resting place, which gives the field room
    // for typing. The event itself is passed on.
    if (watched == field_ && event->type() == QEvent::FocusIn) scrollGroupsTo(pill().width());
    return QWidget::eventFilter(watched, event);
}

} // namespace tolm::panels

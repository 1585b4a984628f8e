#include "features/panels/emoji_search_row.h"

#include "widgets/animation_ticker.h"
#include "widgets/glyph_font.h"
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

EmojiQuery EmojiQuery::text(const QString& text) {
    const QString word = text.trimmed();
    EmojiQuery query;
    if (!word.isEmpty()) query.words = QStringList{word};
    return query;
}

EmojiQuery EmojiQuery::ofGroup(const EmojiGroup& group) {
    return EmojiQuery{group, QStringList(group.emoticons.begin(), group.emoticons.end())};
}

double clampGroupsLeft(double width, double stripWidth, double left) {
    const double low = width - stripWidth;
    return std::clamp(left, low, std::max(136.0, low));
}

namespace {

constexpr double kPillInsetX = 9;
constexpr double kPillTop = 11;
constexpr double kPillHeight = 33;
constexpr double kFieldLeft = 33;

// A square icon button of the row.
QToolButton* rowButton(QWidget* parent, const char* key, Glyph glyph, double size) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setFixedSize(int(kPillHeight), int(kPillHeight));
    button->setFont(glyphFont(size));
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
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(QString::fromLatin1(kEmojiFamily));
        font.setPixelSize(16);
        painter.setFont(font);
        // The bar clips the strip: icons slide under its rounded ends.
        QPainterPath bar;
        bar.addRoundedRect(row_.pillRect().translated(-QPointF(pos())), 16.5, 16.5);
        painter.setClipPath(bar);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const QRectF cell(double(i) * EmojiSearchRow::kGroupWidth, 0, EmojiSearchRow::kGroupWidth, height());
            const bool chosen = row_.chosenGroup() && row_.chosenGroup()->iconId == groups[i].iconId;
            if (chosen) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(theme.colors.panelTabPill);
                painter.drawEllipse(cell.center(), 13, 13);
            }
            const QColor tint = chosen ? theme.colors.panelIconActive : theme.colors.panelIcon;
            if (groups[i].icon && row_.paintIcon) {
                // The icon in one flat colour, as Telegram draws its groups.
                row_.paintIcon(painter, groups[i], QRectF(cell.center() - QPointF(11, 11), QSizeF(22, 22)), tint);
                continue;
            }
            painter.setPen(theme.colors.text);
            painter.drawText(cell, Qt::AlignCenter, groups[i].emoticons.front());
        }
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int i = int(help->pos().x() / EmojiSearchRow::kGroupWidth);
            if (i >= 0 && i < int(groups.size()) && !groups[std::size_t(i)].title.isEmpty())
                QToolTip::showText(help->globalPos(), groups[std::size_t(i)].title, this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        dragX_ = event->position().x();
        moved_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const double dx = event->position().x() - dragX_;
        if (std::abs(dx) > 2) moved_ = true;
        if (moved_) row_.moveGroupsBy(dx);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (moved_) return;
        // A cell slid out of the bar is not there to press.
        if (!row_.pillRect().contains(event->position() + QPointF(pos()))) return;
        const int i = int(event->position().x() / EmojiSearchRow::kGroupWidth);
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
    lastText_ = field_->text();
    icon_ = rowButton(this, "emoji-search-icon", Glyph::search, 18);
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
    setFixedHeight(49);
    relayout();
}

EmojiSearchRow::~EmojiSearchRow() = default;

QRectF EmojiSearchRow::pill() const { return QRectF(kPillInsetX, kPillTop, width() - 2 * kPillInsetX, kPillHeight); }

void EmojiSearchRow::setGroups(std::vector<EmojiGroup> groups) {
    groups_ = std::move(groups);
    static_cast<GroupStrip*>(strip_)->groups = groups_;
    if (chosen_) {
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
    const double w = pill().width();
    return clampGroupsLeft(w, kGroupWidth * double(groups_.size()), left_.value_or(w));
}

void EmojiSearchRow::moveGroupsBy(double dx) {
    slide_.stop();
    const double w = pill().width();
    left_ = clampGroupsLeft(w, kGroupWidth * double(groups_.size()), left_.value_or(w) + dx);
    relayout();
}

void EmojiSearchRow::scrollGroupsTo(double x) {
    const double w = pill().width();
    const double target = clampGroupsLeft(w, kGroupWidth * double(groups_.size()), x);
    const double current = left_.value_or(target);
    if (current == target) {
        slide_.stop();
        left_ = target;
        relayout();
        return;
    }
    slideFrom_ = current;
    slideTo_ = target;
    slide_.run(AnimationTicker::of(this), 0, 1, [this] {
        left_ = slideFrom_ + (slideTo_ - slideFrom_) * easeInOutSine(slide_.value());
        relayout();
    });
}

void EmojiSearchRow::choose(int index) {
    if (index < 0 || index >= int(groups_.size())) return;
    chosen_ = groups_[std::size_t(index)];
    lastText_.clear();
    field_->clear();  // its change sees no change now
    onQuery_(EmojiQuery::ofGroup(*chosen_));
    const double w = pill().width();
    const double v = left_.value_or(w);
    if (v < 93 - kGroupWidth * index) scrollGroupsTo(93 - kGroupWidth * index);
    else if (v > w - kGroupWidth - kGroupWidth * (index + 1)) scrollGroupsTo(w - kGroupWidth - kGroupWidth * (index + 1));
    relayout();
}

void EmojiSearchRow::back() {
    chosen_.reset();
    onQuery_(EmojiQuery::text(field_->text()));
    scrollGroupsTo(pill().width());
    relayout();
}

void EmojiSearchRow::onText() {
    const QString text = field_->text();
    if (text == lastText_) return;
    lastText_ = text;
    if (!text.trimmed().isEmpty()) {
        chosen_.reset();
        scrollGroupsTo(pill().width());
    }
    relayout();
    onQuery_(chosen_ ? EmojiQuery::ofGroup(*chosen_) : EmojiQuery::text(text));
}

void EmojiSearchRow::relayout() {
    const QRectF p = pill();
    const double w = p.width();
    const bool strip = stripShown();
    const double left = groupsLeft();
    if (!groups_.empty()) left_ = left;
    const double fieldLeft = strip && left < kFieldLeft ? left : kFieldLeft;
    const double fieldWidth = strip ? std::max(0.0, left - kFieldLeft) : w - 66;
    field_->setGeometry(QRectF(p.left() + fieldLeft, p.top(), std::max(0.0, fieldWidth), p.height()).toRect());
    strip_->setVisible(strip);
    strip_->setGeometry(QRectF(p.left() + left, p.top(), kGroupWidth * double(groups_.size()), p.height()).toRect());
    icon_->move(int(p.left()), int(p.top()));
    icon_->setObjectName(chosen_ ? QStringLiteral("emoji-search-back") : QStringLiteral("emoji-search-icon"));
    icon_->setText(glyphText(chosen_ ? Glyph::arrow_back : Glyph::search));
    clear_->setVisible(!field_->text().isEmpty());
    clear_->move(int(p.right() - kPillHeight), int(p.top()));
    const Theme& theme = Theme::of(this);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, theme.colors.text);
    palette.setColor(QPalette::PlaceholderText, theme.colors.panelSearchHint);
    field_->setPalette(palette);
    for (QToolButton* b : {icon_, clear_}) {
        QPalette bp = b->palette();
        bp.setColor(QPalette::ButtonText, theme.colors.panelIcon);
        b->setPalette(bp);
    }
    icon_->raise();
    update();
}

void EmojiSearchRow::resizeEvent(QResizeEvent*) { relayout(); }

void EmojiSearchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::of(this).colors.panelSearchField);
    painter.drawRoundedRect(pill(), kPillHeight / 2, kPillHeight / 2);
}

void EmojiSearchRow::wheelEvent(QWheelEvent* event) {
    if (!stripShown()) {
        event->ignore();
        return;
    }
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    moveGroupsBy(-(d.x() != 0 ? d.x() : d.y()));
}

void EmojiSearchRow::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

bool EmojiSearchRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::FocusIn) scrollGroupsTo(pill().width());
    return QWidget::eventFilter(watched, event);
}

} // namespace tolm::panels

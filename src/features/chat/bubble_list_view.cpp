#include "features/chat/bubble_list_view.h"

#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace tolm::bubble {

BubbleListView::BubbleListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("message-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

BubbleListView::~BubbleListView() = default;

void BubbleListView::addMessage(std::vector<ChatMessage> items, RunFlags flags) {
    entries_.emplace_back(std::make_unique<MessageRow>(std::move(items), flags));
    measuredWidth_ = -1;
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

void BubbleListView::setPictures(PictureSource pictures) {
    pictures_ = std::move(pictures);
    viewport()->update();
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
    c.pictures = pictures_;
    return c;
}

void BubbleListView::measure() { measure(viewport()->width()); }

void BubbleListView::measure(double width) {
    const RowContext ctx = context();
    if (width == measuredWidth_ && ctx.theme == measuredTheme_)
        return;
    measuredWidth_ = width;
    measuredTheme_ = ctx.theme;
    tops_.assign(entries_.size() + 1, 0);
    smallLayouts_.assign(entries_.size(), RowLayout{});
    double y = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        tops_[i] = y;
        double h = 0;
        if (auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i]))
            h = (*row)->resizeGetHeight(width, ctx);
        else if (auto* date = std::get_if<DateEntry>(&entries_[i]))
            h = (smallLayouts_[i] = dateSeparatorLayout(width, date->label, *ctx.theme)).height;
        else if (std::holds_alternative<UnreadEntry>(entries_[i]))
            h = (smallLayouts_[i] = unreadLineLayout(width)).height;
        else
            h = (smallLayouts_[i] = savedEmptyLayout(width, *ctx.theme, russian_)).height;
        y += h;
    }
    tops_[entries_.size()] = y;
    verticalScrollBar()->setRange(0, std::max(0, int(y) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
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

void BubbleListView::paintEvent(QPaintEvent*) {
    measure();
    const RowContext ctx = context();
    const Theme& theme = *ctx.theme;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), theme.colors.chatBackground);
    const double scroll = verticalScrollBar()->value();
    const double bottom = scroll + viewport()->height();
    const QDateTime now = QDateTime::currentDateTime();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        auto* row = std::get_if<std::unique_ptr<MessageRow>>(&entries_[i]);
        if (tops_[i + 1] < scroll || tops_[i] > bottom) {
            // Rows far out of view give back their text layouts.
            if (row && (tops_[i + 1] < scroll - 2 * viewport()->height() || tops_[i] > bottom + 2 * viewport()->height()))
                (*row)->releaseHeavy();
            continue;
        }
        p.save();
        p.translate(0, tops_[i] - scroll);
        if (row) {
            (*row)->resizeGetHeight(measuredWidth_, ctx);
            (*row)->paint(p, ctx, now);
        } else if (auto* date = std::get_if<DateEntry>(&entries_[i])) {
            paintDateSeparator(p, smallLayouts_[i], date->label, theme);
        } else if (std::holds_alternative<UnreadEntry>(entries_[i])) {
            paintUnreadLine(p, smallLayouts_[i], theme, russian_);
        } else {
            paintSavedEmpty(p, smallLayouts_[i], theme, russian_);
        }
        p.restore();
    }
}

void BubbleListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    measure();
}

void BubbleListView::mousePressEvent(QMouseEvent* event) {
    if (const auto hit = hitAt(event->position()))
        Q_EMIT partPressed(int(hit->first), hit->second);
}

} // namespace tolm::bubble

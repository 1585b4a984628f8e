/*
 * Turns the controller's query into candidate rows and shows them as a strip by the typed emoji. A
 * change in the controller, a caret move or new packs runs update(), which hands fresh rows to the
 * controller before asking it whether to show, then places and scrolls the widget. Painting and
 * hit testing read the rows back from the controller and share scroll_ with update() and the
 * wheel.
 */
#include "features/panels/emoji_suggestions_layer.h"

#include "base/registry/registry.h"
#include "content/emoji_catalog.h"
#include "features/panels/custom_emoji_field.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/emoji_suggestions.h"
#include "features/stickers/sticker_art.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace tolm::panels {

void paintCustomEmojiStill(QPainter& painter, StickerArt* art, const RecentCustomEmoji& emoji, const QRectF& box,
                           const Theme& theme) {
    if (art) {
        // Emoji that take the text colour are drawn in it.
        art->paint(painter, customEmojiStill(emoji), box, theme,
                   emoji.repaint ? std::optional<QColor>(theme.colors.text) : std::nullopt);
        return;
    }
    // Without art the alt text is drawn as a glyph three quarters of the box high, at least 8 px:
    // a 27 px box gives int(20.25) = 20. The caller's pen stays unless the emoji takes the text
    // colour.
    QFont font = painter.font();
    font.setPixelSize(std::max(8, int(box.height() * 0.75)));
    painter.setFont(font);
    if (emoji.repaint) painter.setPen(theme.colors.text);
    painter.drawText(box, Qt::AlignCenter, emoji.emoji.alt);
}

EmojiSuggestionsLayer::EmojiSuggestionsLayer(Uses uses, EmojiSuggestionsController& controller,
                                             QTextEdit* field, std::function<Use()> use,
                                             std::shared_ptr<StickerArt> art, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), controller_(&controller), field_(field), use_(std::move(use)),
      art_(std::move(art)) {
    setObjectName(QStringLiteral("emoji-suggestions"));
    // Clicking the strip leaves the focus in the composer field.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and hovering would select
    // nothing.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    hide();
    connect(controller_, &EmojiSuggestionsController::changed, this, [this] { update(); });
    // New art needs just a repaint; this class's own update() would compute the rows and place the
    // strip again.
    if (art_) connect(art_.get(), &StickerArt::changed, this, [this] { QWidget::update(); });
    auto known = [this](const AsyncValue<EmojiCatalog>& value) {
        if (!controller_ || !value.hasData() || !value.value()) return;
        if (controller_->knownEmoji().isEmpty()) controller_->setKnownEmoji(emojiOriginalsOf(*value.value()));
    };
    catalogWatch_ = uses_.catalog.follow(known);
    if (uses_.packs) packs_ = uses_.packs();
    packsWatch_ = uses_.packs.listen([this](const EmojiPacks& packs) {
        packs_ = packs;
        update();
    });
    // The caret moves with the field's layout (a wrap, a scroll).
    if (field_) connect(field_, &QTextEdit::cursorPositionChanged, this, [this] { update(); });
}

EmojiSuggestionsLayer::~EmojiSuggestionsLayer() = default;

void EmojiSuggestionsLayer::update() {
    if (!controller_ || !field_ || !parentWidget()) return;
    const Use use = use_ ? use_() : Use{};
    std::vector<RecentCustomEmoji> rows;
    if (controller_->query() && use.use != CustomEmojiUse::none) {
        const EmojiPacks& packs = packs_;
        if (customEmojiAllowed(use.use, packs, use.receiver))
            rows = emojiSuggestionsFor(controller_->query()->emoji, packs.packs);
    }
    // True for a shorter list as well as a longer one, and read before showRows() replaces the old
    // rows. A list of equal length keeps its scroll.
    const bool grew = rows.size() != controller_->rows().size();
    controller_->showRows(std::move(rows));
    if (!controller_->shown()) {
        hide();
        scroll_ = 0;
        return;
    }
    if (grew) scroll_ = 0;
    QTextCursor at(field_->document());
    // The anchor is the run's start, not the caret. characterCount() includes the final paragraph
    // separator, so the last valid position is one less.
    at.setPosition(std::clamp(controller_->query()->start, 0, field_->document()->characterCount() - 1));
    const QRect local = field_->cursorRect(at);
    const QRect caret(field_->viewport()->mapTo(parentWidget(), local.topLeft()), local.size());
    const int width = suggestionStripWidth(int(controller_->rows().size()));
    const QRect strip = suggestionRect(parentWidget()->size(), caret, width);
    // The geometry is set first because maxScroll() and scrollToSelected() read the new width().
    setGeometry(strip);
    scroll_ = std::clamp(scroll_, 0, maxScroll());
    scrollToSelected();
    show();
    raise();
    QWidget::update();
}

int EmojiSuggestionsLayer::maxScroll() const {
    if (!controller_) return 0;
    const int content = kPanelsMetrics.suggestionsStrip.cell * int(controller_->rows().size());
    return std::max(0, content - (width() - 2 * kPanelsMetrics.suggestionsStrip.margin));
}

// Scrolls no farther than needed to bring the selected cell fully into view. With 40 px cells, 240
// px between the margins and no scroll, cell 7 ends at 320, so scroll_ becomes 80; cell 3 would
// leave it at 0.
void EmojiSuggestionsLayer::scrollToSelected() {
    if (!controller_ || controller_->selected() < 0) return;
    const int i = controller_->selected();
    const int viewport = width() - 2 * kPanelsMetrics.suggestionsStrip.margin;
    if (kPanelsMetrics.suggestionsStrip.cell * i < scroll_) scroll_ = kPanelsMetrics.suggestionsStrip.cell * i;
    else if (kPanelsMetrics.suggestionsStrip.cell * i + kPanelsMetrics.suggestionsStrip.cell > scroll_ + viewport) scroll_ = kPanelsMetrics.suggestionsStrip.cell * i + kPanelsMetrics.suggestionsStrip.cell - viewport;
    scroll_ = std::clamp(scroll_, 0, maxScroll());
}

// The row under a point in widget coordinates, or -1 in the margins and past the last row. With 40
// px cells and scroll_ at 80, a point 50 px right of the margin gives 130 / 40, row 3.
int EmojiSuggestionsLayer::cellAt(QPointF at) const {
    if (!controller_) return -1;
    const double x = at.x() - kPanelsMetrics.suggestionsStrip.margin + scroll_;
    if (at.y() < kPanelsMetrics.suggestionsStrip.margin || at.y() >= kPanelsMetrics.suggestionsStrip.margin + kPanelsMetrics.suggestionsStrip.cell || at.x() < kPanelsMetrics.suggestionsStrip.margin || at.x() >= width() - kPanelsMetrics.suggestionsStrip.margin || x < 0)
        return -1;
    const int i = int(x / kPanelsMetrics.suggestionsStrip.cell);
    return i < int(controller_->rows().size()) ? i : -1;
}

void EmojiSuggestionsLayer::paintEvent(QPaintEvent*) {
    if (!controller_) return;
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The shadow reaches the widget's bottom edge while the panel stops 2 px above it, so a thin
    // band of shadow shows below.
    if (theme.metrics.menuShadow.alpha() > 0) {
        p.setBrush(theme.metrics.menuShadow);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 8, 8);
    }
    p.setBrush(theme.colors.panelBackground);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 8, 8);
    p.setClipRect(QRect(kPanelsMetrics.suggestionsStrip.margin, 0, width() - 2 * kPanelsMetrics.suggestionsStrip.margin, height()));
    const auto& rows = controller_->rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QRectF cell(kPanelsMetrics.suggestionsStrip.margin + kPanelsMetrics.suggestionsStrip.cell * i - scroll_, kPanelsMetrics.suggestionsStrip.margin, kPanelsMetrics.suggestionsStrip.cell, kPanelsMetrics.suggestionsStrip.cell);
        if (cell.right() < 0 || cell.left() > width()) continue;
        if (i == controller_->selected()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.rowHover);
            p.drawRoundedRect(cell, 6, 6);
        }
        // The pen is set again for each cell: the highlight clears it, and the glyph drawn without
        // art uses the pen it finds.
        p.setPen(theme.colors.text);
        const QRectF picture(cell.center() - QPointF(13.5, 13.5), QSizeF(27, 27));
        paintCustomEmojiStill(p, art_.get(), rows[size_t(i)], picture, theme);
    }
}

void EmojiSuggestionsLayer::mouseMoveEvent(QMouseEvent* event) {
    const int i = cellAt(event->position());
    // Over a margin the last selection stays; leaving the widget clears it.
    if (i >= 0 && controller_) controller_->select(i);
}

void EmojiSuggestionsLayer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int i = cellAt(event->position());
    if (i >= 0 && controller_) controller_->pick(i);
}

void EmojiSuggestionsLayer::leaveEvent(QEvent*) {
    if (controller_) controller_->select(-1);
}

void EmojiSuggestionsLayer::wheelEvent(QWheelEvent* event) {
    // Touchpads give pixels; a plain wheel gives eighths of a degree, so a usual notch of 120
    // moves 60 px. Sideways movement wins over vertical.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    scroll_ = std::clamp(scroll_ - step, 0, maxScroll());
    QWidget::update();
    event->accept();
}

} // namespace tolm::panels

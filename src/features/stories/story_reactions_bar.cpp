#include "features/stories/story_reactions_bar.h"

#include "widgets/reaction_glyph.h"
#include "widgets/theme/story_overlay_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <set>

namespace tolm {

namespace {

const StoryReactionsMetrics& kReactionsM = kStoryOverlayMetrics.reactions;

QFont reactionsHintFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(kReactionsM.hintSize));
    return font;
}

std::vector<QString> makeBuiltInReactions() {
    static const char32_t* const kList[] = {
        U"\U0001F44D", U"\U0001F44E", U"\u2764\uFE0F", U"\U0001F525", U"\U0001F970", U"\U0001F44F",
        U"\U0001F601", U"\U0001F914", U"\U0001F92F", U"\U0001F631", U"\U0001F92C", U"\U0001F622",
        U"\U0001F389", U"\U0001F929", U"\U0001F92E", U"\U0001F4A9", U"\U0001F64F", U"\U0001F44C",
        U"\U0001F54A", U"\U0001F921", U"\U0001F971", U"\U0001F974", U"\U0001F60D", U"\U0001F433",
        U"\u2764\uFE0F\u200D\U0001F525", U"\U0001F31A", U"\U0001F32D", U"\U0001F4AF", U"\U0001F923",
        U"\u26A1", U"\U0001F34C", U"\U0001F3C6", U"\U0001F494", U"\U0001F928", U"\U0001F610",
        U"\U0001F353", U"\U0001F37E", U"\U0001F48B", U"\U0001F595", U"\U0001F608", U"\U0001F634",
        U"\U0001F62D", U"\U0001F913", U"\U0001F47B", U"\U0001F468\u200D\U0001F4BB", U"\U0001F440",
        U"\U0001F383", U"\U0001F648", U"\U0001F607", U"\U0001F628", U"\U0001F91D", U"\u270D",
        U"\U0001F917", U"\U0001FAE1", U"\U0001F385", U"\U0001F384", U"\u2603", U"\U0001F485",
        U"\U0001F92A", U"\U0001F5FF", U"\U0001F192", U"\U0001F498", U"\U0001F649", U"\U0001F984",
        U"\U0001F618", U"\U0001F48A", U"\U0001F64A", U"\U0001F60E", U"\U0001F47E",
        U"\U0001F937\u200D\u2642", U"\U0001F937", U"\U0001F937\u200D\u2640", U"\U0001F621",
    };
    std::vector<QString> out;
    for (const char32_t* entry : kList) {
        std::u32string_view view(entry);
        out.push_back(QString::fromUcs4(view.data(), static_cast<qsizetype>(view.size())));
    }
    return out;
}

} // namespace

std::span<const QString> storyBuiltInReactions() {
    static const std::vector<QString> list = makeBuiltInReactions();
    return list;
}

std::vector<QString> storyReactionChoices(const std::vector<QString>& recent) {
    std::vector<QString> out;
    std::set<QString> seen;
    auto add = [&](const QString& emoji) {
        if (emoji.isEmpty() || !seen.insert(emoji).second) return;
        out.push_back(emoji);
    };
    for (const QString& r : recent) add(r);
    for (const QString& r : storyBuiltInReactions()) add(r);
    return out;
}

StoryReactionsBar::StoryReactionsBar(std::vector<QString> choices, std::optional<QString> hint,
                                     std::optional<StoryReaction> selected, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), hint_(std::move(hint)) {
    setObjectName(QStringLiteral("story-reactions-bar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSelected(std::move(selected));
    resize(width(), heightFor());
}

void StoryReactionsBar::setSelected(std::optional<StoryReaction> selected) {
    marked_.reset();
    if (selected && selected->emoji) {
        const auto it = std::find(choices_.begin(), choices_.end(), *selected->emoji);
        if (it != choices_.end()) marked_ = static_cast<int>(it - choices_.begin());
    }
    update();
}

double StoryReactionsBar::hintHeight() const {
    if (!hint_) return 0;
    return QFontMetricsF(reactionsHintFont()).height() + kReactionsM.hintBelow;
}

int StoryReactionsBar::heightFor() const { return static_cast<int>(std::ceil(hintHeight() + kReactionsM.height)); }

QRectF StoryReactionsBar::stripRect() const { return QRectF(0, hintHeight(), width(), kReactionsM.height); }

double StoryReactionsBar::contentWidth() const {
    return 2 * kReactionsM.pad + kReactionsM.item * static_cast<double>(choices_.size());
}

QRectF StoryReactionsBar::itemRect(int i) const {
    return QRectF(kReactionsM.pad + kReactionsM.item * i - scroll_, hintHeight(), kReactionsM.item, kReactionsM.height);
}

std::optional<int> StoryReactionsBar::itemAt(QPointF point) const {
    if (!stripRect().contains(point)) return std::nullopt;
    const double x = point.x() + scroll_ - kReactionsM.pad;
    if (x < 0) return std::nullopt;
    const int i = static_cast<int>(x / kReactionsM.item);
    if (i >= static_cast<int>(choices_.size())) return std::nullopt;
    return i;
}

void StoryReactionsBar::scrollBy(double dx) {
    const double most = std::max(0.0, contentWidth() - width());
    scroll_ = std::clamp(scroll_ + dx, 0.0, most);
    update();
}

void StoryReactionsBar::resizeEvent(QResizeEvent*) { scrollBy(0); }

void StoryReactionsBar::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    scrollBy(-step / 2.0);
    event->accept();
}

void StoryReactionsBar::mousePressEvent(QMouseEvent* event) {
    pressed_ = itemAt(event->position());
    event->accept();
}

void StoryReactionsBar::mouseReleaseEvent(QMouseEvent* event) {
    const auto at = itemAt(event->position());
    const auto was = std::exchange(pressed_, std::nullopt);
    event->accept();
    if (!at || at != was || !onPick) return;
    const QString emoji = choices_[static_cast<std::size_t>(*at)];
    onPick(emoji);  // may delete this
}

void StoryReactionsBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hint_) {
        p.setFont(reactionsHintFont());
        p.setPen(QColor::fromRgba(kReactionsM.hint));
        const QRectF line(kReactionsM.hintSide, 0, width() - 2 * kReactionsM.hintSide, hintHeight() - kReactionsM.hintBelow);
        p.drawText(line, Qt::AlignCenter, QFontMetricsF(reactionsHintFont()).elidedText(*hint_, Qt::ElideRight, line.width()));
    }
    const QRectF strip = stripRect();
    QPainterPath pill;
    pill.addRoundedRect(strip, kReactionsM.height / 2, kReactionsM.height / 2);
    p.fillPath(pill, QColor::fromRgba(kReactionsM.fill));
    p.setClipPath(pill);
    const Theme& theme = Theme::of(this);
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
        const QRectF r = itemRect(i);
        if (r.right() < 0 || r.left() > width()) continue;
        const QPointF c = r.center();
        if (marked_ == i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(kReactionsM.markFill));
            p.drawEllipse(c, kReactionsM.mark / 2, kReactionsM.mark / 2);
        }
        const QString& emoji = choices_[static_cast<std::size_t>(i)];
        paintReactionGlyph(p, QPointF(c.x() - kReactionsM.glyph / 2, c.y() - kReactionsM.glyph / 2), emoji, kReactionsM.glyph, std::nullopt, theme);
    }
}

} // namespace tolm

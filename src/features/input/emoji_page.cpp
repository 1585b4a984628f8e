/*
 * Shows the emoji page: a strip of section buttons above a scrolling grid with a search field,
 * recent emoji, catalog categories and custom emoji packs. The grid holds the data; a new catalog,
 * other packs or another query rebuilds its blocks, and a relayout then sets their tops and the
 * section offsets that painting, hit tests and the strip read. Scrolling or a strip tap changes
 * the current section, and a callback lets the page recentre the strip. A tap on a cell goes to
 * the composer and the memory of recents, while a hold or right click offers skin tones.
 */
#include "features/input/emoji_page.h"

#include "base/clock.h"
#include "data/composer_memory_controller.h"
#include "data/providers.h"
#include "features/input/composer_controller.h"
#include "features/panels/custom_emoji_field.h"
#include "features/panels/desktop_emoji_model.h"
#include "features/stickers/sticker_art.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/glyph_font.h"
#include "widgets/power_saving.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <set>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr int kEmojiHoldMs = 400;
constexpr std::size_t kCustomMatches = 48;

// The emoji text as searches compare it: no presentation selectors, trimmed.
QString emojiMatchForm(QString text) {
    // A heart written with U+FE0F and the same heart without it thus give the same text, so a
    // pack's sticker is found whichever form its emoji has.
    text.remove(QChar(0xFE0F));
    text.remove(QChar(0xFE0E));
    return text.trimmed();
}

// False for "recent" and for "pack:" keys. In a strip with packs, the keys that pass here share
// one folding group and the others stand alone.
bool isCategoryKey(const QString& key) {
    for (const EmojiSectionInfo& s : emojiSections())
        if (key == QLatin1String(s.id)) return true;
    return false;
}

// Rounds up, so a part-filled last row counts: 17 entries in 8 columns give (17 + 7) / 8 = 3 rows,
// and no entries give 0. columns must be at least 1, which emojiGridLayout ensures.
int emojiRows(qsizetype count, int columns) { return int((count + columns - 1) / columns); }

// The emoji font first: a text font that covers the joiner would cut a
// joined sequence (a family, a couple) into its parts.
QFont emojiCellFont(const TextStyle& style) {
    QFont font(QString::fromLatin1(kEmojiFamily));
    font.setPixelSize(int(std::lround(style.size.value_or(28))));
    return font;
}

// The text drawn for an emoji: Qt gives a variation selector to a text font,
// which cuts a joined sequence ("heart on fire") apart; the emoji font joins
// it without the selector.
QString emojiDrawn(QString text) {
    text.remove(QChar(0xFE0F));
    return text;
}

Glyph emojiSectionGlyph(const QString& id) {
    static const std::vector<std::pair<QString, Glyph>> glyphs = {
        {QStringLiteral("recent"), Glyph::access_time},
        {QStringLiteral("smileys"), Glyph::emoji_emotions},
        {QStringLiteral("animals"), Glyph::emoji_nature},
        {QStringLiteral("food"), Glyph::emoji_food_beverage},
        {QStringLiteral("activity"), Glyph::emoji_events},
        {QStringLiteral("travel"), Glyph::emoji_transportation},
        {QStringLiteral("objects"), Glyph::emoji_objects},
        {QStringLiteral("symbols"), Glyph::emoji_symbols},
        {QStringLiteral("flags"), Glyph::emoji_flags},
    };
    for (const auto& [key, glyph] : glyphs)
        if (key == id) return glyph;
    // A key that the table lacks still gets a picture, the one of the smileys.
    return Glyph::emoji_emotions;
}

// The skin-tone card: one row of forms; a click closes it with that form.
class SkinTonesCard : public QWidget {
public:
    SkinTonesCard(QStringList forms, std::function<void(QString)> onChosen, QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), forms_(std::move(forms)),
          onChosen_(std::move(onChosen)) {
        setObjectName(QStringLiteral("skin-tones"));
        setAttribute(Qt::WA_TranslucentBackground);
        // close() also disposes of the card, so the code that opens it does not delete it.
        setAttribute(Qt::WA_DeleteOnClose);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(parentWidget());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.metrics.menuShadow);
        // The shadow lies one pixel lower than the background drawn over it, so a thin line of it
        // shows along the bottom edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, 0), 12, 12);
        p.setBrush(theme.colors.menuBackground);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 12, 12);
        p.setFont(emojiCellFont(theme.text.composerEmoji));
        for (int i = 0; i < forms_.size(); ++i) {
            // The margin of 4 and the step of one toneCell are used again in indexAt, and
            // skinTonesRect sizes the card with twice that margin (+ 8). Change them together, or
            // clicks and pictures no longer agree.
            const QRect cell(4 + i * kComposerMetrics.emoji.toneCell, 4, kComposerMetrics.emoji.toneCell, kComposerMetrics.emoji.toneCell);
            if (i == hover_) {
                p.setBrush(theme.colors.panelTabPill);
                p.drawRoundedRect(cell, 8, 8);
            }
            p.setPen(theme.text.composerEmoji.colorOr(theme.colors.text));
            p.drawText(cell, Qt::AlignCenter, emojiDrawn(forms_[i]));
            // The text needed a pen; without this reset the hover pill of a later form would get
            // an outline.
            p.setPen(Qt::NoPen);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int at = indexAt(event->position().toPoint());
        if (at != hover_) {
            hover_ = at;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int at = indexAt(event->position().toPoint());
        // A release in the margin chooses nothing and leaves the card open.
        if (at < 0) return;
        // The callback and the form are copied to locals before close(), because closing sets off
        // the card's deletion and the call below must not depend on its members.
        auto chosen = onChosen_;
        const QString form = forms_[at];
        close();
        if (chosen) chosen(form);
    }

private:
    int indexAt(QPoint point) const {
        if (point.y() < 4 || point.y() >= 4 + kComposerMetrics.emoji.toneCell) return -1;
        const int i = (point.x() - 4) / kComposerMetrics.emoji.toneCell;
        // The test on x is needed because integer division rounds toward zero: at x = 2, (2 - 4) /
        // toneCell is 0, which would pass for the first form.
        return point.x() >= 4 && i < forms_.size() ? i : -1;
    }

    QStringList forms_;
    std::function<void(QString)> onChosen_;
    int hover_ = -1;
};

} // namespace

// The ids must match the category ids of the catalog and the keys in emojiSectionGlyph. A category
// whose id is not listed here gets an empty title and stays out of the strip's category group.
const std::vector<EmojiSectionInfo>& emojiSections() {
    static const std::vector<EmojiSectionInfo> sections = {
        {"smileys", "emojiSectionSmileys"}, {"animals", "emojiSectionAnimals"},
        {"food", "emojiSectionFood"},       {"activity", "emojiSectionActivity"},
        {"travel", "emojiSectionTravel"},   {"objects", "emojiSectionObjects"},
        {"symbols", "emojiSectionSymbols"}, {"flags", "emojiSectionFlags"},
    };
    return sections;
}

// Gives an empty text for a key that is neither "recent" nor a listed category. Pack keys end up
// there, and the tooltip code then takes the title from the pack itself.
QString emojiSectionTitle(const AppLocalizations& l10n, const QString& id) {
    if (id == QLatin1String("recent")) return l10n.text("emojiSectionRecent");
    for (const EmojiSectionInfo& s : emojiSections())
        if (id == QLatin1String(s.id)) return l10n.text(s.titleKey);
    return {};
}

// Computes where each section starts, as a scroll position, and the height of the whole grid. The
// order (recent, categories, packs) must be the one in which rebuild() adds its blocks, and the
// heights must add up as in relayout(), or a strip tap would scroll to the wrong place.
EmojiGridLayout emojiGridLayout(double width, int recentCount, const QList<EmojiCategory>& categories,
                                const std::vector<StickerPack>& packs) {
    EmojiGridLayout layout;
    // As many columns as fit at the smallest cell size, then the cells widen to fill the row. With
    // a cellMin of 45, for example, a width of 400 gives int(8.9) = 8 columns of 50. A width of 0
    // gives one column of cellMin, so later divisions by columns and cell stay valid.
    layout.columns = std::max(1, int(width / kComposerMetrics.emoji.cellMin));
    layout.cell = width > 0 ? width / layout.columns : kComposerMetrics.emoji.cellMin;
    double y = kComposerMetrics.emoji.searchRow;
    if (recentCount > 0) {
        // Recent starts at 0, not below the search row, so going to it also brings the search
        // field into view. It has no title row, unlike the sections that follow.
        layout.offsets.emplace_back(QStringLiteral("recent"), 0);
        y = emojiRows(recentCount, layout.columns) * layout.cell + kComposerMetrics.emoji.searchRow;
    }
    for (const EmojiCategory& category : categories) {
        layout.offsets.emplace_back(category.id, y);
        y += emojiRows(category.entries.size(), layout.columns) * layout.cell + kComposerMetrics.emoji.titleRow;
    }
    for (const StickerPack& pack : packs) {
        layout.offsets.emplace_back(QStringLiteral("pack:") + pack.name, y);
        y += emojiRows(qsizetype(pack.stickers.size()), layout.columns) * layout.cell + kComposerMetrics.emoji.titleRow;
    }
    layout.height = y;
    return layout;
}

// The last section whose start has been passed, which relies on the offsets being in ascending
// order. The one pixel of slack makes up for the scroll bar's whole numbers: an offset of 340.4 is
// scrolled to as 340 and still counts as reached. Without recent emoji the first offset lies below
// the search row, so near the top the result is empty.
std::optional<QString> emojiSectionAt(const EmojiGridLayout& layout, double scroll) {
    std::optional<QString> found;
    for (const auto& [key, offset] : layout.offsets)
        if (offset <= scroll + 1) found = key;
    return found;
}

// Places the card centred above the pressed cell, in coordinates whose origin is the screen's top
// left corner. The width is one toneCell for each form plus a margin of 4 on both sides.
QRect skinTonesRect(const QRect& anchor, int count, int screenWidth) {
    const int width = count * kComposerMetrics.emoji.toneCell + 8;
    const int height = kComposerMetrics.emoji.toneCell + 8;
    const int centre = anchor.left() + anchor.width() / 2;
    // A screen narrower than the card keeps it at the left margin.
    const int left = std::max(4, std::min(centre - width / 2, screenWidth - width - 4));
    // The card is toneCell + 8 high and starts toneCell + 16 above the cell, which leaves a gap of
    // 8 between them. Near the top of the screen the limit of 4 wins and the card may cover the
    // cell.
    const int top = std::max(4, anchor.top() - kComposerMetrics.emoji.toneCell - 16);
    return {left, top, width, height};
}

// ---- the page ------------------------------------------------------------

EmojiPageUses emojiPageUsesOf(ProviderContainer& container) {
    EmojiPageUses uses;
    uses.catalog = watched(container, emojiCatalogProvider);
    uses.packs = watched(container, panels::emojiPacksProvider);
    ProviderContainer* const c = &container;
    // A maker rather than the art itself: the grid calls it when custom emoji are first turned on.
    // It holds a plain pointer, so the container must outlive these uses.
    uses.art = [c] { return makeStickerArt(*c); };
    return uses;
}

EmojiPage::EmojiPage(EmojiPageUses uses, ComposerController& controller, ComposerMemoryController* memory,
                     QWidget* parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), catalog_(uses.catalog), controller_(controller), memory_(memory) {
    setObjectName(QStringLiteral("emoji-page"));
    setMouseTracking(true);
    // The uses are moved away here; the page's own catalog_ was copied from them earlier, in the
    // initialiser list.
    grid_ = new EmojiGrid(std::move(uses), controller, memory, clock ? std::move(clock) : SystemClock::shared(), this);
    grid_->onSectionChanged = [this] {
        centreCurrent();
        update(0, 0, width(), kComposerMetrics.emoji.stripHeight);
    };
}

void EmojiPage::setCustomEmoji(panels::CustomEmojiUse use, std::optional<QString> account,
                               std::function<void(const RecentCustomEmoji&)> insert) {
    grid_->setCustomEmoji(use, std::move(account), std::move(insert));
    // Packs may have come or gone, and the strip lays itself out differently with and without
    // them.
    update(0, 0, width(), kComposerMetrics.emoji.stripHeight);
}

EmojiPage::~EmojiPage() = default;

void EmojiPage::setCatalog(const EmojiCatalog& catalog) {
    grid_->setCatalog(catalog);
    update();
}

bool EmojiPage::hasCatalog() const { return grid_->hasCatalog(); }
QString EmojiPage::currentSection() const { return grid_->currentSection(); }
QString EmojiPage::query() const { return grid_->query(); }
void EmojiPage::scrollToSection(const QString& key) { grid_->scrollToSection(key); }
QLineEdit* EmojiPage::searchField() const { return grid_->searchField(); }

void EmojiPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    grid_->setGeometry(0, kComposerMetrics.emoji.stripHeight, width(), std::max(0, height() - kComposerMetrics.emoji.stripHeight));
    // The catalog is asked for when the page is first shown, not when it is built. A page that has
    // a catalog, already listens, or was given no provider stops here.
    if (hasCatalog() || catalogListen_ || !catalog_) return;
    QPointer<EmojiPage> self(this);
    auto take = [self](const AsyncValue<EmojiCatalog>& value) {
        // The first catalog with data is kept, and later values are ignored. The guarded pointer
        // covers a call that comes after the page is gone.
        if (self && value.hasData() && !self->hasCatalog()) self->setCatalog(*value.value());
    };
    // The listener catches a catalog that arrives later, and the direct call after it one that is
    // there already.
    catalogListen_ = std::make_shared<Subscription>(catalog_.listen(take));
    take(catalog_());
}

// Lays out the strip for painting, clicks and measuring alike. Without packs the width is shared
// equally; with packs the buttons have a fixed width and the row scrolls. The two arguments
// replace the current, perhaps still moving, group width and scroll, so that centreCurrent can
// measure the strip as it will be at rest.
std::vector<EmojiPage::StripButton> EmojiPage::stripLayout(std::optional<double> groupWidth,
                                                            std::optional<double> scroll) const {
    std::vector<StripButton> out;
    const auto& offsets = grid_->layout().offsets;
    if (grid_->shownPacks().empty()) {
        // The category strip: equal buttons over the whole width.
        std::vector<QString> keys;
        for (const auto& [key, offset] : offsets)
            if (key == QLatin1String("recent") || isCategoryKey(key)) keys.push_back(key);
        const double each = keys.empty() ? 0 : double(width()) / double(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const QRectF box(double(i) * each, 0, each, kComposerMetrics.emoji.stripHeight);
            out.push_back({keys[i], box, box});
        }
        return out;
    }
    // With packs the categories are one group whose shown width moves
    // between one button and all of them, anchored at its left.
    // Until the strip is first placed its group stands at its width.
    const double group = groupWidth.value_or(stripPlaced_ ? groupWidth_ : groupTarget());
    // x is the left edge of the next button in page coordinates; a scroll of 50 puts the first
    // button at -50.
    double x = -scroll.value_or(stripScroll_);
    std::optional<double> groupLeft;
    int inGroup = 0;
    for (const auto& [key, offset] : offsets) {
        if (isCategoryKey(key)) {
            if (!groupLeft) groupLeft = x;
            const QRectF box(*groupLeft + kComposerMetrics.emoji.packButton * inGroup++, 0, kComposerMetrics.emoji.packButton, kComposerMetrics.emoji.stripHeight);
            // The boxes keep their full size and place while the clip cuts them to the group. With
            // buttons of 40 and a group now 100 wide, the third category spans 80 to 120 and shows
            // 20 of it, and the fourth, at 120, is left out.
            const QRectF clip = box.intersected(QRectF(*groupLeft, 0, group, kComposerMetrics.emoji.stripHeight));
            if (clip.width() > 0.5) out.push_back({key, box, clip});
            continue;
        }
        // The first key after the categories ends the group. It continues from the group's shown
        // width, not from the sum of its buttons, so the packs slide along as the group folds.
        if (groupLeft) {
            x = *groupLeft + group;
            groupLeft.reset();
        }
        const QRectF box(x, 0, kComposerMetrics.emoji.packButton, kComposerMetrics.emoji.stripHeight);
        out.push_back({key, box, box});
        x += kComposerMetrics.emoji.packButton;
    }
    return out;
}

double EmojiPage::categoryGroupWidth() const { return stripPlaced_ ? groupWidth_ : groupTarget(); }

std::vector<QString> EmojiPage::stripKeys() const {
    std::vector<QString> keys;
    for (const StripButton& b : stripLayout()) keys.push_back(b.key);
    return keys;
}

// In the same order as stripKeys(), so one index fits both lists; the tooltip code relies on this.
std::vector<QRectF> EmojiPage::stripButtons() const {
    std::vector<QRectF> out;
    for (const StripButton& b : stripLayout()) out.push_back(b.box);
    return out;
}

double EmojiPage::groupTarget() const {
    // All categories while one is current, else the first alone.
    int categories = 0;
    for (const auto& [key, offset] : grid_->layout().offsets)
        if (isCategoryKey(key)) ++categories;
    const bool all = isCategoryKey(grid_->currentSection());
    // With eight categories this is 8 button widths while one of them is current and 1 while a
    // pack or the recent list is. The min gives 0 when there are no categories yet.
    return kComposerMetrics.emoji.packButton * (all ? categories : std::min(categories, 1));
}

// Brings the strip in line with the grid's current section; the grid's section callback runs it.
// Without packs the buttons always fit the width, so running motions are dropped and the scroll
// returns to 0.
void EmojiPage::centreCurrent() {
    if (grid_->shownPacks().empty()) {
        groupMotion_ = {};
        scrollMotion_ = {};
        stripScroll_ = 0;
        return;
    }
    // The first placing, a hidden page and switched-off chat motion all jump to the end state
    // instead of moving there.
    const bool moving = stripPlaced_ && isVisible() && PowerSavingScope::chatMotionOf(this);
    // The group widens or narrows to its new width.
    const double group = groupTarget();
    if (moving) {
        motion(groupMotion_, kComposerMetrics.emoji.stripWidthMs, groupWidth_, group, [this](double v) { groupWidth_ = v; });
    } else {
        groupMotion_ = {};
        groupWidth_ = group;
    }
    // The current button moves to the middle, by the strip as it will stand.
    const auto settled = stripLayout(group, 0.0);
    double rowWidth = 0;
    for (const StripButton& b : settled) rowWidth = std::max(rowWidth, b.box.right());
    // The strip was measured at scroll 0, so its farthest right edge is the full width of the row.
    // A row of 900 on a page of 400 can scroll by 500 at most.
    const double most = std::max(0.0, rowWidth - width());
    // The present scroll, brought into range, stays the target if the current section has no
    // button. Otherwise the button's centre goes to the middle: on a page 400 wide with a limit of
    // 500, a centre at 300 gives 100, and one at 850 gives 650, cut to 500.
    double target = std::clamp(stripScroll_, 0.0, most);
    for (const StripButton& b : settled)
        if (b.key == grid_->currentSection()) target = std::clamp(b.box.center().x() - width() / 2.0, 0.0, most);
    if (moving) {
        motion(scrollMotion_, kComposerMetrics.emoji.scrollMs, stripScroll_, target, [this](double v) { stripScroll_ = v; });
    } else {
        scrollMotion_ = {};
        stripScroll_ = target;
    }
    // From here on the layout uses groupWidth_ instead of the target width, so this must come
    // after groupWidth_ has been set or its motion started.
    stripPlaced_ = true;
}

// Moves one value from its present state to a target on the animation ticker. The subscription
// lives in slot, so a new motion for the same slot takes the place of the old one. The listener
// keeps a reference to slot, which must therefore be a member of the page and not a local
// variable.
void EmojiPage::motion(Subscription& slot, double ms, double from, double to, std::function<void(double)> apply) {
    if (from == to) {
        slot = {};
        apply(to);
        return;
    }
    auto elapsed = std::make_shared<double>(0);
    slot = AnimationTicker::of(this).listen([this, &slot, ms, from, to, apply = std::move(apply), elapsed](double step) {
        *elapsed += step;
        // Time past the end counts as 1, so the last step lands exactly on the target. The curve
        // is fast at first: at half the time, 1 - 0.5^5 puts the value about 97% of the way.
        const double t = std::min(1.0, *elapsed / ms);
        apply(from + (to - from) * (1 - std::pow(1 - t, 5)));  // ease-out quint
        update(0, 0, width(), kComposerMetrics.emoji.stripHeight);
        if (t >= 1) slot.cancel();
    });
}

// The farthest scroll at the group width of this moment, which may be in motion. A row narrower
// than the page gives 0.
double EmojiPage::stripScrollMost() const {
    double rowWidth = 0;
    for (const StripButton& b : stripLayout(std::nullopt, 0.0)) rowWidth = std::max(rowWidth, b.box.right());
    return std::max(0.0, rowWidth - width());
}

void EmojiPage::wheelEvent(QWheelEvent* event) {
    // Only a strip with packs scrolls, and only under the pointer; other wheel events go to the
    // default handling.
    if (grid_->shownPacks().empty() || event->position().y() > kComposerMetrics.emoji.stripHeight) {
        QWidget::wheelEvent(event);
        return;
    }
    // A running move to the centre would overwrite the user's scroll at its next step, so it ends
    // here.
    scrollMotion_ = {};
    // Touchpads report pixels. A plain wheel reports angles, where one notch is usually 120, and a
    // quarter of that moves the strip by 30 pixels.
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    // A sideways movement is preferred; without one, an up or down turn moves the strip sideways.
    stripScroll_ = std::clamp(stripScroll_ - (d.x() != 0 ? d.x() : d.y()), 0.0, stripScrollMost());
    update(0, 0, width(), kComposerMetrics.emoji.stripHeight);
}

void EmojiPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStrip(p);
}

void EmojiPage::paintStrip(QPainter& p) {
    const Theme& theme = Theme::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto layout = stripLayout();
    const QString current = grid_->currentSection();
    const bool packs = !grid_->shownPacks().empty();
    std::vector<QString> keys;
    std::vector<QRectF> buttons;
    for (const StripButton& b : layout) {
        keys.push_back(b.key);
        buttons.push_back(b.box);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // A category half out of the moving group shows only its part inside.
        p.save();
        p.setClipRect(layout[i].clip);
        // The loop body can leave early with continue, so a destructor puts the painter's clip
        // back on either way out.
        struct Restore {
            QPainter& p;
            ~Restore() { p.restore(); }
        } restore{p};
        const bool chosen = keys[i] == current;
        const bool pack = keys[i].startsWith(QLatin1String("pack:"));
        const QRectF box = packs ? QRectF(buttons[i].center() - QPointF(15, 15), QSizeF(30, 30))
                                 : QRectF(buttons[i].center().x() - 20, buttons[i].center().y() - 14, 40, 28);
        // With packs the box is 30 square: a radius of 15 makes a circle for recent and
        // categories, and 8 a rounded square for a pack. Without packs, 14 is half the height of
        // 28 and makes a pill.
        const double radius = packs ? (pack ? 8 : 15) : 14;
        if (chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.panelTabPill);
            p.drawRoundedRect(box, radius, radius);
        }
        if (!pack) {
            paintGlyph(p, box, emojiSectionGlyph(keys[i]), chosen ? theme.colors.panelIconActive : theme.colors.panelIcon,
                       packs ? 24 : 20);
            continue;
        }
        // A pack shows its first sticker.
        const QString name = keys[i].mid(5);
        for (const StickerPack& shown : grid_->shownPacks()) {
            if (shown.name != name || shown.stickers.empty()) continue;
            const RecentCustomEmoji first = panels::customEmojiOf(shown.stickers.front());
            const QRectF picture(box.center() - QPointF(12, 12), QSizeF(24, 24));
            // Without sticker art the first sticker is shown as its plain emoji text.
            if (auto art = grid_->art()) {
                art->paint(p, customEmojiStill(first), picture, theme,
                           first.repaint ? std::optional<QColor>(theme.colors.text) : std::nullopt);
            } else {
                QFont font(QString::fromLatin1(kEmojiFamily));
                font.setPixelSize(18);
                p.setFont(font);
                p.setPen(theme.colors.text);
                p.drawText(picture, Qt::AlignCenter, shown.stickers.front().emoji);
            }
            break;
        }
    }
}

void EmojiPage::mouseReleaseEvent(QMouseEvent* event) {
    // Tests the clip and not the box: a category that is partly folded away reaches under the next
    // button, and a click there belongs to that button.
    for (const StripButton& b : stripLayout())
        if (b.clip.contains(event->position())) {
            scrollToSection(b.key);
            return;
        }
}

bool EmojiPage::event(QEvent* event) {
    if (event->type() == QEvent::Resize) grid_->setGeometry(0, kComposerMetrics.emoji.stripHeight, width(), std::max(0, height() - kComposerMetrics.emoji.stripHeight));
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto keys = stripKeys();
        const auto buttons = stripButtons();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (buttons[i].contains(help->pos())) {
                QString title = emojiSectionTitle(AppLocalizations::of(this), keys[i]);
                for (const StickerPack& pack : grid_->shownPacks())
                    if (keys[i] == QStringLiteral("pack:") + pack.name) title = pack.title;
                QToolTip::showText(help->globalPos(), title, this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- the grid --------------------------------------------------------------

EmojiGrid::EmojiGrid(EmojiPageUses uses, ComposerController& controller, ComposerMemoryController* memory,
                     std::shared_ptr<Clock> clock, QWidget* parent)
    : QAbstractScrollArea(parent), uses_(std::move(uses)), controller_(controller), memory_(memory),
      clock_(std::move(clock)),
      glyphs_(600) {
    setObjectName(QStringLiteral("emoji-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the wheel and the strip scroll it
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    const Theme& theme = Theme::of(this);
    search_ = new QLineEdit(viewport());
    search_->setObjectName(QStringLiteral("emoji-search"));
    search_->setPlaceholderText(AppLocalizations::of(this).text("emojiSearch"));
    search_->setFrame(false);
    search_->setFont(theme.text.searchText.font());
    // The left margin of 36 keeps the text clear of the search icon, which paintEvent draws in a
    // square of that size. The field's own base colour is transparent below, because its rounded
    // box is painted by the grid.
    search_->setTextMargins(36, 0, 12, 0);
    QPalette colours = search_->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, theme.text.searchText.colorOr(theme.colors.text));
    colours.setColor(QPalette::PlaceholderText, theme.colors.panelSearchHint);
    search_->setPalette(colours);
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(search_, &QLineEdit::textChanged, this, [this] { onQuery(); });
    search_->installEventFilter(this);
    // The recent list stays as it was when the page started.
    if (memory_) recentAll_ = memory_->memory().recentAll();
    takeRecent();
    // Without recent emoji there is no "recent" section, so the page starts at the first category.
    current_ = recent_.isEmpty() ? QStringLiteral("smileys") : QStringLiteral("recent");
}

// Fills two lists that run side by side: recentCustom_[i] holds the custom emoji of recent_[i], or
// nothing for a plain one, so both must grow together. The result depends on index_ and use_,
// which is why this runs again when either is set.
void EmojiGrid::takeRecent() {
    recent_.clear();
    recentCustom_.clear();
    for (const RecentEmoji& recent : recentAll_) {
        if (recent.emoji) {
            // A recent emoji that the catalog knows offers its tones.
            auto it = index_.constFind(*recent.emoji);
            recent_.append(it != index_.constEnd() ? *it : EmojiEntry{*recent.emoji, {}});
            recentCustom_.emplace_back();
        } else if (recent.custom && use_ != panels::CustomEmojiUse::none) {
            recent_.append(EmojiEntry{recent.custom->emoji.alt, {}});
            recentCustom_.emplace_back(*recent.custom);
        }
    }
}

void EmojiGrid::setCustomEmoji(panels::CustomEmojiUse use, std::optional<QString> account,
                               std::function<void(const RecentCustomEmoji&)> insert) {
    use_ = use;
    account_ = std::move(account);
    insertCustom_ = std::move(insert);
    // The old subscription is dropped first, so that packs from an earlier call no longer reach
    // the grid while the new state is set up.
    packsWatch_ = Subscription();
    const bool custom = use_ != panels::CustomEmojiUse::none;
    // The art is made once and kept for later calls, also when custom emoji are turned off in
    // between.
    if (!art_ && custom && uses_.art) {
        art_ = uses_.art();
        if (art_) {
            connect(art_.get(), &StickerArt::changed, viewport(), qOverload<>(&QWidget::update));
            // The page paints the packs' pictures in its strip with this same art, so it has to
            // redraw as well when a picture arrives.
            if (parentWidget()) connect(art_.get(), &StickerArt::changed, parentWidget(), qOverload<>(&QWidget::update));
        }
    }
    // No art (no chat service) or no packs given: no packs.
    if (art_ && custom && uses_.packs) {
        packsWatch_ = uses_.packs.listen([this](const panels::EmojiPacks& packs) { takePacks(packs); });
        packs_ = uses_.packs();
    } else {
        packs_ = {};
    }
    // Needs the new use_, and must come before rebuild(), which copies the recent lists into a
    // block.
    takeRecent();
    if (recent_.isEmpty() && current_ == QLatin1String("recent")) current_ = QStringLiteral("smileys");
    rebuild();
}

void EmojiGrid::takePacks(const panels::EmojiPacks& packs) {
    // An equal value stops here, which spares a rebuild and a new centring of the strip.
    if (packs == packs_) return;
    packs_ = packs;
    rebuild();
    if (onSectionChanged) onSectionChanged();
}

bool EmojiGrid::locked() const {
    // An unknown Premium state locks as well: an empty optional and false both differ from an
    // optional that holds true.
    return use_ == panels::CustomEmojiUse::telegram && packs_.telegramPremiumFor(account_) != std::optional<bool>(true);
}

EmojiGrid::~EmojiGrid() = default;

void EmojiGrid::setCatalog(const EmojiCatalog& catalog) {
    catalog_ = catalog;
    // The index must be in place before takeRecent(), which looks up the skin tones of the recent
    // emoji in it.
    index_ = catalog.index();
    takeRecent();
    rebuild();
}

// Builds the list of blocks from the catalog, the packs, the recent lists and the query, then has
// relayout() place them. Whatever changes one of these must call this, since painting and hit
// tests read the blocks alone. Without a catalog there are no blocks and the grid shows just its
// search field.
void EmojiGrid::rebuild() {
    blocks_.clear();
    if (!catalog_) {
        relayout();
        return;
    }
    const AppLocalizations l10n = AppLocalizations::of(this);
    shownPacks_ = use_ == panels::CustomEmojiUse::none ? std::vector<StickerPack>() : packs_.packs;
    // A pack's stickers as cells: placeholders beside their custom emoji.
    auto customBlock = [](QString title, QString prefix, const std::vector<RecentCustomEmoji>& emoji) {
        // entries and custom get the same length here. Blocks of catalog emoji leave custom empty,
        // so code that reads custom[i] first checks its size.
        Block block{std::move(title), std::move(prefix), {}, 0, {}};
        for (const RecentCustomEmoji& e : emoji) {
            block.entries.append(EmojiEntry{e.emoji.alt, {}});
            block.custom.emplace_back(e);
        }
        return block;
    };
    if (!query_.isEmpty()) {
        const QList<EmojiEntry> found = catalog_->search(query_);
        // Pack emoji standing for a found emoji lead, up to 48.
        std::set<QString> matched;
        // The search runs over the catalog only; a pack's sticker is matched by the emoji it
        // stands for, in the same reduced form.
        for (const EmojiEntry& entry : found) matched.insert(emojiMatchForm(entry.emoji));
        std::vector<RecentCustomEmoji> custom;
        if (!found.isEmpty())
            for (const StickerPack& pack : shownPacks_)
                for (const Sticker& sticker : pack.stickers)
                    if (custom.size() < kCustomMatches && matched.count(emojiMatchForm(sticker.emoji)))
                        custom.push_back(panels::customEmojiOf(sticker));
        if (!custom.empty()) blocks_.push_back(customBlock(QString(), QStringLiteral("found"), custom));
        // Added last even when nothing was found: relayout() and paintEvent() look at the entries
        // of the last block to decide on the "none found" text.
        blocks_.push_back(Block{QString(), QStringLiteral("emoji"), found, 0, {}});
    } else {
        // Same order as in emojiGridLayout, so the tops set in relayout() agree with the section
        // offsets.
        if (!recent_.isEmpty()) blocks_.push_back(Block{QString(), QStringLiteral("recent"), recent_, 0, recentCustom_});
        for (const EmojiCategory& category : catalog_->categories)
            blocks_.push_back(Block{emojiSectionTitle(l10n, category.id), QStringLiteral("emoji"), category.entries, 0, {}});
        for (const StickerPack& pack : shownPacks_) {
            std::vector<RecentCustomEmoji> emoji;
            for (const Sticker& sticker : pack.stickers) emoji.push_back(panels::customEmojiOf(sticker));
            blocks_.push_back(customBlock(pack.title.isEmpty() ? pack.name : pack.title, QStringLiteral("pack"), emoji));
        }
    }
    relayout();
}

void EmojiGrid::relayout() {
    const double width = viewport()->width();
    // The section offsets are the whole grid's, also while searching, so a
    // strip button finds its section.
    layout_ = catalog_ ? emojiGridLayout(width, int(recent_.size()), catalog_->categories, shownPacks_)
                       : emojiGridLayout(width, 0, {});
    double y = kComposerMetrics.emoji.searchRow;
    for (Block& block : blocks_) {
        // The top of a block is its first row of cells and the title lies above it, whereas the
        // section offset points to the title. A scroll to a section thus shows the title too.
        if (!block.title.isEmpty()) y += kComposerMetrics.emoji.titleRow;
        block.top = y;
        y += emojiRows(block.entries.size(), layout_.columns) * layout_.cell;
    }
    // Room for the "none found" line, which is painted 24 below the search row and is 24 high.
    if (!query_.isEmpty() && !blocks_.empty() && blocks_.back().entries.isEmpty()) y += 24 + 24;
    // During a search only the results count; the full layout's height would let the user scroll
    // far into empty space.
    layout_.height = query_.isEmpty() ? std::max(layout_.height, y) : y;
    // Rounded up so that a last fraction of a pixel can still be reached. A grid shorter than the
    // viewport gets a range of 0 and does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(layout_.height)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(int(layout_.cell));
    placeSearch();
    viewport()->update();
}

void EmojiGrid::placeSearch() {
    const int scroll = verticalScrollBar()->value();
    // The field is a real child widget, so it has to be moved by hand at each scroll. The numbers
    // are those of the box in paintEvent and must stay equal to them.
    search_->setGeometry(10, 8 - scroll, std::max(0, viewport()->width() - 20), 36);
}

void EmojiGrid::onQuery() {
    const QString query = search_->text().trimmed();
    // Typing a space before or after the query changes nothing, so the results and the scroll
    // position stay.
    if (query == query_) return;
    query_ = query;
    rebuild();
    verticalScrollBar()->setValue(0);
}

// A tone chosen earlier is remembered under the base emoji, so entries are looked up by that and
// not by the toned form. Without a memory, or without a choice, the base is shown.
QString EmojiGrid::shownOf(const EmojiEntry& entry) const {
    if (memory_) {
        const auto& tones = memory_->memory().skinTones;
        if (auto it = tones.find(entry.emoji); it != tones.end()) return it->second;
    }
    return entry.emoji;
}

const QPixmap& EmojiGrid::glyph(const QString& text) {
    const qreal dpr = devicePixelRatioF();
    const int side = int(std::floor(layout_.cell));
    // The size and the pixel ratio are part of the key, so a picture made for another cell size or
    // screen is not used again by mistake.
    const QString key = text + QLatin1Char('|') + QString::number(side) + QLatin1Char('|') + QString::number(dpr);
    if (QPixmap* hit = glyphs_.object(key)) return *hit;
    // Colour emoji are bitmaps: drawing one scaled is slow, so each is
    // drawn once per size and kept.
    auto* pixmap = new QPixmap(QSize(side, side) * dpr);
    pixmap->setDevicePixelRatio(dpr);
    pixmap->fill(Qt::transparent);
    {
        QPainter p(pixmap);
        const Theme& theme = Theme::of(this);
        p.setFont(emojiCellFont(theme.text.composerEmoji));
        p.setPen(theme.text.composerEmoji.colorOr(theme.colors.text));
        p.drawText(QRect(0, 0, side, side), Qt::AlignCenter | Qt::TextDontClip, emojiDrawn(text));
    }
    // The cache takes over the pixmap and may delete older ones at a later insert, so a caller
    // should draw the returned reference at once and not keep it.
    glyphs_.insert(key, pixmap);
    return *glyphs_.object(key);
}

void EmojiGrid::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    p.fillRect(event->rect(), theme.colors.panelBackground);
    p.setRenderHint(QPainter::Antialiasing);
    const double scroll = verticalScrollBar()->value();
    // Block tops are measured from the top of the whole grid, so the area to repaint is converted
    // to that scale once and compared with them directly.
    const double viewTop = event->rect().top() + scroll;
    const double viewBottom = event->rect().bottom() + scroll + 1;
    // The search field's box scrolls with the grid.
    const QRectF field(10, 8 - scroll, std::max(0, viewport()->width() - 20), 36);
    if (field.bottom() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.panelSearchField);
        p.drawRoundedRect(field, 18, 18);
        paintGlyph(p, QRectF(field.left(), field.top(), 36, 36), Glyph::search, theme.colors.searchIcon, 20);
    }
    if (!catalog_) return;
    if (!query_.isEmpty() && (blocks_.empty() || blocks_.back().entries.isEmpty())) {
        p.setFont(theme.text.composerSection.font());
        p.setPen(theme.text.composerSection.colorOr(theme.colors.panelSectionText));
        p.drawText(QRectF(0, kComposerMetrics.emoji.searchRow + 24 - scroll, viewport()->width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                   AppLocalizations::of(this).text("emojiNoneFound"));
        return;
    }
    const int columns = layout_.columns;
    const double cell = layout_.cell;
    const QFont titleFont = theme.text.composerSection.font();
    for (const Block& block : blocks_) {
        const double bottom = block.top + emojiRows(block.entries.size(), columns) * cell;
        // The title stands in the titleRow above block.top, so it is tested apart from the cells:
        // it can be in view while the first row of cells is still below the edge.
        if (!block.title.isEmpty() && block.top - kComposerMetrics.emoji.titleRow < viewBottom && block.top > viewTop) {
            p.setFont(titleFont);
            p.setPen(theme.text.composerSection.colorOr(theme.colors.panelSectionText));
            const QRectF titleBox(12, block.top - kComposerMetrics.emoji.titleRow + 10 - scroll, viewport()->width() - 24,
                                  kComposerMetrics.emoji.titleRow - 10);
            p.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop,
                       p.fontMetrics().elidedText(block.title, Qt::ElideRight, int(titleBox.width())));
        }
        if (bottom < viewTop || block.top > viewBottom) continue;
        // Visits only the rows that touch the repainted area. With cells of 40, a block top of 100
        // and an area from 300 to 700, these are rows 5 to 15, or fewer if the block ends sooner.
        const int firstRow = std::max(0, int((viewTop - block.top) / cell));
        const int lastRow = std::min(emojiRows(block.entries.size(), columns) - 1, int((viewBottom - block.top) / cell));
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int col = 0; col < columns; ++col) {
                const qsizetype i = qsizetype(row) * columns + col;
                if (i >= block.entries.size()) break;
                const QPointF at(col * cell, block.top + row * cell - scroll);
                if (std::size_t(i) < block.custom.size() && block.custom[std::size_t(i)]) {
                    const RecentCustomEmoji& emoji = *block.custom[std::size_t(i)];
                    // The picture is 6 smaller than its cell and centred, which leaves 3 on each
                    // side; the max keeps a tiny cell from giving a negative size.
                    const double side = std::max(1.0, cell - 6);
                    const QRectF picture(at + QPointF((cell - side) / 2, (cell - side) / 2), QSizeF(side, side));
                    if (art_) {
                        // Emoji that take the text colour are drawn in it.
                        art_->paint(p, customEmojiStill(emoji), picture, theme,
                                    emoji.repaint ? std::optional<QColor>(theme.colors.text) : std::nullopt);
                    } else {
                        // Without art the emoji's alternative text is drawn like a normal emoji.
                        p.drawPixmap(at, glyph(emoji.emoji.alt));
                    }
                    continue;
                }
                p.drawPixmap(at, glyph(shownOf(block.entries[i])));
            }
        }
    }
}

bool EmojiGrid::eventFilter(QObject* watched, QEvent* event) {
    // The controller is told when the search field takes or loses the focus. The event is then
    // passed on, so the field still handles it as usual.
    if (watched == search_ && event->type() == QEvent::FocusIn) controller_.setSearching(true);
    if (watched == search_ && event->type() == QEvent::FocusOut) controller_.setSearching(false);
    return QAbstractScrollArea::eventFilter(watched, event);
}

void EmojiGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The cell size follows the width, so pictures of the old size would mostly just take up room
    // in the cache.
    glyphs_.clear();
    relayout();
}

void EmojiGrid::scrollContentsBy(int, int) {
    placeSearch();
    viewport()->update();
    // After a strip tap the tapped section stays current while the grid scrolls past others on its
    // way. It also stays so when a short last section cannot reach the top.
    if (pinned_) return;
    // An empty result, as near the top without recent emoji, leaves the current section as it is.
    if (auto at = emojiSectionAt(layout_, verticalScrollBar()->value()); at && *at != current_) {
        current_ = *at;
        if (onSectionChanged) onSectionChanged();
    }
}

void EmojiGrid::wheelEvent(QWheelEvent* event) {
    pinned_.reset();  // a user scroll unpins the tapped section
    QAbstractScrollArea::wheelEvent(event);
}

void EmojiGrid::scrollToSection(const QString& key) {
    const auto it = std::find_if(layout_.offsets.begin(), layout_.offsets.end(),
                                 [&key](const auto& entry) { return entry.first == key; });
    if (it == layout_.offsets.end()) return;
    double offset = it->second;
    // Clearing the text runs onQuery(), which rebuilds the grid and sets the scroll to 0. It must
    // happen before the start value and the maximum are read below, since both change with it.
    if (!search_->text().isEmpty()) {
        search_->clear();  // the whole grid comes back; its offsets are the ones above
    }
    // Set after the clearing above, whose own scrolling may have changed the current section.
    pinned_ = key;
    current_ = key;
    if (onSectionChanged) onSectionChanged();
    const double from = verticalScrollBar()->value();
    // A section near the end may start below the last scroll position; the grid then stops at its
    // end.
    const double to = std::min(offset, double(verticalScrollBar()->maximum()));
    // Power saving's chat motion off: the grid jumps, as the strip does.
    if (!PowerSavingScope::chatMotionOf(this)) {
        scrollMotion_.reset();
        verticalScrollBar()->setValue(int(std::lround(to)));
        return;
    }
    auto elapsed = std::make_shared<double>(0);
    auto motion = std::make_shared<Subscription>();
    *motion = AnimationTicker::of(this).listen([this, from, to, elapsed](double ms) {
        *elapsed += ms;
        const double t = std::min(1.0, *elapsed / kComposerMetrics.emoji.scrollMs);
        const double eased = 1 - std::pow(1 - t, 5);  // ease-out quint
        verticalScrollBar()->setValue(int(std::lround(from + (to - from) * eased)));
        if (t >= 1) scrollMotion_.reset();
    });
    // Takes the place of an earlier scroll that is still running, so that two of them do not pull
    // the bar to different places.
    scrollMotion_ = motion;
}

// Finds the cell under a point of the viewport by the arithmetic that paintEvent uses to place the
// cells. Titles, the search row and the free space after a block's last entry give nothing.
std::optional<EmojiGrid::Hit> EmojiGrid::hitAt(QPoint point) const {
    if (!catalog_) return std::nullopt;
    const double y = point.y() + verticalScrollBar()->value();
    const int col = int(point.x() / layout_.cell);
    if (point.x() < 0 || col >= layout_.columns) return std::nullopt;
    for (const Block& block : blocks_) {
        if (y < block.top) continue;
        const int row = int((y - block.top) / layout_.cell);
        const qsizetype i = qsizetype(row) * layout_.columns + col;
        if (i >= block.entries.size()) {
            // Tells an empty cell from a point below the block. With 10 entries in 8 columns,
            // column 5 of row 1 is index 13: past the entries but inside the block's 2 rows, so
            // there is no hit. From row 2 on, the next block is tried.
            if (row < emojiRows(block.entries.size(), layout_.columns)) return std::nullopt;
            continue;
        }
        const QRect cell(int(col * layout_.cell), int(block.top + row * layout_.cell - verticalScrollBar()->value()),
                         int(layout_.cell), int(layout_.cell));
        std::optional<RecentCustomEmoji> custom;
        if (std::size_t(i) < block.custom.size()) custom = block.custom[std::size_t(i)];
        // A custom emoji keeps its own text; a remembered skin tone applies to plain emoji alone.
        return Hit{block.entries[i], custom ? block.entries[i].emoji : shownOf(block.entries[i]), cell, custom};
    }
    return std::nullopt;
}

// The first match wins, so an emoji that is also in the recent list gives its cell there. The
// rectangle is in viewport coordinates and may lie outside the visible part.
std::optional<QRect> EmojiGrid::cellOf(const QString& base) const {
    for (const Block& block : blocks_) {
        for (qsizetype i = 0; i < block.entries.size(); ++i) {
            if (block.entries[i].emoji != base) continue;
            // A custom emoji's entry holds its alternative text, which can equal the base emoji
            // asked for, so such cells are passed over.
            if (std::size_t(i) < block.custom.size() && block.custom[std::size_t(i)]) continue;
            const int row = int(i / layout_.columns);
            const int col = int(i % layout_.columns);
            return QRect(int(col * layout_.cell), int(block.top + row * layout_.cell - verticalScrollBar()->value()),
                         int(layout_.cell), int(layout_.cell));
        }
    }
    return std::nullopt;
}

void EmojiGrid::write(const EmojiEntry& entry, const QString& shown) {
    controller_.insert(shown);
    // takeRecent() finds the catalog entry and shownOf() the tone by the base, so a toned form
    // stored here would match neither.
    if (memory_) memory_->useEmoji(entry.emoji);  // the base emoji, also for a toned form
}

// Names a cell by its kind: "recent-custom-" or "custom-emoji-" with pack and id for a custom
// emoji, and the block's prefix with the base emoji for a plain one. Found and pack blocks share
// the second form, but they are not built together.
QString EmojiGrid::cellKey(const Block& block, qsizetype i) const {
    if (std::size_t(i) < block.custom.size() && block.custom[std::size_t(i)]) {
        const RecentCustomEmoji& e = *block.custom[std::size_t(i)];
        const QString prefix = block.prefix == QLatin1String("recent") ? QStringLiteral("recent-custom-")
                                                                        : QStringLiteral("custom-emoji-");
        return prefix + e.pack + QLatin1Char('-') + e.id;
    }
    return block.prefix + QLatin1Char('-') + block.entries[i].emoji;
}

std::optional<QRect> EmojiGrid::customCellOf(const QString& key) const {
    for (const Block& block : blocks_) {
        for (qsizetype i = 0; i < block.entries.size(); ++i) {
            if (cellKey(block, i) != key) continue;
            const int row = int(i / layout_.columns);
            const int col = int(i % layout_.columns);
            return QRect(int(col * layout_.cell), int(block.top + row * layout_.cell - verticalScrollBar()->value()),
                         int(layout_.cell), int(layout_.cell));
        }
    }
    return std::nullopt;
}

void EmojiGrid::writeCustom(const RecentCustomEmoji& emoji) {
    // Checked before anything else, so a locked emoji is neither inserted nor added to the recent
    // ones.
    if (locked()) {
        // Telegram takes custom emoji only from Premium accounts.
        SnackHost::of(this)->replace(AppLocalizations::of(this).text("emojiCustomPremium"),
                                     QStringLiteral("custom-emoji-premium"));
        return;
    }
    if (insertCustom_) insertCustom_(emoji);
    if (memory_) memory_->useCustomEmoji(emoji);
}

void EmojiGrid::offerTones(const Hit& hit) {
    // Custom emoji and emoji without variants have no tones to offer, so a right click on them
    // does nothing.
    if (hit.custom || hit.entry.variants.isEmpty()) return;
    // The base comes first, so choosing it sets the emoji back to its form without a tone.
    QStringList forms{hit.entry.emoji};
    forms += hit.entry.variants;
    const QRect anchor(viewport()->mapToGlobal(hit.cell.topLeft()), hit.cell.size());
    const QScreen* screen = this->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // skinTonesRect takes the screen's left edge as 0, so the anchor is shifted there and the
    // result back. On a screen that starts at x = 1920, a cell at 2000 is handled as 80 and the
    // card then moves right by 1920.
    const QRect card = skinTonesRect(anchor.translated(-area.left(), -area.top()), int(forms.size()), area.width())
                           .translated(area.topLeft());
    if (tones_) tones_->close();
    QPointer<EmojiGrid> self(this);
    const EmojiEntry entry = hit.entry;
    auto* popup = new SkinTonesCard(forms, [self, entry](QString form) {
        if (!self) return;
        // The choice is stored first and the form written after it; the repaint then lets the
        // cells pick up the new tone through shownOf().
        if (self->memory_) self->memory_->setSkinTone(entry.emoji, form);
        self->write(entry, form);
        self->viewport()->update();
    }, this);
    popup->setGeometry(card);
    tones_ = popup;
    popup->show();
}

// Starts a press: it remembers the point and, on an emoji with tones, a timer that opens the card.
// The tap itself is carried out on release, when it is known whether the press became a hold or a
// drag. A right press needs no timer, as its release opens the card.
void EmojiGrid::mousePressEvent(QMouseEvent* event) {
    pinned_.reset();
    held_ = false;
    pressAt_ = event->position().toPoint();
    hold_.reset();
    if (event->button() == Qt::RightButton) return;
    const auto hit = hitAt(*pressAt_);
    if (!hit || hit->entry.variants.isEmpty()) return;
    hold_ = clock_->startTimer(std::chrono::milliseconds(kEmojiHoldMs), [this, at = *pressAt_] {
        hold_.reset();
        // The cell is looked up again, because the grid may have scrolled or been rebuilt under
        // the pointer in the meantime.
        if (const auto still = hitAt(at)) {
            held_ = true;
            offerTones(*still);
        }
    });
}

void EmojiGrid::mouseMoveEvent(QMouseEvent* event) {
    // The horizontal and vertical distances are added: with a drag distance of 10, a move of 6
    // right and 5 down makes 11 and ends the press. With pressAt_ empty, the release then writes
    // nothing.
    if (pressAt_ && (event->position().toPoint() - *pressAt_).manhattanLength() > QApplication::startDragDistance()) {
        hold_.reset();
        pressAt_.reset();
    }
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent* event) {
    hold_.reset();
    const bool wasHeld = held_;
    held_ = false;
    if (!pressAt_) return;
    pressAt_.reset();
    // The hold has opened the card already, so its release must not insert the emoji as well.
    if (wasHeld) return;
    // The cell under the release counts, not the one under the press; the two can differ by a
    // movement too small to be a drag.
    const auto hit = hitAt(event->position().toPoint());
    if (!hit) return;
    if (event->button() == Qt::RightButton) offerTones(*hit);
    else if (event->button() == Qt::LeftButton && hit->custom) writeCustom(*hit->custom);
    else if (event->button() == Qt::LeftButton) write(hit->entry, hit->shown);
}

} // namespace tolm

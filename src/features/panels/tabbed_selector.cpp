/*
 * Shows one page at a time under a strip of tabs, with an accent bar that follows the shown tab.
 * Page builders come from a provider; tabbedTabsOf() turns them into the tab list, and
 * buildShown() makes a page when its tab is first shown. The chosen tab and the shown one can
 * differ, since a chosen tab that is not on offer falls back to emoji. A late answer about GIFs
 * reaches refreshTabs(), which rebuilds the strip.
 */
#include "features/panels/tabbed_selector.h"

#include "data/chat_service_core.h"
#include "data/composer_memory_controller.h"
#include "data/ops/group_ops.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/ops/sticker_ops.h"
#include "data/providers.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/stickers/gif_page.h"
#include "features/stickers/panel_sending.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_page.h"
#include "features/stickers/sticker_source.h"
#include "l10n/app_localizations.h"
#include "widgets/scaled_size.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/panels_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "data/chat_exception.h"

#include <algorithm>

namespace tolm::panels {

// By default only the emoji builder is set, so tabbedTabsOf() yields a single tab.
const Provider<TabbedPages> tabbedPagesProvider(QStringLiteral("tabbedPagesProvider"), [](Ref&) {
    TabbedPages pages;
    pages.emoji = [](TabbedSelector& selector, QWidget* parent) -> QWidget* {
        return desktopEmojiPage(selector, parent);
    };
    return pages;
});

TabbedPages mediaTabbedPages(const std::shared_ptr<ChatService>& service, const GifService& gifs) {
    TabbedPages pages;
    pages.emoji = [](TabbedSelector& selector, QWidget* parent) -> QWidget* {
        return desktopEmojiPage(selector, parent);
    };
    // Both sticker groups are needed, and GIFs are decided after this, so a service lacking either
    // group leaves the emoji tab alone.
    if (!service || !service->offers(ChatGroup::stickers) || !service->offers(ChatGroup::stickerCatalogs)) return pages;
    // The picks go to the target's chat.
    pages.stickers = [](TabbedSelector& selector, QWidget* parent) -> QWidget* {
        const std::shared_ptr<StickerSource> source = selector.uses().stickerSource();
        const std::shared_ptr<StickerArt> art = selector.uses().emoji.art();
        auto* page = new StickerPage(source, art, selector.uses().clock, parent);
        page->setObjectName(QStringLiteral("tabbed-stickers"));
        // The target is read at each pick, so a page built for one chat sends to the next one
        // after setTarget(). With the page as context, the connection ends with it.
        QObject::connect(page, &StickerPage::stickerChosen, page, [&selector](const Sticker& sticker) {
            if (selector.target().sendSticker) selector.target().sendSticker(sticker);
        });
        // A pop-up stays while its search is being typed in.
        QObject::connect(page, &StickerPage::searchFocusChanged, page, [&selector](bool focused) {
            if (selector.keepOpen()) selector.keepOpen()(focused);
        });
        // The page opens its own preview, whose "Send" comes back as
        // stickerChosen: a second one here would stay behind the first.
        return page;
    };
    if (!gifs.source || !gifs.pictures) return pages;
    pages.gifs = [gifs](TabbedSelector& selector, QWidget* parent) -> QWidget* {
        auto* page = new GifPage(gifs.source, gifs.pictures, selector.uses().clock, std::nullopt, parent);
        page->setObjectName(QStringLiteral("tabbed-gifs"));
        QObject::connect(page, &GifPage::gifChosen, page, [&selector](const Gif& gif, const QString& query) {
            if (selector.target().sendGif) selector.target().sendGif(GifPick{gif.message(), query});
        });
        QObject::connect(page, &GifPage::searchFocusChanged, page, [&selector](bool focused) {
            if (selector.keepOpen()) selector.keepOpen()(focused);
        });
        return page;
    };
    // The GIF tab stands where the home server's GIF configuration is on:
    // the last answer counts, none yet (or only failures) is off.
    auto offered = std::make_shared<GifsOffered>(service);
    // The first request goes out before a selector needs the answer. The lambdas below share
    // ownership, so the object lives as long as a copy of them does.
    offered->ask();
    pages.gifsAvailable = [offered] {
        // Sends a new request only when none is running and none has succeeded. The value returned
        // is what is known now, false until an answer came.
        offered->ask();
        return offered->on;
    };
    pages.gifsAnswered = [offered](std::function<void()> changed) {
        return offered->answered.listen([changed = std::move(changed)](bool) { changed(); });
    };
    return pages;
}

TabbedSelectorUses tabbedSelectorUsesOf(ProviderContainer& container) {
    TabbedSelectorUses uses;
    uses.memory = container.read(composerMemoryProvider);
    uses.pages = watched(container, tabbedPagesProvider);
    uses.emoji = desktopEmojiUsesOf(container);
    uses.stickerSource = watched(container, stickerSourceProvider);
    uses.clock = container.read(clockProvider);
    return uses;
}

GifsOffered::GifsOffered(std::shared_ptr<ChatService> service) : service_(std::move(service)) {}

void GifsOffered::ask() {
    if (asking_ || answered_ || !service_) return;
    asking_ = true;
    // The lambda captures nothing and takes the object as a parameter: a coroutine's parameters
    // are copied into its frame, while captures would stay in the temporary lambda, gone after
    // this statement.
    tasks_.spawn([](GifsOffered* self) -> QCoro::Task<> {
        try {
            QCoro::Task<GifConfig> reading = self->service_->stickerCatalogs().gifConfig(false);
            const GifConfig config = co_await self->tasks_.run(std::move(reading));
            // Both fields are set before the emit, because a listener that refreshes its tabs
            // calls gifsAvailable(), and so ask(), from inside it: it must read the new value and
            // start no second request.
            self->on = config.enabled;
            self->answered_ = true;
            self->answered.emit(self->on);
        } catch (const ChatException&) {
            // Asked again when the panel is next made.
        }
        // Reached after a caught failure too; answered_ is then still false, so the next ask()
        // tries again.
        self->asking_ = false;
    }(this));
}

// The order here is the order on the strip. Testing for the GIF tab calls gifsAvailable(), which
// may send a request.
std::vector<ComposerTab> tabbedTabsOf(const TabbedPages& pages) {
    std::vector<ComposerTab> tabs;
    if (pages.emoji) tabs.push_back(ComposerTab::emoji);
    if (pages.stickers) tabs.push_back(ComposerTab::stickers);
    if (pages.gifs && pages.gifsAvailable && pages.gifsAvailable()) tabs.push_back(ComposerTab::gif);
    return tabs;
}

// A remembered GIF tab with only emoji and stickers on offer shows emoji. The caller's choice is
// untouched, so GIFs show once their tab appears.
ComposerTab tabbedShownTab(ComposerTab chosen, const std::vector<ComposerTab>& tabs) {
    return std::find(tabs.begin(), tabs.end(), chosen) != tabs.end() ? chosen : ComposerTab::emoji;
}

// Centres the bar in its tab's cell: width 300, three tabs, index 1 and a label 40 wide give a
// cell of 100 and x = 100 + 30 = 130. With no tabs the whole width is one cell, which avoids
// dividing by zero.
QRectF tabbedBarRect(double width, int count, int index, double labelWidth) {
    const double cell = count > 0 ? width / count : width;
    return QRectF(index * cell + (cell - labelWidth) / 2, kPanelsMetrics.selector.barTop, labelWidth,
                  kPanelsMetrics.selector.barHeight);
}

namespace {

int positionOf(ComposerTab tab, const std::vector<ComposerTab>& tabs) {
    const auto it = std::find(tabs.begin(), tabs.end(), tab);
    return it == tabs.end() ? -1 : int(it - tabs.begin());
}

QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}

// The accent bar under the shown tab's label, its top corners rounded by 2.
class TabBar final : public QWidget {
public:
    explicit TabBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tabbed-bar"));
        // The bar lies above the strip, so without this it would take clicks meant for the cell
        // under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        const double corner = 2 * interfaceScaleOf(this);
        path.addRoundedRect(r, corner, corner);
        path.addRect(r.adjusted(0, r.height() / 2, 0, 0));
        painter.fillPath(path.simplified(), Theme::of(this).colors.accent);
    }
};

// One tab's clickable cell over the strip.
class TabCell final : public QWidget {
public:
    TabCell(ComposerTab tab, std::function<void(ComposerTab)> choose, QWidget* parent)
        : QWidget(parent), tab_(tab), choose_(std::move(choose)) {
        setObjectName(QStringLiteral("tabbed-tab-") + composerTabName(tab));
        setCursor(Qt::PointingHandCursor);
    }
    ComposerTab tab() const { return tab_; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) choose_(tab_);
    }

private:
    ComposerTab tab_;
    std::function<void(ComposerTab)> choose_;
};

} // namespace

// The strip: the labels, the separator under them and a cell per tab.
class TabbedSelector::Strip final : public QWidget {
public:
    explicit Strip(TabbedSelector& owner) : QWidget(&owner), owner_(owner) {}

    void rebuild() {
        // Deletes the cells at once, so this must not run from a cell's own mouse press. choose(),
        // which does run from there, only repaints the strip.
        qDeleteAll(cells_);
        cells_.clear();
        for (ComposerTab tab : owner_.tabs()) {
            auto* cell = new TabCell(tab, [this](ComposerTab t) { owner_.choose(t); }, this);
            // A child added to a parent that is already visible stays hidden until shown, as when
            // the GIF tab arrives late.
            cell->show();
            cells_.push_back(cell);
        }
        place();
    }
    void place() {
        const int n = int(cells_.size());
        for (int i = 0; i < n; ++i) {
            const double cell = double(width()) / n;
            cells_[i]->setGeometry(QRectF(i * cell, 0, cell, height()).toRect());
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // The labels are painted here and the cells above them paint nothing, so each label shows
    // through. Both split the width evenly by tab count, which keeps labels and click areas
    // together.
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter painter(this);
        const auto& tabs = owner_.tabs();
        const int n = int(tabs.size());
        const ComposerTab shown = owner_.shownTab();
        painter.setFont(theme.text.sectionHeader.font());
        const QFontMetricsF metrics(painter.font());
        for (int i = 0; i < n; ++i) {
            const double cell = double(width()) / n;
            const QRectF box(i * cell, 12 * interfaceScaleOf(this), cell, metrics.height());
            painter.setPen(tabs[i] == shown ? theme.colors.accent : theme.colors.textSecondary);
            const QString label = metrics.elidedText(owner_.labelOf(tabs[i]), Qt::ElideRight, cell);
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);
        }
        painter.fillRect(QRectF(0, height() - 1, width(), 1), theme.colors.divider);
    }

private:
    TabbedSelector& owner_;
    std::vector<TabCell*> cells_;
};

TabbedSelector::TabbedSelector(TabbedSelectorUses uses, ComposeTarget target, double radius,
                               std::function<void(bool)> keepOpen, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), target_(std::move(target)), radius_(radius),
      keepOpen_(std::move(keepOpen)) {
    setObjectName(QStringLiteral("tabbed-selector"));
    setFocusPolicy(Qt::NoFocus);
    memory_ = uses_.memory;
    if (uses_.pages) pages_ = uses_.pages();
    // The remembered tab is read once, when the selector is made.
    if (memory_) chosen_ = memory_->memory().tab;
    tabs_ = tabbedTabsOf(pages_);
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("tabbed-pages"));
    strip_ = new Strip(*this);
    bar_ = new TabBar(this);
    strip_->rebuild();
    // Needs tabs_, chosen_ and area_ to be set; layoutPages() then places the page made here.
    buildShown();
    layoutPages();
    placeBar(false);
    // Comes last because refreshTabs() uses the strip, the bar and the pages.
    if (pages_.gifsAnswered) gifsWatch_ = pages_.gifsAnswered([this] { refreshTabs(); });
}

TabbedSelector::~TabbedSelector() = default;

void TabbedSelector::setTarget(ComposeTarget target) {
    target_ = std::move(target);
    Q_EMIT targetChanged();
}

QString TabbedSelector::labelOf(ComposerTab tab) const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    switch (tab) {
    case ComposerTab::stickers: return l10n.text("tabbedStickers");
    case ComposerTab::gif: return l10n.text("tabbedGifs");
    case ComposerTab::emoji: break;
    }
    return l10n.text("tabbedEmoji");
}

double TabbedSelector::labelWidth(ComposerTab tab) const {
    return QFontMetricsF(Theme::of(this).text.sectionHeader.font()).horizontalAdvance(labelOf(tab));
}

QWidget* TabbedSelector::page(ComposerTab tab) const {
    const auto it = built_.find(tab);
    return it == built_.end() ? nullptr : it->second;
}

void TabbedSelector::refreshTabs() {
    if (uses_.pages) pages_ = uses_.pages();
    std::vector<ComposerTab> next = tabbedTabsOf(pages_);
    if (next == tabs_) return;
    tabs_ = std::move(next);
    strip_->rebuild();
    buildShown();
    layoutPages();
    // Cell widths change with the tab count, so the bar jumps: at width 300, going from two tabs
    // to three narrows a cell from 150 to 100.
    placeBar(false);
    strip_->update();
}

// A page once built is only hidden and shown again, so its widget survives a change of tab.
void TabbedSelector::buildShown() {
    const ComposerTab shown = shownTab();
    if (!built_.count(shown)) {
        const TabbedPageBuilder& build = shown == ComposerTab::emoji      ? pages_.emoji
                                         : shown == ComposerTab::stickers ? pages_.stickers
                                                                          : pages_.gifs;
        QWidget* page = build ? build(*this, area_) : nullptr;
        // A missing builder or a null result still gets an entry, a blank page, so the build is
        // not repeated and layoutPages() has something to place.
        if (!page) page = new QWidget(area_);
        built_[shown] = page;
    }
    for (const auto& [tab, page] : built_) page->setVisible(tab == shown);
}

void TabbedSelector::choose(ComposerTab tab) {
    // Compares with chosen_, not the shown tab: while a GIF tab not on offer is chosen and emoji
    // stands in, clicking emoji still records it.
    if (tab == chosen_) return;
    const int before = positionOf(chosen_, tabs_);
    // Sets the side the page slides in from: GIF at 2 to emoji at 0 gives -1, from the left. A
    // chosen tab not on offer has position -1, so the new page comes from the right.
    direction_ = before < positionOf(tab, tabs_) ? 1 : -1;
    chosen_ = tab;
    if (memory_) memory_->setTab(tab);
    buildShown();
    layoutPages();
    strip_->update();
    placeBar(true);
    slide_.run(AnimationTicker::of(this), 0, 1, [this] { layoutPages(); });
}

void TabbedSelector::layoutPages() {
    const int strip = scaledPixels(this, kPanelsMetrics.selector.stripHeight);
    area_->setGeometry(0, strip, width(), std::max(0, height() - strip));
    QWidget* page = this->page(shownTab());
    for (const auto& [tab, p] : built_) {
        // The hidden pages fill the area exactly, which clears an offset left by a slide that was
        // cut short.
        if (p != page) p->setGeometry(area_->rect());
    }
    if (!page) return;
    const double c = easeOutCubic(slide_.value());
    // The page starts a fifth of the width aside, at 0.4 opacity. With width 400, direction 1 and
    // c = 0.5 the shift is 0.2 * 0.5 * 400 = 40 and the opacity 0.7.
    const double shift = direction_ * 0.2 * (1 - c) * area_->width();
    page->setGeometry(QRect(int(shift), 0, area_->width(), area_->height()));
    const double opacity = 0.4 + 0.6 * c;
    if (opacity < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(page);
            page->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    } else if (page->graphicsEffect()) {
        page->setGraphicsEffect(nullptr);
    }
}

QRectF TabbedSelector::barRect() const {
    const int index = std::max(0, positionOf(shownTab(), tabs_));
    // The bar's rule is in app pixels.
    const double k = interfaceScaleOf(this);
    // With k = 1.5, a width of 450 and a label of 60 become 300 and 40; for the middle of three
    // tabs the resulting x of 130 is scaled back to 195.
    const QRectF bar = tabbedBarRect(width() / k, int(tabs_.size()), index, labelWidth(shownTab()) / k);
    return QRectF(bar.topLeft() * k, bar.size() * k);
}

void TabbedSelector::placeBar(bool animate) {
    barTo_ = barRect();
    if (!animate || !isVisible()) {
        barMove_.set(1);
        bar_->setGeometry(barTo_.toRect());
        return;
    }
    // Starts from where the bar is now, so a tab chosen during a move continues from there. Both
    // ends are fields because the frame callback reads them later.
    barFrom_ = bar_->geometry();
    barMove_.run(AnimationTicker::of(this), 0, 1,
                 [this] { bar_->setGeometry(lerpRect(barFrom_, barTo_, easeOut(barMove_.value())).toRect()); });
}

void TabbedSelector::resizeEvent(QResizeEvent*) {
    strip_->setGeometry(0, 0, width(), scaledPixels(this, kPanelsMetrics.selector.stripHeight));
    layoutPages();
    placeBar(false);
    bar_->raise();
}

void TabbedSelector::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Translated labels have other widths, and the bar is as wide as its label.
    if (event->type() == QEvent::LanguageChange) placeBar(false);
    // A new interface scale: the strip and the bar take its sizes.
    if (event->type() == QEvent::StyleChange && strip_) {
        strip_->setGeometry(0, 0, width(), scaledPixels(this, kPanelsMetrics.selector.stripHeight));
        layoutPages();
        placeBar(false);
    }
}

void TabbedSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, radius_ > 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::of(this).colors.panelBackground);
    if (radius_ > 0) painter.drawRoundedRect(rect(), radius_, radius_);
    else painter.drawRect(rect());
}

} // namespace tolm::panels

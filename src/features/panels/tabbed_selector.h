#pragma once
// The desktop's emoji, sticker and GIF picker: a strip of text tabs over the
// chosen tab's page, the content of both the pop-up panel and the third
// column. It inserts and sends nothing itself: its pages get the compose
// target. Pages are built on their tab's first visit and keep their state
// while hidden; the last chosen tab is remembered in the composer memory.
// Element keys: "tabbed-selector", "tabbed-tab-" + tab name, "tabbed-bar".

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/composer_memory.h"
#include "features/panels/compose_target.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/panels/panel_motion.h"
#include "features/stickers/panel_sending.h"
#include "widgets/theme/panels_metrics.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tolm {
class ChatService;
class Clock;
class ComposerMemoryController;
class StickerSource;
}

namespace tolm::panels {

class TabbedSelector;

// Makes a tab's page inside parent; the page reads the selector's target.
using TabbedPageBuilder = std::function<QWidget*(TabbedSelector& selector, QWidget* parent)>;

// The pages the selector can show. A tab without a builder is not offered;
// the GIF tab also waits for gifsAvailable, which may change when
// gifsAnswered calls back (a panel made before the answer gains the tab).
struct TabbedPages {
    TabbedPageBuilder emoji;
    TabbedPageBuilder stickers;
    TabbedPageBuilder gifs;
    std::function<bool()> gifsAvailable;
    std::function<Subscription(std::function<void()>)> gifsAnswered;
};
// By default the desktop emoji list only.
extern const Provider<TabbedPages> tabbedPagesProvider;
// The emoji list, and the sticker and GIF pages where service has the
// sticker shelves and catalogues (the app's pages); the GIF page only with
// the GIF service.
TabbedPages mediaTabbedPages(const std::shared_ptr<ChatService>& service, const GifService& gifs = {});

// Whether the home server's GIF configuration is on, asked once it is
// wanted; a failed ask is made again on the next want.
class GifsOffered {
public:
    explicit GifsOffered(std::shared_ptr<ChatService> service);
    void ask();
    bool on = false;
    EventStream<bool> answered;  // on, once the configuration's answer came

private:
    std::shared_ptr<ChatService> service_;
    bool asking_ = false;
    bool answered_ = false;
    TaskScope tasks_;
};

// What a selector and its pages use (tabbedSelectorUsesOf: the app's).
struct TabbedSelectorUses {
    std::shared_ptr<ComposerMemoryController> memory;  // none: the chosen tab is not remembered
    Watched<TabbedPages> pages;  // read when made and when the tabs are looked at again
    // What the pages are made with.
    DesktopEmojiUses emoji;
    Watched<std::shared_ptr<StickerSource>> stickerSource;  // read when the sticker page is made
    std::shared_ptr<Clock> clock;
};
TabbedSelectorUses tabbedSelectorUsesOf(ProviderContainer& container);

// The tabs offered, in strip order: emoji, stickers, GIFs.
std::vector<ComposerTab> tabbedTabsOf(const TabbedPages& pages);
// The tab shown: the chosen one when offered, else the emoji tab.
ComposerTab tabbedShownTab(ComposerTab chosen, const std::vector<ComposerTab>& tabs);
// The strip's indicator for the shown tab at position index of count tabs
// in a strip of width, under a label of labelWidth.
QRectF tabbedBarRect(double width, int count, int index, double labelWidth);

class TabbedSelector : public QWidget {
    Q_OBJECT
public:
    // memory may be null (nothing remembered); keepOpen may be empty.
    TabbedSelector(TabbedSelectorUses uses, ComposeTarget target, double radius,
                   std::function<void(bool hold)> keepOpen, QWidget* parent = nullptr);
    ~TabbedSelector() override;

    const TabbedSelectorUses& uses() const { return uses_; }
    const ComposeTarget& target() const { return target_; }
    // A new target keeps the chosen tab and the visited pages.
    void setTarget(ComposeTarget target);
    const std::function<void(bool)>& keepOpen() const { return keepOpen_; }
    double radius() const { return radius_; }

    const std::vector<ComposerTab>& tabs() const { return tabs_; }
    ComposerTab chosenTab() const { return chosen_; }
    ComposerTab shownTab() const { return tabbedShownTab(chosen_, tabs_); }
    void choose(ComposerTab tab);
    // The tab's page; none before its first visit.
    QWidget* page(ComposerTab tab) const;
    int direction() const { return direction_; }
    double slideValue() const { return slide_.value(); }
    QRectF barRect() const;
    // The offered tabs again (GIFs became available or went).
    void refreshTabs();

Q_SIGNALS:
    void targetChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Strip;
    void buildShown();
    void layoutPages();
    void placeBar(bool animate);
    QString labelOf(ComposerTab tab) const;
    double labelWidth(ComposerTab tab) const;

    TabbedSelectorUses uses_;
    ComposeTarget target_;
    double radius_;
    std::function<void(bool)> keepOpen_;
    std::shared_ptr<ComposerMemoryController> memory_;
    TabbedPages pages_;
    std::vector<ComposerTab> tabs_;
    ComposerTab chosen_ = ComposerTab::emoji;
    int direction_ = 1;
    PanelAnimation slide_{kPanelsMetrics.selector.slideMs, 1};
    PanelAnimation barMove_{kPanelsMetrics.selector.barMs, 1};
    QRectF barFrom_;
    QRectF barTo_;
    std::map<ComposerTab, QWidget*> built_;
    Strip* strip_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* area_ = nullptr;
    Subscription gifsWatch_;  // last: gone before what refreshTabs uses
};

} // namespace tolm::panels

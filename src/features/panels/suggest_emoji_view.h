#pragma once
// The phone's bubble of custom emoji offered for the emoji just typed: it
// stands above the caret with its tail at the typed emoji, appears 600 ms
// after candidates first came (if they are still there), follows them at
// once while shown, and goes with the query, the candidates or the focus.
// Tapping a cell picks it; the field keeps its focus.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "content/emoji_catalog.h"
#include "data/composer_memory.h"
#include "features/panels/compose_target.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/panel_motion.h"
#include "widgets/theme/panels_metrics.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextEdit;

namespace tolm {
class ComposerMemoryController;
class StickerArt;
}

namespace tolm::panels {

class EmojiSuggestionsController;

struct SuggestBubbleLayout {
    double left = 0;
    double top = 0;
    double width = 0;
    double tail = 0;  // the tail tip's x in the bubble
    bool operator==(const SuggestBubbleLayout&) const = default;
};
// n rows in a view of width W, anchored at x (the typed emoji's middle) and
// y (the caret's top).
SuggestBubbleLayout suggestBubbleLayout(int n, double W, double x, double y);

class SuggestEmojiView : public QWidget {
    Q_OBJECT
public:
    struct Use {
        CustomEmojiUse use = CustomEmojiUse::all;
        std::optional<QString> account;
    };
    // What the bubble reads: the emoji it knows, the packs it offers from,
    // the delay's clock (none: it never appears) and the recent list.
    struct Uses {
        Watched<AsyncValue<EmojiCatalog>> catalog;
        Watched<EmojiPacks> packs;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<ComposerMemoryController> memory;  // none: nothing recent comes first
    };
    SuggestEmojiView(Uses uses, EmojiSuggestionsController& controller, QTextEdit* field, std::function<Use()> use,
                     std::shared_ptr<StickerArt> art, QWidget* parent);
    ~SuggestEmojiView() override;

    static constexpr std::chrono::milliseconds kAppear{600};

    // Computes the candidates again and shows, follows or hides the bubble.
    void sync();
    bool visibleBubble() const { return visible_; }
    // 0 hidden .. 1 shown; the reveal grows out of the tail's tip as a circle
    // over the last 350 ms of the show.
    double showProgress() const { return show_.value(); }
    double reveal() const;
    const std::vector<RecentCustomEmoji>& shownRows() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void place();
    void appear();
    void dismiss();

    Uses uses_;
    QPointer<EmojiSuggestionsController> controller_;
    QPointer<QTextEdit> field_;
    std::function<Use()> use_;
    std::shared_ptr<StickerArt> art_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<ComposerMemoryController> memory_;
    Subscription catalogWatch_;
    // The latest packs, kept here: each read of the watched value copies them all.
    EmojiPacks packs_;
    Subscription packsWatch_;
    std::unique_ptr<TimerHandle> appear_;
    std::vector<RecentCustomEmoji> pending_;
    std::vector<RecentCustomEmoji> shown_;
    bool visible_ = false;
    PanelAnimation show_{kPanelsMetrics.suggest.showMs, 0};
    double tail_ = 0;
    double scroll_ = 0;
};

} // namespace tolm::panels

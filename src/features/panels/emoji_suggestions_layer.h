#pragma once
// The desktop strip of custom emoji offered for the emoji just typed: it
// stands above the caret (below it near the top), one 40 px cell per
// candidate, six visible from eight on with a wheel scroll. Hovering selects,
// a click picks; the field keeps its focus. Rows come from the user's packs
// where the chat takes custom emoji.

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "content/emoji_catalog.h"
#include "features/panels/emoji_packs.h"
#include "features/panels/compose_target.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTextEdit;

namespace tolm {
class StickerArt;
struct RecentCustomEmoji;
struct Theme;
}

namespace tolm::panels {

class EmojiSuggestionsController;

// Paints one custom emoji's still picture into a box.
void paintCustomEmojiStill(QPainter& painter, StickerArt* art, const RecentCustomEmoji& emoji, const QRectF& box,
                           const Theme& theme);

class EmojiSuggestionsLayer : public QWidget {
    Q_OBJECT
public:
    struct Use {
        CustomEmojiUse use = CustomEmojiUse::all;
        std::optional<QString> receiver;
    };
    // What the strip reads: the emoji it knows and the packs it offers from.
    struct Uses {
        Watched<AsyncValue<EmojiCatalog>> catalog;
        Watched<EmojiPacks> packs;
    };
    // parent: the conversation screen; the strip is placed in its coordinates.
    EmojiSuggestionsLayer(Uses uses, EmojiSuggestionsController& controller, QTextEdit* field,
                          std::function<Use()> use, std::shared_ptr<StickerArt> art, QWidget* parent);
    ~EmojiSuggestionsLayer() override;

    // Computes the rows again and places or hides the strip.
    void update();
    int scroll() const { return scroll_; }
    // The strip's content rectangle in the parent's coordinates (empty when hidden).
    QRect stripRect() const { return isVisible() ? geometry() : QRect(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int cellAt(QPointF at) const;
    int maxScroll() const;
    void scrollToSelected();

    Uses uses_;
    QPointer<EmojiSuggestionsController> controller_;
    QPointer<QTextEdit> field_;
    std::function<Use()> use_;
    std::shared_ptr<StickerArt> art_;
    Subscription catalogWatch_;
    // The latest packs, kept here: each read of the watched value copies them all.
    EmojiPacks packs_;
    Subscription packsWatch_;
    int scroll_ = 0;
    bool placing_ = false;
};

} // namespace tolm::panels

#pragma once
// The strip of section buttons under the desktop emoji list: recent, the
// seven emoji sections (one compact group button that widens into seven
// while one of them is current, when packs are shown) and one per pack. A
// highlight marks the current section and slides to a new one.
// Element keys: "emoji-footer", "emoji-footer-" + id, "emoji-footer-selection".

#include "content/stickers.h"
#include "features/panels/panel_motion.h"
#include "widgets/theme/panels_metrics.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace tolm {
struct RecentCustomEmoji;
}

namespace tolm::panels {

// The seven emoji sections, in order.
const std::vector<QString>& emojiSectionIds();
// The icon code point of a section id in the icon font.
char16_t footerIconData(const QString& id);
// The widened group's width for n buttons in a footer of width.
double footerSubiconsWidth(int buttons, double width);
// The scroll offset that centres a button of width at left.
double footerScrollFor(double width, double left, double rowWidth, double buttonWidth);

// The strip's arithmetic for one state.
struct FooterLayout {
    std::vector<QString> ids;
    std::vector<double> widths;  // at the expansion
    double rowWidth = 0;
    std::optional<int> current;  // the button marking the section
};
FooterLayout desktopEmojiFooterLayout(double width, const std::optional<QString>& section,
                                      const std::vector<StickerPack>& packs, double expansion);

class DesktopEmojiFooter : public QWidget {
    Q_OBJECT
public:
    explicit DesktopEmojiFooter(std::function<void(const QString& id)> showSection, QWidget* parent = nullptr);

    void setState(std::optional<QString> section, std::vector<StickerPack> packs);
    const std::optional<QString>& section() const { return section_; }
    // The highlight's box (window pixels); none without a current section.
    std::optional<QRectF> highlight() const;
    double scroll() const { return scroll_; }
    double expansion() const { return expand_.value(); }
    double subiconsOffset() const { return subOffset_; }
    // The id of the button under a point, if any.
    std::optional<QString> idAt(QPointF point) const;

    // Draws a pack's first emoji as its picture into box; false while it
    // loads or when it cannot be had, and the button shows its alt text.
    std::function<bool(QPainter&, const RecentCustomEmoji&, const QRectF&)> paintPack;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The strip's arithmetic runs in app pixels: the width over the scale.
    double appWidth() const;
    void retarget(bool animate);
    void placeSubicons();
    double groupWidth() const;

    std::function<void(const QString&)> showSection_;
    std::optional<QString> section_;
    std::vector<StickerPack> packs_;
    PanelAnimation move_{kPanelsMetrics.footer.moveMs, 1};
    PanelAnimation expand_{kPanelsMetrics.footer.expandMs, 0};
    double scroll_ = 0;
    double scrollFrom_ = 0;
    double scrollTo_ = 0;
    double left_ = 0;
    double leftFrom_ = 0;
    double leftTo_ = 0;
    double width_ = 30;
    double widthFrom_ = 0;
    double widthTo_ = 0;
    double subOffset_ = 0;
    bool placed_ = false;
};

} // namespace tolm::panels

#pragma once
// The emoji tab of the composer panel: a strip of section buttons over one
// painted grid that holds the search field, the recently used emoji and the
// catalog's eight categories. A click inserts the emoji at the composer's
// caret; a held press (or a right click) on an emoji with skin tones offers
// them; typing in the search field filters the catalog by its words. Where
// the chat takes custom emoji, the user's packs follow the categories as
// sections of their own (found ones lead a search), and the strip gains a
// button per pack.

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "content/emoji_catalog.h"
#include "content/stickers.h"
#include "data/composer_memory.h"
#include "features/panels/compose_target.h"
#include "features/panels/emoji_packs.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace tolm {

class AppLocalizations;
class Clock;
class ComposerController;
class ComposerMemoryController;
class StickerArt;
class TimerHandle;

// The strip's eight categories, in order, with their title keys.
struct EmojiSectionInfo {
    const char* id;
    const char* titleKey;
};
const std::vector<EmojiSectionInfo>& emojiSections();
// The localised title of a catalog category; empty for an unknown id.
QString emojiSectionTitle(const AppLocalizations& l10n, const QString& id);

// Where each section starts in the grid, by the width.
struct EmojiGridLayout {
    int columns = 1;
    double cell = 45;
    std::vector<std::pair<QString, double>> offsets;  // section key -> scroll offset, in order
    double height = 0;                                 // the whole grid
};
// Packs follow the categories, keyed "pack:" + name.
EmojiGridLayout emojiGridLayout(double width, int recentCount, const QList<EmojiCategory>& categories,
                                const std::vector<StickerPack>& packs = {});
// The last section, in order, whose offset is no more than scroll + 1.
std::optional<QString> emojiSectionAt(const EmojiGridLayout& layout, double scroll);

// The skin-tone card for n forms over the anchor (global pixels), kept on
// the screen.
QRect skinTonesRect(const QRect& anchor, int count, int screenWidth);

class EmojiGrid;

// What the page reads, from whoever makes it (emojiPageUsesOf: the app's).
struct EmojiPageUses {
    // The catalog until setCatalog gives one; none: the page stays empty.
    Watched<AsyncValue<EmojiCatalog>> catalog;
    // The user's custom emoji packs; none: no packs.
    Watched<panels::EmojiPacks> packs;
    // Makes the painter of custom emoji pictures; none, or none made (no
    // chat service): no packs either.
    std::function<std::shared_ptr<StickerArt>()> art;
};
EmojiPageUses emojiPageUsesOf(ProviderContainer& container);

class EmojiPage : public QWidget {
    Q_OBJECT
public:
    // controller and memory are borrowed; memory may be null (nothing is
    // remembered, no recent row).
    EmojiPage(EmojiPageUses uses, ComposerController& controller, ComposerMemoryController* memory,
              QWidget* parent = nullptr, std::shared_ptr<Clock> clock = nullptr);
    ~EmojiPage() override;

    // The catalog to show; until one is given the page follows the one of
    // its uses from when it is first shown, and stays empty meanwhile.
    void setCatalog(const EmojiCatalog& catalog);
    bool hasCatalog() const;

    QString currentSection() const;
    QString query() const;
    void scrollToSection(const QString& key);
    EmojiGrid* grid() const { return grid_; }
    QLineEdit* searchField() const;
    // Which custom emoji the chat takes, the chat's Telegram account, and
    // how a custom emoji reaches the composer. Until set: none.
    void setCustomEmoji(panels::CustomEmojiUse use, std::optional<QString> account,
                        std::function<void(const RecentCustomEmoji&)> insert);
    // The strip's section keys and buttons, in order.
    std::vector<QString> stripKeys() const;
    std::vector<QRectF> stripButtons() const;
    // The strip's scroll and the category group's shown width as they stand
    // (they move, unless power saving stops motion in the chat).
    double stripScroll() const { return stripScroll_; }
    double categoryGroupWidth() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // One strip button: its whole box and the part of it shown.
    struct StripButton {
        QString key;
        QRectF box;
        QRectF clip;
    };
    // The strip at a group width and scroll (else as they stand now).
    std::vector<StripButton> stripLayout(std::optional<double> groupWidth = std::nullopt,
                                         std::optional<double> scroll = std::nullopt) const;
    double groupTarget() const;
    double stripScrollMost() const;
    void paintStrip(QPainter& painter);
    // After a change of section or packs: the group's width and the scroll
    // that puts the current button in the middle move to their new values.
    void centreCurrent();
    // Moves a value to `to` in ms (ease-out quint), held by slot.
    void motion(Subscription& slot, double ms, double from, double to, std::function<void(double)> apply);
    double stripScroll_ = 0;
    double groupWidth_ = 0;
    bool stripPlaced_ = false;
    Subscription groupMotion_;
    Subscription scrollMotion_;

    Watched<AsyncValue<EmojiCatalog>> catalog_;
    ComposerController& controller_;
    ComposerMemoryController* memory_;
    EmojiGrid* grid_ = nullptr;
    std::shared_ptr<void> catalogListen_;
};

// The page's grid: one painted scrolling list.
class EmojiGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Of uses it reads the packs and the art.
    EmojiGrid(EmojiPageUses uses, ComposerController& controller, ComposerMemoryController* memory,
              std::shared_ptr<Clock> clock, QWidget* parent = nullptr);
    ~EmojiGrid() override;

    void setCatalog(const EmojiCatalog& catalog);
    bool hasCatalog() const { return catalog_.has_value(); }
    const EmojiGridLayout& layout() const { return layout_; }
    QString currentSection() const { return current_; }
    QString query() const { return query_; }
    QLineEdit* searchField() const { return search_; }
    void scrollToSection(const QString& key);
    void setCustomEmoji(panels::CustomEmojiUse use, std::optional<QString> account,
                        std::function<void(const RecentCustomEmoji&)> insert);
    // The packs shown (none where the chat takes no custom emoji).
    const std::vector<StickerPack>& shownPacks() const { return shownPacks_; }
    // Custom emoji are refused: a Telegram chat whose account has no Premium.
    bool locked() const;
    std::shared_ptr<StickerArt> art() const { return art_; }
    // What stands in the cell at a viewport point: the entry and the text
    // shown, or the custom emoji; none outside a cell.
    struct Hit {
        EmojiEntry entry;
        QString shown;
        QRect cell;  // viewport coordinates
        std::optional<RecentCustomEmoji> custom;
    };
    std::optional<Hit> hitAt(QPoint point) const;
    // The viewport rectangle of the first cell showing the base emoji.
    std::optional<QRect> cellOf(const QString& base) const;
    void write(const EmojiEntry& entry, const QString& shown);
    void writeCustom(const RecentCustomEmoji& emoji);
    // The viewport rectangle of a custom emoji's first cell; its key
    // ("custom-emoji-" or "recent-custom-" + pack + "-" + id).
    std::optional<QRect> customCellOf(const QString& key) const;
    // Offers the skin tones of a hit; the choice is written and remembered.
    void offerTones(const Hit& hit);
    // The open skin-tone card, for tests; null when none.
    QWidget* tonesPopup() const { return tones_; }

    std::function<void()> onSectionChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Block {
        QString title;    // empty: no title row
        QString prefix;   // "recent", "emoji", "pack" or "found"
        QList<EmojiEntry> entries;
        double top = 0;   // where the cells start
        // Beside entries, where set: the cell is that custom emoji.
        std::vector<std::optional<RecentCustomEmoji>> custom;
    };
    QString cellKey(const Block& block, qsizetype i) const;
    void takeRecent();
    void takePacks(const panels::EmojiPacks& packs);
    void rebuild();
    void relayout();
    void placeSearch();
    void onQuery();
    QString shownOf(const EmojiEntry& entry) const;
    const QPixmap& glyph(const QString& text);

    EmojiPageUses uses_;
    ComposerController& controller_;
    ComposerMemoryController* memory_;
    std::shared_ptr<Clock> clock_;
    std::optional<EmojiCatalog> catalog_;
    QHash<QString, EmojiEntry> index_;
    QList<EmojiEntry> recent_;
    std::vector<std::optional<RecentCustomEmoji>> recentCustom_;
    std::vector<RecentEmoji> recentAll_;  // as the page started
    panels::CustomEmojiUse use_ = panels::CustomEmojiUse::none;
    std::optional<QString> account_;
    std::function<void(const RecentCustomEmoji&)> insertCustom_;
    panels::EmojiPacks packs_;
    std::vector<StickerPack> shownPacks_;
    std::shared_ptr<StickerArt> art_;
    Subscription packsWatch_;
    QString query_;
    QString current_;
    std::optional<QString> pinned_;
    EmojiGridLayout layout_;
    std::vector<Block> blocks_;
    QLineEdit* search_ = nullptr;
    QCache<QString, QPixmap> glyphs_;
    std::optional<QPoint> pressAt_;
    std::unique_ptr<TimerHandle> hold_;
    bool held_ = false;
    QPointer<QWidget> tones_;
    std::shared_ptr<void> scrollMotion_;
};

} // namespace tolm

#pragma once
// The emoji page of the desktop tabbed selector: the search row, one painted
// scrolling grid of sections (recent emoji, the catalog's sections, custom
// emoji packs) and the section footer. A click inserts the emoji through the
// selector's compose target and counts it in the composer memory; an emoji
// with skin tones offers a tone picker and remembers the tone chosen.
// Element keys: "desktop-emoji-list", "emoji-grid", "emoji-skin-tones",
// "emoji-not-found".

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "features/panels/desktop_emoji_model.h"
#include "features/panels/emoji_search_row.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace tolm {
class ComposerMemoryController;
class StickerArt;
class TimerHandle;
}

namespace tolm::panels {

class DesktopEmojiFooter;
class TabbedSelector;

// The custom-emoji packs the desktop list shows; none until a source binds them.
extern const Provider<std::vector<StickerPack>> desktopEmojiPacksProvider;

// What the list and its warm-up use (desktopEmojiUsesOf: the app's).
struct DesktopEmojiUses {
    std::shared_ptr<ComposerMemoryController> memory;  // none: no recent row, tones not kept
    // Makes the painter of custom emoji pictures; none, or none made: their
    // alt texts stand.
    std::function<std::shared_ptr<StickerArt>()> art;
    Watched<AsyncValue<EmojiCatalog>> catalog;
    Watched<AsyncValue<std::vector<EmojiGroup>>> groups;  // the search row's strip
    Watched<std::vector<StickerPack>> packs;
};
DesktopEmojiUses desktopEmojiUsesOf(ProviderContainer& container);

// The page for a selector, inside parent.
QWidget* desktopEmojiPage(TabbedSelector& selector, QWidget* parent);

// One painted row of the grid: a heading, a row of cells, or the text that
// nothing was found.
struct EmojiGridLine {
    enum class Kind { heading, cells, message };
    Kind kind = Kind::cells;
    double y = 0;
    double height = 0;
    QString text;    // heading or message
    QString prefix;  // "recent", "emoji", "pack" or "found"
    int first = 0;   // the row's first item
    int count = 0;
};

class EmojiGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit EmojiGridView(QWidget* parent = nullptr);
    ~EmojiGridView() override;
    // Waits for the glyphs being drawn ahead of the view (tests, benchmarks).
    void waitForDrawing() { pool_.waitForDone(); }
    // Cells the last paint left empty, their glyphs still being drawn.
    int pendingCells() const { return pending_; }

    void setContent(std::vector<EmojiGridLine> lines, std::vector<EmojiResult> items, double height,
                    const DesktopEmojiGrid& grid, std::map<QString, QString> tones);
    void setTones(std::map<QString, QString> tones);
    const std::vector<EmojiGridLine>& lines() const { return lines_; }
    const std::vector<EmojiResult>& items() const { return items_; }
    double contentHeight() const { return height_; }
    double offset() const;
    void jumpTo(double offset);
    // The item's cell in the viewport; its key ("emoji-😀", "found-custom-…").
    QRectF itemRect(int index) const;
    QString itemKey(int index) const;
    std::optional<int> itemAt(QPointF viewportPoint) const;
    // What a cell shows: the remembered tone, else the emoji.
    QString shownText(int index) const;
    // Paints the rows in view into painter (the viewport's own paint).
    void paintRows(QPainter& painter, const QRect& area);

    std::function<void(int index)> onPress;
    std::function<void(int index)> onRelease;
    std::function<void()> onCancel;
    std::function<void()> onScroll;
    // The viewport's width changed: the rows are laid out again.
    std::function<void()> onWidth;
    // Draws a custom emoji's picture into its box; unset: its alt text.
    std::function<void(QPainter&, const RecentCustomEmoji&, const QRectF&)> paintCustom;
    QWidget* header = nullptr;  // the search row, scrolled with the rows

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateBar();
    void placeHeader();
    // Draws the glyphs of the rows near the view off the UI thread.
    // k: the interface scale the glyphs' boxes are drawn at.
    void prefetch(double top, double bottom, double size, qreal dpr, double k);
    // Draws the rest of the rows, behind the nearer ones, once per content.
    void warm(double top, double bottom, double size, qreal dpr, double k);
    void draw(const QStringList& texts, double size, qreal dpr, double k, int priority);

    std::vector<EmojiGridLine> lines_;
    std::vector<EmojiResult> items_;
    std::vector<int> lineOf_;  // item -> line
    double height_ = 0;
    DesktopEmojiGrid grid_;
    std::map<QString, QString> tones_;
    std::optional<int> hovered_;
    std::optional<int> pressed_;
    int laidWidth_ = -1;
    QSet<QString> drawing_;  // glyphs being drawn ahead of the view
    double lastTop_ = 0;
    QSet<int> painted_;     // the ratios times the scale (in hundredths) the present rows were painted at
    QSet<int> warmed_;      // the same, that the rest was queued for
    int pending_ = 0;
    static constexpr int kNearPriority = 1;
    static constexpr int kWarmPriority = 0;
    QThreadPool pool_;
};

// Draws the glyphs of the list's first screen (the recent emoji with their
// chosen tones, then the catalog's first ones) before the panel first opens,
// on one idle-priority thread once the catalog is loaded, so the first paint
// finds them drawn. Queued drawing is dropped when it goes.
class DesktopEmojiWarmUp {
public:
    // The glyphs a first screen of the widest list may show.
    static constexpr int kGlyphs = 200;
    // scale: the interface scale the list's glyph boxes take.
    DesktopEmojiWarmUp(DesktopEmojiUses uses, qreal dpr, double size, double scale = 1);
    ~DesktopEmojiWarmUp();
    // The texts queued, in list order (tests).
    const QStringList& queued() const { return queued_; }
    void waitForDrawing() { pool_.waitForDone(); }

private:
    void start(const EmojiCatalog& catalog);

    DesktopEmojiUses uses_;
    qreal dpr_;
    double size_;
    double scale_;
    QStringList queued_;
    QThreadPool pool_;
    Subscription catalogWatch_;
};

class DesktopEmojiList : public QWidget {
    Q_OBJECT
public:
    DesktopEmojiList(DesktopEmojiUses uses, TabbedSelector* selector, QWidget* parent = nullptr);
    ~DesktopEmojiList() override;

    static constexpr std::chrono::milliseconds kToneHold{500};

    bool loaded() const { return data_ != nullptr; }
    EmojiGridView* grid() const { return grid_; }
    EmojiSearchRow* search() const { return search_; }
    QLineEdit* searchField() const { return field_; }
    DesktopEmojiFooter* footer() const { return footer_; }
    const EmojiQuery& query() const { return query_; }
    const QString& currentSection() const { return section_; }
    std::optional<double> sectionOffset(const QString& id) const;
    // The skin-tone picker while it is up.
    QWidget* tonePicker() const { return picker_; }

    void setQuery(const EmojiQuery& query);
    void showSection(const QString& id);
    // What a click on a catalog emoji does (text possibly toned).
    void choose(const QString& text, const EmojiEntry& entry);
    void chooseCustom(const RecentCustomEmoji& emoji);
    void pickTone(std::optional<QString> choice);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void catalogChanged(const EmojiCatalog& catalog);
    void rebuild();
    void relayout();
    void followScroll();
    void press(int index);
    void release(int index);
    void offerTones(int index);
    bool customAllowed() const;

    DesktopEmojiUses uses_;
    QPointer<TabbedSelector> selector_;
    std::shared_ptr<ComposerMemoryController> memory_;
    std::shared_ptr<const DesktopEmojiData> data_;
    std::vector<RecentEmoji> recent_;
    std::vector<StickerPack> packs_;
    std::vector<StickerPack> shownPacks_;
    std::map<QString, QString> tones_;
    EmojiQuery query_;
    QString section_ = QStringLiteral("recent");
    std::vector<std::pair<QString, double>> offsets_;
    QLineEdit* field_ = nullptr;
    EmojiSearchRow* search_ = nullptr;
    EmojiGridView* grid_ = nullptr;
    DesktopEmojiFooter* footer_ = nullptr;
    QPointer<QWidget> picker_;
    std::optional<EmojiEntry> toneEntry_;
    std::unique_ptr<TimerHandle> hold_;
    bool offered_ = false;
    Subscription catalogWatch_;
    Subscription memoryWatch_;
    Subscription groupsWatch_;
    Subscription packsWatch_;
};

} // namespace tolm::panels

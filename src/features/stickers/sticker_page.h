#pragma once
// The sticker page of the composer panels: favourites, recent stickers,
// every installed pack and the trending packs in one painted list under a
// search field, with a strip of tabs that jumps to each section. A click
// sends a sticker (stickerChosen), a secondary click or a long press opens
// the preview, and "Add" installs a trending pack. It knows nothing of the
// panel it sits in.

#include "base/clock.h"
#include "base/task_scope.h"
#include "content/stickers.h"
#include "data/chat_exception.h"
#include "features/stickers/sticker_search.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QPropertyAnimation;

namespace tolm {

class SearchPill;
class StickerArt;
class StickerSource;
class StickerGrid;
class StickerTabs;

// The list's sections and their offsets, from counts alone.
struct StickerSection {
    QString id;
    QString title;
    std::vector<Sticker> stickers;
    std::optional<StickerPack> pack;  // installed packs
};

struct StickerPageData {
    std::vector<Sticker> favorites;
    std::vector<StickerPack> packs;
    std::vector<Sticker> recent;
    std::vector<StickerPack> trending;
    bool empty() const { return favorites.empty() && packs.empty() && recent.empty() && trending.empty(); }
};

// The ids of the two sections that are not packs.
QString favoritesSectionId();
QString trendingSectionId();
inline QString recentSectionId() { return QStringLiteral("recent"); }

// Columns of the width in app pixels: 64-pixel ones (width less 4) on the
// desktop, else 72.
int stickerColumns(double width, bool desktop);
// Section id to offset; trending after the last section. cell: app pixels;
// k: window pixels per app pixel; the offsets are window pixels.
std::vector<std::pair<QString, double>> stickerSectionOffsets(const std::vector<StickerSection>& sections,
                                                              bool hasTrending, int columns, double cell, bool desktop,
                                                              double k = 1);
// The picture of a pack's tab: its thumbnail unless a video, else its first sticker.
std::optional<Sticker> packSign(const StickerPack& pack);

class StickerPage : public QWidget {
    Q_OBJECT
public:
    StickerPage(std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art, std::shared_ptr<Clock> clock,
                QWidget* parent = nullptr);
    ~StickerPage() override;

    // The emoji catalogue's keyword search for the search field; none: no word search.
    void setEmojiSearch(std::function<QStringList(const QString&)> search) { emojiSearch_ = std::move(search); }
    // Where the preview's "View Pack" goes (none: not offered).
    void setOnViewPack(std::function<void(const Sticker&)> open) { onViewPack_ = std::move(open); }

    // Loads again (after a favourite changed elsewhere).
    void reload();

    // For tests and pictures.
    const std::optional<StickerPageData>& data() const { return data_; }
    const QString& query() const { return query_; }
    const QString& selected() const { return selected_; }
    const std::vector<StickerSection>& sections() const { return sections_; }
    double offsetOf(const QString& id) const;
    int columns() const;
    StickerGrid* grid() const { return grid_; }
    StickerTabs* tabs() const { return tabs_; }
    SearchPill* search() const { return search_; }
    void scrollTo(const QString& id);
    void finishMotion();
    // The note shown instead of the list, or empty.
    QString note() const;

    static constexpr std::chrono::milliseconds kTyping{300};

Q_SIGNALS:
    void stickerChosen(const Sticker& sticker);
    void searchFocusChanged(bool focused);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class StickerGrid;
    friend class StickerTabs;
    QCoro::Task<void> load();
    QCoro::Task<void> addTrending(StickerPack pack);
    void typed(const QString& text);
    void rebuild();
    void followScroll();
    void preview(const Sticker& sticker);

    std::shared_ptr<StickerSource> source_;
    std::shared_ptr<StickerArt> art_;
    std::shared_ptr<Clock> clock_;
    std::function<QStringList(const QString&)> emojiSearch_;
    std::function<void(const Sticker&)> onViewPack_;
    std::optional<StickerPageData> data_;
    std::optional<ChatException> error_;
    bool failed_ = false;  // a failure that is not a ChatException
    QString query_;
    QString selected_;
    std::vector<StickerSection> sections_;
    std::vector<std::pair<QString, double>> offsets_;
    StickerSearch found_;
    int generation_ = 0;
    std::unique_ptr<TimerHandle> typing_;
    std::map<QString, std::optional<StickerPack>> trendingPacks_;
    std::set<QString> adding_;
    SearchPill* search_ = nullptr;
    StickerTabs* tabs_ = nullptr;
    StickerGrid* grid_ = nullptr;
    QPropertyAnimation* motion_ = nullptr;
    TaskScope tasks_;
};

// The painted list of the sticker page.
class StickerGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit StickerGrid(StickerPage& page);

    struct Row {
        enum Kind { search, title, cells, trendingHeader, note, loading } kind = cells;
        double top = 0;
        double height = 0;
        QString text;
        QString sub;
        QString section;  // of cells
        QString keyPrefix;
        std::vector<Sticker> stickers;
        std::optional<StickerPack> pack;  // of a trending header
    };
    // Rows, cell and k (window pixels per app pixel) in window pixels.
    void setRows(std::vector<Row> rows, int columns, double cell, double k = 1);
    const std::vector<Row>& rows() const { return rows_; }
    double contentHeight() const;
    // The rectangle of a painted part by its key ("sticker-" + id, "add-pack-" + name, ...), in viewport
    // coordinates; empty when not laid out.
    QRectF partRect(const QString& key) const;
    int scrollOffset() const;
    // Window pixels per app pixel the rows were laid out at.
    double scale() const { return k_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Hit {
        QString key;
        std::optional<Sticker> sticker;
        std::optional<StickerPack> addPack;
    };
    std::optional<Hit> hitAt(QPointF point) const;
    // A trending header's "Add" button, its row's top at top.
    QRectF addRect(double top) const;
    void placeSearch();
    void updateRange();

    StickerPage& page_;
    std::vector<Row> rows_;
    int columns_ = 1;
    double cell_ = 72;
    double k_ = 1;  // the interface scale the rows were laid out at
    std::optional<Hit> pressed_;
    std::unique_ptr<TimerHandle> hold_;
    bool held_ = false;
    int builtWidth_ = -1;
};

class StickerTabs : public QWidget {
    Q_OBJECT
public:
    explicit StickerTabs(StickerPage& page);
    struct Tab {
        QString id;
        QString tip;
        std::optional<Sticker> sign;
        char16_t glyph = 0;
    };
    void setTabs(std::vector<Tab> tabs);
    const std::vector<Tab>& tabList() const { return tabs_; }
    QRectF tabRect(const QString& id) const;
    // The rounded square drawn under the chosen tab.
    QRectF tabSquare(const QString& id) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    double tabWidth() const;
    StickerPage& page_;
    std::vector<Tab> tabs_;
};

} // namespace tolm

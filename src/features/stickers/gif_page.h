#pragma once
// The GIF page of the composer panels: the user's recent GIFs and the
// trending ones, or the results of a search, as justified rows of tiles,
// loading further pages near the end. A click hands the GIF over
// (gifChosen) with the query it was found under. With a fixed query (the
// inline "@gif" request) it has no search field and follows that query.
// Tile pictures are fetched only from the GIF service's media hosts.

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/gif_client.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

namespace mx {
class HttpClient;
}

class SearchPill;

// The query of an inline GIF request ("@gif cats"), "" for "@gif" alone, else none.
std::optional<QString> gifInlineQuery(const QString& text);

// Rows of (GIF index, tile width) that each fill width exactly.
std::vector<std::vector<std::pair<std::size_t, double>>> gifRows(const std::vector<Gif>& gifs, double width);

// Preview pictures of GIF tiles, fetched from the built-in media hosts only
// and kept (decoded, small) within a byte cap.
class GifPictures : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl)>;
    explicit GifPictures(Fetch fetch, QObject* parent = nullptr);
    // Over an HTTP client: GET with a time limit and a body cap.
    static Fetch httpFetch(std::shared_ptr<mx::HttpClient> http);
    ~GifPictures() override;

    // The picture, or null while it loads (the first ask starts the load)
    // or when its address is refused.
    QImage picture(const QString& address, QSize box);
    int asked() const { return asked_; }

    static constexpr qint64 kMaxBytes = 24 * 1024 * 1024;

Q_SIGNALS:
    void ready();

private:
    QCoro::Task<void> load(QString address, QSize box);
    Fetch fetch_;
    QHash<QString, QImage> pictures_;
    QHash<QString, bool> loading_;
    qint64 held_ = 0;
    int asked_ = 0;
    TaskScope tasks_;
};

class GifPage : public QAbstractScrollArea {
    Q_OBJECT
public:
    GifPage(std::shared_ptr<GifSource> source, std::shared_ptr<GifPictures> pictures, std::shared_ptr<Clock> clock,
            std::optional<QString> fixedQuery = std::nullopt, QWidget* parent = nullptr);
    ~GifPage() override;

    // The inline panel's query; followed after the typing pause.
    void setFixedQuery(const QString& query);

    const QString& query() const { return query_; }
    bool loading() const { return loading_; }
    std::optional<ChatError> error() const { return error_; }
    const std::vector<Gif>& shownGifs() const;
    const std::vector<Gif>& recent() const { return recent_; }
    QString note() const;
    SearchPill* search() const { return search_; }
    // A tile's rectangle by key ("gif-" + id, "recent-gif-" + id), in viewport coordinates.
    QRectF tileRect(const QString& key) const;

    static constexpr std::chrono::milliseconds kTyping{300};

Q_SIGNALS:
    void gifChosen(const Gif& gif, const QString& query);
    void searchFocusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    struct Feed {
        std::vector<Gif> gifs;
        int lastPage = 0;
        bool more = true;
    };
    struct Tile {
        QString key;
        const Gif* gif = nullptr;
        QRectF box;  // in content coordinates
    };
    Feed& current() { return query_.isEmpty() ? trending_ : searched_; }
    const Feed& current() const { return query_.isEmpty() ? trending_ : searched_; }
    void queryChanged(const QString& text);
    QCoro::Task<void> loadMore();
    QCoro::Task<void> loadRecent();
    void layoutTiles();
    void placeSearch();
    void nearEnd();

    std::shared_ptr<GifSource> source_;
    std::shared_ptr<GifPictures> pictures_;
    std::shared_ptr<Clock> clock_;
    bool fixed_ = false;
    QString query_;
    Feed trending_;
    Feed searched_;
    bool loading_ = false;
    std::optional<ChatError> error_;
    int generation_ = 0;
    std::vector<Gif> recent_;
    std::unique_ptr<TimerHandle> typing_;
    SearchPill* search_ = nullptr;
    std::vector<Tile> tiles_;
    double trendingTitleTop_ = -1;
    double noteTop_ = -1;
    double loadingTop_ = -1;
    double contentHeight_ = 0;
    double k_ = 1;  // the interface scale the tiles were laid out at
    TaskScope tasks_;
};

} // namespace tolm

#pragma once
// The results of an inline bot query, floating just above a Telegram chat's
// composer while its text is one: a list, or a grid of pictures in justified
// rows when the bot asks for it, with an optional row that leads to the
// bot's own chat. A tap sends the result into the chat through the bridge
// (as a reply when one is being written); the composer is emptied first, so
// the panel hides at once. One painted widget; its rows are hit-tested
// against their rectangles.
// Element keys: "inline-results", "inline-switch-pm", "inline-list" or
// "inline-gallery" (the results box), "inline-result-<query id>/<result id>".

#include "base/clock.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "data/group_ref.h"
#include "data/ops/telegram_bot_ops.h"
#include "features/input/inline_bot_query.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class ChatException;

// One justified row of the picture grid: the entries' indexes and each
// cell's width.
struct GalleryRow {
    std::vector<int> items;
    std::vector<double> widths;

    bool operator==(const GalleryRow&) const = default;
};

// Packs pictures of these aspect ratios into rows of the width: cells 100
// high with 2-wide gaps; every full row fills the width, the last keeps its
// natural widths (a picture wider than the row gets the row's width).
std::vector<GalleryRow> galleryRows(const std::vector<double>& aspects, double width);

// A gallery cell's aspect: width / height within 0.5..2.5 when both are
// known, else square.
double inlineAspectOf(const InlineResult& result);

class InlineResultsPanel : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramBotOps> bots;
        QString chatId;
        std::shared_ptr<InlineBotSession> session;
        std::shared_ptr<Clock> clock;
        // The conversation's: the bots known in the chat, and names surely no inline bots.
        std::function<std::set<QString>()> knownBots;
        std::function<bool(const QString& lowerName)> notInline;
        // The event the user is replying to, or none.
        std::function<std::optional<QString>()> replyTarget;
        // A result was chosen: the composer empties and drops its reply.
        std::function<void()> sent;
        // The switch row: the bot's own chat with the start parameter.
        std::function<void(const QString& bot, const QString& param)> openBot;
        // Where thumbnails wait their turn; none: the program's gate.
        Limited* thumbGate = nullptr;
    };

    explicit InlineResultsPanel(Uses uses, QWidget* parent = nullptr);
    ~InlineResultsPanel() override;

    // The composer's whole text after every change.
    void setText(const QString& text);

    InlineBotController& controller() { return *controller_; }
    // The height the panel wants above the composer (on the phone look with
    // its shadow's room): 0 while nothing shows.
    int wantedHeight() const;
    // The results box under the switch row (widget coordinates), and the
    // cells of the results as laid out, by their keys, scrolled.
    QRectF boxRect() const;
    std::optional<QRectF> switchRect() const;
    std::vector<std::pair<QString, QRectF>> cells() const;
    // The box's scroll offset and its most.
    double scrollOffset() const { return offset_; }
    double maxOffset() const;
    void scrollTo(double offset);
    // A send is on its way (further taps do nothing).
    bool sending() const { return !inFlight_.empty(); }
    // The picture a result's cell shows, once loaded.
    const QImage* thumbOf(const QString& key) const;

    // Sends an entry as its tap does.
    void send(const InlineEntry& entry);

Q_SIGNALS:
    // What shows changed its height, or the panel appeared or went.
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Cell {
        int entry = 0;
        QRectF box;  // in the box's unscrolled coordinates
    };
    struct Thumb {
        bool started = false;
        std::optional<QImage> image;  // none: the letter tile
    };

    void changed();
    void layOut();
    double boxHeight() const;
    // The room above the surface its shadow takes on the phone look.
    double shadowRoom() const;
    double contentHeight() const;
    void ensureThumb(const InlineEntry& entry);
    QCoro::Task<void> fetchThumb(InlineEntry entry);
    QCoro::Task<void> sendEntry(InlineEntry entry);
    QCoro::Task<void> sendOnce(InlineEntry entry, std::optional<QString> reply);
    void paintCell(QPainter& p, const InlineEntry& entry, const QRectF& box, bool list, bool divider);
    void paintThumb(QPainter& p, const InlineEntry& entry, const QRectF& box, double radius);
    void nearEnd();

    Uses uses_;
    std::unique_ptr<InlineBotController> controller_;
    std::vector<Cell> cells_;
    double offset_ = 0;
    int shownHeight_ = 0;
    std::set<QString> inFlight_;
    std::map<QString, Thumb> thumbs_;
    std::unique_ptr<Worker> decoder_;  // made when the first picture comes
    TaskScope tasks_;                  // last: cancelled first
};

} // namespace tolm

#pragma once
// The pinned bar under the chat header: a segment line telling which pin is
// shown, the pin's picture when it has one, "Pinned Message" with its number,
// a one-line preview, and at the right end the close button (one pin), the
// list button (several) or a spinner while a pin far back is fetched. The
// owner decides which pin shows and what the buttons do.
// Element keys: "pinned-bar", "pinned-close", "pinned-list",
// "pinned-progress"; painted parts (partRect): "pinned-thumb",
// "pinned-number", "pinned-text".

#include "base/feed.h"
#include "data/chat_service_types.h"
#include "data/models.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QPushButton;

namespace tolm {

class AppLocalizations;
class BridgeTable;
class BusyRing;

// The pin to show for a scroll position: 0 without pins or date, else the
// first pin (newest first) not after the date, else the oldest.
int pinnedIndexFor(const std::vector<ChatMessagePtr>& pins, const std::optional<QDateTime>& date);
// The pin's one line: its text with spoilers masked, or the kind's preview
// where the text says nothing; line breaks with the blanks around become one
// blank.
QString pinnedPreview(const AppLocalizations& l10n, const ChatMessage& message, const BridgeTable* bridges = nullptr);
// An image always; a video, GIF or round video by its thumbnail.
bool pinnedHasPicture(const ChatMessage& message);

// The segment line: count segments, the active one at position (counted
// from the oldest, fractional while moving), at most three in view.
struct PinnedSegment {
    QRectF rect;
    bool active = false;
};
std::vector<PinnedSegment> pinnedSegments(int count, double position, QSizeF size);
// box in window pixels, scale window pixels per app pixel (its gaps are app pixels).
void paintPinnedLine(QPainter& painter, const QRectF& box, int count, double position, const QColor& color,
                     double scale = 1);

// What the bar shows.
struct PinnedBarView {
    std::vector<ChatMessagePtr> pins;  // newest first; empty: the bar hides
    int index = 0;                     // the pin shown, 0 = newest
    bool busy = false;
};

class PinnedBar : public QWidget {
    Q_OBJECT
public:
    explicit PinnedBar(QWidget* parent = nullptr);

    void setView(PinnedBarView view);
    const PinnedBarView& view() const { return view_; }
    // Pictures of the pins, by event id and size; none until decoded.
    void setPictures(std::function<std::optional<QImage>(const QString& eventId, QSize size)> pictures);
    // The event id of the pin shown; none without pins.
    std::optional<QString> shownPin() const;
    // "#3" while a pin other than the newest of several shows, else empty.
    QString numberText() const;
    QString previewText() const { return preview_; }
    // What the bar says: its title with the number, then the preview.
    QString shownText() const;
    bool showsPicture() const;
    // A painted part by its key, in the bar's coordinates; empty when not shown.
    QRectF partRect(const QString& key) const;
    // The line's position now (moves over 220 ms from pin to pin).
    double linePosition() const;
    void restyle();

Q_SIGNALS:
    void tapped();
    void closeClicked();
    void listClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void place();
    // The rounded panel inside the bar's margins.
    QRectF panelRect() const;
    void tick(double ms);
    const ChatMessage* shown() const;

    PinnedBarView view_;
    QString preview_;
    std::function<std::optional<QImage>(const QString&, QSize)> pictures_;
    QPushButton* close_ = nullptr;
    QPushButton* list_ = nullptr;
    BusyRing* progress_ = nullptr;
    bool pressed_ = false;
    // The line's motion: from from_ to the active pin, progress 0..1.
    int lineCount_ = 0;
    int lineActive_ = 0;
    double from_ = 0;
    double move_ = 1;
    Subscription ticking_;
};

} // namespace tolm

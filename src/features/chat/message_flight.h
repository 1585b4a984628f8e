#pragma once
// The send flight: the sent text seems to leave the input field and settle
// into its new bubble at the bottom of the message list. The conversation
// screen owns one MessageFlight; the input launches a run when it sends, the
// message list takes the run when the new row arrives and lends it the row's
// landing animation, and the run draws in an overlay over the window until
// the row has landed. One run at a time; every step goes to the send timings.

#include "base/feed.h"
#include "features/chat/bubble_shape.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextEdit;
class QTextLayout;

namespace tolm {

class AnimationTicker;
class SendTimings;

// The start of a flight, taken at the moment of sending.
struct FlightOrigin {
    QString text;
    QRectF field;        // the editable text box, global coordinates
    QPointF textOrigin;  // its left edge at the top of the caret before the first character, global
    double fontSize = 16;
    int lines = 1;
    std::shared_ptr<QTextLayout> layout;  // the field's text laid out again at its width
    std::optional<QColor> color;

    // None when the field is not laid out or holds anything but plain text
    // (an inline picture such as a custom emoji).
    static std::optional<FlightOrigin> of(const QTextEdit* field, const QString& text);
};

struct FlightPiece {
    std::shared_ptr<QTextLayout> layout;
    QPointF offset;
};

// Where the flight lands, built by the message list; overlay coordinates.
struct Flight {
    QRectF from;  // the field's edges, from 6 above the text origin to 8 below the field
    QRectF to;    // the new row's bubble
    QPointF startText;
    QPointF endText;
    double scale = 1;  // field font size / row font size
    bubble::BubbleShape shape;
    std::vector<QColor> colors;
    bool diagonal = false;
    QRectF viewport;
    std::shared_ptr<QTextLayout> rowText;
    QColor color;
    bool crossfade = false;
    std::vector<FlightPiece> pieces;
};

// Curves over the landing progress t in 0..1.
double flightAcross(double t);
double flightUp(double t);
double flightAlpha(double t);
// The flying bubble and the text's top left at t.
QRectF flightBubbleAt(const Flight& flight, double t);
QPointF flightTextAt(const Flight& flight, double t);

// The message list's row animation that the flight lands with.
class LandingAnimation {
public:
    virtual ~LandingAnimation() = default;
    virtual double value() const = 0;  // 0..1
    [[nodiscard]] virtual Subscription listen(std::function<void()> onTick) = 0;
};

class FlightRun : public QObject {
    Q_OBJECT
public:
    explicit FlightRun(FlightOrigin origin) : origin_(std::move(origin)) {}

    const FlightOrigin& origin() const { return origin_; }
    bool taken() const { return taken_; }
    bool draws() const { return overlay_ != nullptr; }
    bool closed() const { return closed_; }
    bool flew() const { return flew_; }
    bool noFlight() const { return noFlight_; }
    // The landing progress, 0 before the list lends its animation.
    double landing() const { return landing_ ? landing_->value() : 0; }
    // The flight, built by the list's builder the first time it is asked
    // for once the builder is there.
    const Flight* flightNow();
    // The field and the text origin in the overlay's coordinates.
    QRectF fieldOnLayer() const;
    QPointF standsAt() const;

Q_SIGNALS:
    void changed();

private:
    friend class MessageFlight;
    void close();

    FlightOrigin origin_;
    bool taken_ = false;
    QPointer<QWidget> overlay_;
    std::shared_ptr<LandingAnimation> landing_;
    std::function<std::optional<Flight>()> builder_;
    std::function<void()> noFlightCallback_;
    Subscription follow_;
    Subscription repaint_;
    std::optional<Flight> flight_;
    bool noFlight_ = false;
    bool closed_ = false;
    bool flew_ = false;
    SendTimings* timings_ = nullptr;
};

// Paints a run: the text standing in the field before its flight, then the
// flying bubble, pieces and text.
void paintFlightRun(QPainter& painter, FlightRun& run);

class MessageFlight {
public:
    MessageFlight(AnimationTicker& ticker, SendTimings& timings);
    ~MessageFlight();
    MessageFlight(const MessageFlight&) = delete;
    MessageFlight& operator=(const MessageFlight&) = delete;

    // 0 while a run draws over the field, following the landing, 1 otherwise.
    Feed<double>& shown() { return shown_; }
    const std::shared_ptr<FlightRun>& running() const { return running_; }

    // Starts a run (ending a running one); overlay is the window to draw
    // over, or none to draw nothing.
    void launch(FlightOrigin origin, QWidget* overlay);
    // The running run for the list, once; none when there is none or it was
    // taken already.
    std::shared_ptr<FlightRun> take();
    void fly(const std::shared_ptr<FlightRun>& run, std::function<void()> noFlight,
             std::shared_ptr<LandingAnimation> landing, std::function<std::optional<Flight>()> builder);
    void land(const std::shared_ptr<FlightRun>& run);
    // A run the list will not slide in.
    void skip();
    void end(std::optional<QString> how = std::nullopt);

private:
    void setShown(double value);

    AnimationTicker& ticker_;
    SendTimings& timings_;
    Feed<double> shown_{1.0};
    std::shared_ptr<FlightRun> running_;
    Subscription frames_;
};

} // namespace tolm

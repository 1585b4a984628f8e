/*
 * Draws sent text travelling from the input field into its bubble, and manages the one run that
 * does so. launch starts a run, with an overlay widget if there is a window to draw over; take
 * hands it out once; fly lends it a progress source and a geometry builder; end closes it.
 * Painting pulls the geometry in: a paint after fly calls the builder through flightNow, and later
 * paints reuse the result. Each tick of the landing updates the shown feed and asks the overlay to
 * repaint. Calls that name a run are ignored unless it is the current one.
 */
#include "features/chat/message_flight.h"

#include "features/diagnostics/send_timings.h"
#include "widgets/animation_ticker.h"
#include "widgets/seamless_gradient.h"
#include "widgets/theme/message_list_metrics.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// Covers the window, lets every pointer event through and paints its run.
class FlightOverlay final : public QWidget {
public:
    FlightOverlay(QWidget* window, const std::shared_ptr<FlightRun>& run) : QWidget(window), run_(run) {
        setObjectName(QStringLiteral("message-flight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        connect(run.get(), &FlightRun::changed, this, qOverload<>(&QWidget::update));
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (auto run = run_.lock()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            paintFlightRun(p, *run);
        }
    }

private:
    // Weak, so the overlay does not prolong the run's life; with the run gone, paintEvent draws
    // nothing.
    std::weak_ptr<FlightRun> run_;
};

// Translates before scaling, so the position stays in unscaled coordinates and the text grows or
// shrinks about its top left corner.
void drawLayout(QPainter& p, const std::shared_ptr<QTextLayout>& layout, QPointF at, double factor) {
    if (!layout) return;
    p.save();
    p.translate(at);
    p.scale(factor, factor);
    layout->draw(&p, QPointF(0, 0));
    p.restore();
}

} // namespace

// Two eases nested: the inner one reshapes the time, the outer one turns that into the horizontal
// progress.
double flightAcross(double t) {
    return bubble::cubicEase(0.25, 0.1, 0.25, 1.0, bubble::cubicEase(0.23, 1.0, 0.32, 1.0, clamp01(t)));
}

double flightUp(double t) {
    return bubble::cubicEase(0.19919472913616398, 0.010644531250000006, 0.27920937042459737, 0.91025390625,
                             clamp01(t));
}

// Reaches full opacity at 0.4 of the landing: t = 0.2 gives 0.5.
double flightAlpha(double t) { return t > 0.4 ? 1.0 : clamp01(t / 0.4); }

QRectF flightBubbleAt(const Flight& f, double t) {
    const double a = flightAcross(t);
    const double u = flightUp(t);
    const double right = f.to.right() + kMessageListMetrics.flightStartPast * (1 - a);
    // The left edge travels by the same remaining distance as the text in flightTextAt, so the gap
    // between them stays constant. The minimum keeps the width from going negative while the right
    // edge is still closer in.
    const double left = std::min(right, f.to.left() + (f.startText.x() - f.endText.x()) * (1 - a));
    const double top = f.from.top() + (f.to.top() - f.from.top()) * u;
    const double bottom = f.from.bottom() + (f.to.bottom() - f.from.bottom()) * u;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPointF flightTextAt(const Flight& f, double t) {
    const double a = flightAcross(t);
    const double u = flightUp(t);
    return {f.startText.x() + (f.endText.x() - f.startText.x()) * a,
            f.startText.y() + (f.endText.y() - f.startText.y()) * u};
}

std::optional<FlightOrigin> FlightOrigin::of(const QTextEdit* field, const QString& text) {
    if (!field || !field->isVisible()) return std::nullopt;
    const QWidget* viewport = field->viewport();
    const QTextDocument* document = field->document();
    if (!viewport || viewport->width() <= 0 || !document->documentLayout()) return std::nullopt;
    // The text is laid out again below from the plain string, which cannot reproduce an inline
    // image, so one image fragment rules the flight out.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid() && it.fragment().charFormat().isImageFormat()) return std::nullopt;

    FlightOrigin origin;
    origin.text = text;
    const QFont font = field->font();
    // A font set in points reports no pixel size, so the point size stands in, and 16 when neither
    // is given.
    origin.fontSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() > 0 ? font.pointSizeF() : 16;
    origin.color = field->palette().color(QPalette::Text);
    const double margin = document->documentMargin();
    const double width = std::max(1.0, viewport->width() - 2 * margin);
    origin.layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option(field->alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    origin.layout->setTextOption(option);
    QList<QTextLayout::FormatRange> colour{{0, static_cast<int>(text.size()), {}}};
    colour[0].format.setForeground(*origin.color);
    origin.layout->setFormats(colour);
    origin.layout->beginLayout();
    double y = 0;
    int lines = 0;
    // Repeats the field's wrapping at the viewport's width less both margins, so that the copy
    // breaks where the field's text did.
    for (QTextLine line = origin.layout->createLine(); line.isValid(); line = origin.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, y));
        y += line.height();
        ++lines;
    }
    origin.layout->endLayout();
    origin.lines = std::max(1, lines);

    origin.field = QRectF(viewport->mapToGlobal(QPoint(0, 0)), QSizeF(viewport->size()));
    // The cursor's constructor wants a mutable document; it is used here just to find the first
    // caret position.
    QTextCursor first(const_cast<QTextDocument*>(document));
    first.setPosition(0);
    const QRect caret = field->cursorRect(first);
    // x is the viewport's edge and not the caret's, because the lines of the layout already start
    // at the document margin. Adding the caret's x would count the margin twice.
    origin.textOrigin = QPointF(viewport->mapToGlobal(QPoint(0, caret.top())));
    return origin;
}

// Calls the builder at most once with a settled result: success is kept in flight_, failure in
// noFlight_, and both stop later attempts. Before fly has set a builder it returns null without
// deciding anything, so a later paint can still build the flight.
const Flight* FlightRun::flightNow() {
    if (flight_ || noFlight_ || closed_ || !builder_) return flight_ ? &*flight_ : nullptr;
    if (auto built = builder_()) {
        flight_ = std::move(built);
        flew_ = true;
        if (timings_) timings_->flightStarted();
    } else {
        noFlight_ = true;
        // After this frame: the list lands the flight from it.
        if (noFlightCallback_) QTimer::singleShot(0, this, noFlightCallback_);
    }
    return flight_ ? &*flight_ : nullptr;
}

QRectF FlightRun::fieldOnLayer() const {
    if (!overlay_) return origin_.field;
    return QRectF(overlay_->mapFromGlobal(origin_.field.topLeft().toPoint()), origin_.field.size());
}

QPointF FlightRun::standsAt() const {
    if (!overlay_) return origin_.textOrigin;
    return QPointF(overlay_->mapFromGlobal(origin_.textOrigin.toPoint()));
}

// closed_ is set first, so a repeated call returns at once and flightNow builds nothing more. The
// subscriptions are cancelled before the landing they may listen to is let go, and dropping the
// callbacks releases what they captured.
void FlightRun::close() {
    if (closed_) return;
    closed_ = true;
    follow_.cancel();
    repaint_.cancel();
    delete overlay_.data();  // never closed from inside its own paint
    overlay_.clear();
    flight_.reset();
    origin_.layout.reset();
    builder_ = nullptr;
    noFlightCallback_ = nullptr;
    landing_.reset();
}

void paintFlightRun(QPainter& p, FlightRun& run) {
    if (run.closed()) return;
    const Flight* f = run.flightNow();
    if (!f) {
        if (run.noFlight() || !run.origin().layout) return;
        // Before the flight: the text stays where it stood in the faded field.
        p.save();
        p.setClipRect(run.fieldOnLayer().adjusted(-2, -2, 2, 2));
        run.origin().layout->draw(&p, run.standsAt());
        p.restore();
        return;
    }
    // Everything below follows from this one progress value, so bubble, pieces and text stay in
    // step within a frame.
    const double t = run.landing();
    const QRectF r = flightBubbleAt(*f, t);
    const double a = flightAlpha(t);
    if (!r.isEmpty()) {
        const QPainterPath path = bubble::bubblePath(r.size(), f->shape).translated(r.topLeft());
        // Until the gradient is opaque, the plain colour lies under it and the bubble keeps its
        // body; at a = 1 the gradient covers it and the fill is spared.
        if (a < 1) p.fillPath(path, f->color);
        if (a > 0) {
            // The gradient spans the list's viewport and not the bubble, so its colours depend on
            // where the bubble is. With both x at 0 it runs straight down.
            const QPointF from(f->diagonal ? f->viewport.left() : 0, f->viewport.top());
            const QPointF to(f->diagonal ? f->viewport.right() : 0, f->viewport.bottom());
            const bool banded = f->colors.size() >= 2 && gradientBands(r, from, to, f->colors).size() > 1;
            if (banded && a < 1) {
                // Bands fade together: painted opaque into a layer that fades as one.
                const QRectF bounds = r.adjusted(-2, -2, 2, 2);
                const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
                // The layer is sized in device pixels: an area of 100 by 40 at a ratio of 2 takes
                // an image of 200 by 80. Setting the ratio lets the painting below keep its
                // logical coordinates.
                QImage layer((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
                layer.setDevicePixelRatio(dpr);
                layer.fill(Qt::transparent);
                {
                    QPainter lp(&layer);
                    lp.setRenderHint(QPainter::Antialiasing);
                    lp.translate(-bounds.topLeft());
                    paintSeamlessGradient(lp, path, from, to, f->colors, 1.0);
                }
                p.save();
                p.setOpacity(a);
                p.drawImage(bounds.topLeft(), layer);
                p.restore();
            } else {
                paintSeamlessGradient(p, path, from, to, f->colors, a);
            }
        }
    }
    if (!f->pieces.empty() && a > 0) {
        const QRectF inner = r.adjusted(4, 4, -10, -4);
        if (!inner.isEmpty()) {
            // The pieces lie at their final places plus the vertical way the text still has to go,
            // so they rise with it and meet their offsets at t = 1.
            const double dy = (f->startText.y() - f->endText.y()) * (1 - flightUp(t));
            p.save();
            p.setClipRect(inner);
            p.setOpacity(a);
            for (const auto& piece : f->pieces)
                if (piece.layout) piece.layout->draw(&p, piece.offset + QPointF(0, dy));
            p.restore();
        }
    }
    p.save();
    if (!r.isEmpty()) p.setClipRect(r.adjusted(4, 4, -4, -4));
    const QPointF at = flightTextAt(*f, t);
    const double across = flightAcross(t);
    const double c = f->scale > 0 ? f->scale : 1;
    // The size goes from the field's to the row's: with a scale of 1.2 it is 1.2 at the start, 1.1
    // halfway across and 1 at the end. The field's own layout is already large, so it is drawn at
    // size / c, which starts at 1.
    const double size = across + (1 - across) * c;
    if (!f->crossfade || a >= 1) {
        drawLayout(p, f->rowText, at, size);
    } else {
        p.setOpacity(1 - a);
        drawLayout(p, run.origin().layout, at, size / c);
        p.setOpacity(a);
        drawLayout(p, f->rowText, at, size);
    }
    p.restore();
}

MessageFlight::MessageFlight(AnimationTicker& ticker, SendTimings& timings) : ticker_(ticker), timings_(timings) {}

MessageFlight::~MessageFlight() { end(); }

void MessageFlight::setShown(double value) { shown_.emitIfChanged(clamp01(value)); }

// Ends any earlier run before starting, so two never overlap. With a weak timings verdict or no
// usable window the run still exists and can be taken and timed, but draws nothing and leaves the
// shown feed at 1.
void MessageFlight::launch(FlightOrigin origin, QWidget* overlay) {
    end();
    if (timings_.weak()) overlay = nullptr;
    timings_.tapped(QString::number(origin.text.size()) + QStringLiteral(" chars, ") + QString::number(origin.lines) +
                    QStringLiteral(" lines"));
    auto run = std::make_shared<FlightRun>(std::move(origin));
    run->timings_ = &timings_;
    running_ = run;
    if (overlay && overlay->isVisible() && !overlay->size().isEmpty()) {
        run->overlay_ = new FlightOverlay(overlay, run);
        setShown(0);
    }
    // The list has two drawn frames to take the run.
    auto frames = std::make_shared<int>(0);
    std::weak_ptr<FlightRun> weak = run;
    // Counts drawn frames until the list takes the run. On the second frame without a taker the
    // run ends, which brings the shown feed back to 1.
    frames_ = ticker_.listen([this, frames, weak](double) {
        auto r = weak.lock();
        if (!r || running_ != r || r->taken_) {
            frames_.cancel();
            return;
        }
        if (++*frames == 2) end(QStringLiteral("no row"));
    });
}

std::shared_ptr<FlightRun> MessageFlight::take() {
    if (!running_ || running_->taken_) return nullptr;
    running_->taken_ = true;
    timings_.rowCame();
    return running_;
}

void MessageFlight::fly(const std::shared_ptr<FlightRun>& run, std::function<void()> noFlight,
                        std::shared_ptr<LandingAnimation> landing, std::function<std::optional<Flight>()> builder) {
    // A run that was replaced or ended meanwhile must not get new callbacks.
    if (!run || run != running_) return;
    run->landing_ = std::move(landing);
    run->builder_ = std::move(builder);
    run->noFlightCallback_ = std::move(noFlight);
    // A run that does not draw needs no ticks, so the shown feed is not touched by its landing.
    if (run->draws() && run->landing_) {
        std::weak_ptr<FlightRun> weak = run;
        run->follow_ = run->landing_->listen([this, weak] {
            auto r = weak.lock();
            if (!r || r != running_) return;
            setShown(r->landing());
            Q_EMIT r->changed();
        });
    }
    Q_EMIT run->changed();
}

// The comparison lets a late landing of an older run pass without ending the newer one.
void MessageFlight::land(const std::shared_ptr<FlightRun>& run) {
    if (run && run == running_) end();
}

void MessageFlight::skip() {
    if (!running_ || running_->taken_) return;
    timings_.rowCame();
    end(QStringLiteral("no slide"));
}

// running_ is emptied before the run is closed and the feed set, so a call that comes back in from
// there finds no run and returns. Ending twice is harmless for the same reason.
void MessageFlight::end(std::optional<QString> how) {
    frames_.cancel();
    auto run = std::exchange(running_, nullptr);
    if (!run) return;
    timings_.ended(run->flew_, std::move(how));
    run->close();
    setShown(1);
}

} // namespace tolm

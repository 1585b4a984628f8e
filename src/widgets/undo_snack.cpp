/*
 * Shows a timed bar at the bottom of a window and tells its caller once whether the change was
 * undone. show retires the bar before it and builds a new one, whose constructor starts the timer
 * and watches the window's events. Button, timer, replacement and window close all end in finish,
 * where done_ lets only the first through. finish hides the bar and spawns close, which awaits the
 * caller's work and then deletes the widget.
 */
#include "widgets/undo_snack.h"

#include "base/clock.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

UndoSnack::UndoSnack(QWidget* window, const std::shared_ptr<Clock>& clock, const QString& text,
                     const std::optional<QString>& detail, Closed closed)
    : QWidget(window), closed_(std::move(closed)) {
    setObjectName(QStringLiteral("undo-snack"));
    const Theme& theme = Theme::of(window);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    text_ = new QLabel(text, this);
    text_->setObjectName(QStringLiteral("undo-snack-text"));
    text_->setWordWrap(true);
    text_->setFont(theme.text.toast.font());
    QPalette p = text_->palette();
    p.setColor(QPalette::WindowText, theme.text.toast.colorOr(theme.colors.toastText));
    text_->setPalette(p);
    texts->addWidget(text_);
    if (detail) {
        detail_ = new QLabel(*detail, this);
        detail_->setObjectName(QStringLiteral("undo-snack-detail"));
        detail_->setWordWrap(true);
        detail_->setFont(theme.text.toast.font());
        detail_->setPalette(p);
        texts->addWidget(detail_);
    }
    row->addLayout(texts, 1);
    undo_ = new QPushButton(AppLocalizations::of(window).text("archivedUndo"), this);
    undo_->setObjectName(QStringLiteral("snack-undo"));
    undo_->setFlat(true);
    undo_->setCursor(Qt::PointingHandCursor);
    undo_->setFont(theme.text.toastAction.font());
    QPalette bp = undo_->palette();
    bp.setColor(QPalette::ButtonText, theme.colors.toastAction);
    undo_->setPalette(bp);
    connect(undo_, &QPushButton::clicked, this, &UndoSnack::undo);
    row->addWidget(undo_, 0, Qt::AlignVCenter);
    // Brings the window's resize and close events to eventFilter; Qt drops the filter when the
    // snack is destroyed.
    window->installEventFilter(this);
    // self is tested when the clock fires and again a turn later, since the snack may be deleted
    // before either.
    timer_ = clock->startTimer(kShown, [self = QPointer<UndoSnack>(this)] {
        // Not from inside the timer's own call: the snack goes with its timer.
        if (self) QTimer::singleShot(0, self, [self] { if (self) self->expire(); });
    });
    // Comes last, because the height is worked out from the labels and layout made above.
    place();
}

UndoSnack* UndoSnack::of(QWidget* widget) {
    if (!widget) return nullptr;
    // A closed snack stays a child of the window until its work has ended, so one with done_ set
    // is passed over.
    for (UndoSnack* s : widget->window()->findChildren<UndoSnack*>(QString(), Qt::FindDirectChildrenOnly))
        if (!s->done_) return s;
    return nullptr;
}

UndoSnack* UndoSnack::show(QWidget* widget, const std::shared_ptr<Clock>& clock, const QString& text,
                           const std::optional<QString>& detail, Closed closed) {
    // Does not wait for the old snack's work: two snacks can exist for a while, the older one
    // hidden.
    if (UndoSnack* old = of(widget)) old->finish(false);
    SnackHost* plain = SnackHost::of(widget);
    if (plain->current()) plain->next();
    auto* snack = new UndoSnack(widget->window(), clock, text, detail, std::move(closed));
    // Qualified because the static show of this class hides the base class's method of that name.
    snack->QWidget::show();
    snack->raise();
    return snack;
}

QString UndoSnack::text() const { return text_->text(); }

std::optional<QString> UndoSnack::detail() const {
    if (!detail_) return std::nullopt;
    return detail_->text();
}

void UndoSnack::undo() { finish(true); }

void UndoSnack::expire() { finish(false); }

UndoSnack::~UndoSnack() = default;

void UndoSnack::finish(bool undone) {
    if (done_) return;
    // Set before anything else, so a second cause finds the snack closed: an undo at 4.9 s
    // followed by the window closing reports true, once.
    done_ = true;
    timer_.reset();
    hide();
    tasks_.spawn(close(undone));
}

QCoro::Task<void> UndoSnack::close(bool undone) {
    // Moved into the coroutine's frame, so the function and what it captured last until the work
    // it started is over.
    Closed closed = std::move(closed_);
    if (closed) {
        auto work = closed(undone);
        co_await tasks_.run(std::move(work));
    }
    // Deferred, because this coroutine is itself running in tasks_, a member of the object to be
    // deleted.
    deleteLater();
}

void UndoSnack::place() {
    // Where the plain snacks lie: over a conversation's composer, say.
    const QRect box = SnackHost::of(parentWidget())->bounds();
    const int width = box.width();
    // Wrapping labels make the height depend on the width; sizeHint stands in when the layout
    // gives no such height. A result of 30 is raised to 48.
    const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    // QRect::bottom() is the last row inside, hence the + 1: with a bottom of 599, a snack 48 high
    // starts at 552 and ends at 599.
    setGeometry(box.left(), box.bottom() + 1 - height, width, height);
}

bool UndoSnack::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) place();
        // The window going counts as the time running out.
        if (event->type() == QEvent::Close) expire();
    }
    // Returning false lets the window handle the event as well.
    return false;
}

void UndoSnack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.toastBackground);
    p.drawRoundedRect(QRectF(rect()), theme.metrics.snackRadius, theme.metrics.snackRadius);
}

} // namespace tolm

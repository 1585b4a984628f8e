/*
 * Shows toasts one at a time in an overlay widget laid over the window. The free functions at the
 * end word or log a failure and hand its text to the window's SnackHost, where showKeyed either
 * queues it or puts it up and calls place. next ends the snack, whether the timer, a press, a
 * click or replace asked for it, and feeds the front of the queue back into showKeyed. current_
 * marks a snack as showing and action_ decides whether it takes clicks and waits, so both are set
 * before place and paintEvent read them.
 */
#include "widgets/snack_bar.h"
#include "widgets/scaled_size.h"

#include "l10n/app_localizations.h"
#include "platform/error_log.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace tolm {

// The window owns the host, and the host its button and timer, through Qt's parent links. The
// event filter lets the host follow the window's resizes.
SnackHost::SnackHost(QWidget* window)
    : QWidget(window), actionButton_(new QPushButton(this)), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("snack-bar"));
    // Clicks pass through, unless a snack with an action shows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const Theme& theme = Theme::of(window);
    actionButton_->setObjectName(QStringLiteral("snack-action"));
    actionButton_->setFlat(true);
    actionButton_->setCursor(Qt::PointingHandCursor);
    actionButton_->setFocusPolicy(Qt::NoFocus);
    actionButton_->setFont(theme.text.toastAction.font());
    QPalette palette = actionButton_->palette();
    palette.setColor(QPalette::ButtonText, theme.colors.toastAction);
    actionButton_->setPalette(palette);
    actionButton_->hide();
    connect(actionButton_, &QPushButton::clicked, this, &SnackHost::press);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &SnackHost::next);
    window->installEventFilter(this);
    hide();
}

SnackHost* SnackHost::of(QWidget* widget) {
    QWidget* window = widget->window();
    // Searches direct children only, because the constructor makes the host a direct child of its
    // window; a later call for the same window finds it again.
    if (auto* host = window->findChild<SnackHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new SnackHost(window);
}

void SnackHost::show(const QString& text) { showKeyed(Entry{text, QString(), std::nullopt}); }

void SnackHost::replace(const QString& text, const QString& key, std::optional<SnackAction> action) {
    // Entries already waiting go first: with A showing and B queued, replacing with C brings up B
    // and leaves C behind it.
    if (current_) next();
    // An action without a label or a deed could never be pressed away.
    if (action && (action->label.isEmpty() || !action->run)) action.reset();
    showKeyed(Entry{text, key, std::move(action)});
}

QString SnackHost::currentAction() const { return action_ ? action_->label : QString(); }

void SnackHost::showKeyed(Entry entry) {
    // next clears current_ before it calls back here; otherwise the entry it took from the queue
    // would be queued again.
    if (current_) {
        queue_.push_back(std::move(entry));
        return;
    }
    current_ = entry.text;
    currentKey_ = entry.key;
    action_ = std::move(entry.action);
    setAttribute(Qt::WA_TransparentForMouseEvents, !action_);
    actionButton_->setVisible(bool(action_));
    // The label is set before place, which measures the button by its size hint.
    if (action_) actionButton_->setText(action_->label);
    place();
    QWidget::show();
    raise();
    update();
    // A snack with an action waits for the user.
    if (action_) timer_->stop();
    else timer_->start(kShownMs);
}

void SnackHost::next() {
    timer_->stop();
    current_.reset();
    currentKey_.clear();
    action_.reset();
    actionButton_->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (queue_.empty()) {
        hide();
        return;
    }
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    showKeyed(std::move(entry));
}

// Copies the function out before next(), which clears action_ and may already fill it with the
// following snack's action.
void SnackHost::press() {
    if (!action_) return;
    // The snack ends first: the action may close the screen under it.
    const std::function<void()> run = action_->run;
    next();
    run();
}

void SnackHost::mouseReleaseEvent(QMouseEvent* event) {
    // A click on a waiting snack beside its action puts it away.
    event->accept();
    // A press that is dragged off the snack and released outside leaves it up.
    if (action_ && rect().contains(event->position().toPoint())) next();
}

void SnackHost::liftOver(QWidget* area, std::function<int()> room) {
    // Drops areas that have been destroyed and an earlier entry of the same area, so calling this
    // again moves the area to the end, where bounds looks first.
    std::erase_if(lifts_, [area](const auto& lift) { return !lift.first || lift.first == area; });
    lifts_.emplace_back(area, std::move(room));
    if (current_) place();
}

QRect SnackHost::bounds() const {
    QWidget* window = parentWidget();
    const int inset = static_cast<int>(Theme::of(this).metrics.snackInset);
    QRect over = window->rect();
    int room = 0;
    // Goes from the newest entry back and stops at the first area that is alive, visible and in
    // this window; with none, the whole window counts. An inset of 10 and a room of 50 raise the
    // bottom by 60 and narrow the span by 20.
    for (auto it = lifts_.rbegin(); it != lifts_.rend(); ++it) {
        QWidget* area = it->first;
        if (!area || !area->isVisible() || area->window() != window) continue;
        over = QRect(area->mapTo(window, QPoint(0, 0)), area->size());
        room = it->second ? std::max(0, it->second()) : 0;
        break;
    }
    return over.adjusted(inset, 0, -inset, -inset - room);
}

void SnackHost::place() {
    const Theme& theme = Theme::of(this);
    const QFontMetricsF m(theme.text.toast.font());
    const QRect box = bounds();
    const int width = box.width();
    const double k = theme.metrics.appScale();
    const int actionWidth = action_ ? actionButton_->sizeHint().width() : 0;
    // The text wraps in what the side margins and the button leave, at least 1 wide so that a tiny
    // window still gives a usable rectangle. The 32 and 28 are twice the 16 and 14 that paintEvent
    // keeps free.
    const QRectF text = m.boundingRect(QRectF(0, 0, std::max(1.0, width - 32 * k - actionWidth), 1e6), Qt::TextWordWrap,
                                       current_.value_or(QString()));
    const int height = static_cast<int>(std::ceil(text.height() + 28 * k));
    // QRect::bottom() is top + height - 1, hence the + 1: in a box from 0 to 599, a snack 48 high
    // starts at 552.
    setGeometry(box.left(), box.bottom() + 1 - height, width, height);
    if (action_) {
        const QSize hint = actionButton_->sizeHint();
        actionButton_->setGeometry(width - int(8 * k) - hint.width(), (height - hint.height()) / 2, hint.width(),
                                   hint.height());
    }
}

bool SnackHost::eventFilter(QObject* watched, QEvent* event) {
    // The result is false in every case, so the window still handles its own events.
    if (watched == parentWidget() && event->type() == QEvent::Resize && current_) place();
    return false;
}

void SnackHost::paintEvent(QPaintEvent*) {
    if (!current_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.toastBackground);
    p.drawRoundedRect(QRectF(rect()), theme.metrics.snackRadius, theme.metrics.snackRadius);
    const TextStyle& style = theme.text.toast;
    p.setFont(style.font());
    p.setPen(style.colorOr(theme.colors.toastText));
    const double k = interfaceScaleOf(this);
    const double actionWidth = action_ ? actionButton_->width() : 0;
    p.drawText(QRectF(rect()).adjusted(16 * k, 14 * k, -16 * k - actionWidth, -14 * k),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, *current_);
}

void showSnack(QWidget* widget, const QString& text) {
    if (!widget) return;
    SnackHost::of(widget)->show(text);
}

// Every failure a snack tells the user is in the error log too, once.
void showFailure(QWidget* widget, const QString& text, const QString& detail) {
    if (!widget) return;
    ErrorLog::noteShown(QStringLiteral("shown: \"") + text + QStringLiteral("\" ") + detail,
                        QStringLiteral("error snack"));
    showSnack(widget, text);
}

namespace {

void showAndNote(QWidget* widget, ChatError error, std::optional<std::chrono::milliseconds> retryAfter,
                 const QString& detail) {
    // Checked here as well as in showFailure, because the wording is looked up through the widget
    // before showFailure is reached.
    if (!widget) return;
    showFailure(widget, chatErrorText(AppLocalizations::of(widget), error, retryAfter), detail);
}

} // namespace

void showChatError(QWidget* widget, ChatError error, std::optional<std::chrono::milliseconds> retryAfter) {
    showAndNote(widget, error, retryAfter, chatErrorName(error));
}

void showChatError(QWidget* widget, const ChatException& error) {
    showAndNote(widget, error.error(), error.retryAfter(), error.toString());
}

} // namespace tolm

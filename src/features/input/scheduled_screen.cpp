/*
 * Shows a chat's scheduled messages as bubbles, asks what to do with a tapped one, and opens the
 * whole from a small clock button. Data flows from ScheduledList through the screen's showMessages
 * into ScheduledBubbles, and a tap travels back as a message id to openMenu, whose coroutine asks
 * its questions and calls the list. The screen's copy in shown_ is what ids are looked up in. The
 * entry button checks for messages by itself and checks again once the opened screen has been
 * destroyed.
 */
#include "features/input/scheduled_screen.h"

#include "base/clock.h"
#include "base/json_read.h"
#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/scheduled_ops.h"
#include "data/ops/translation_ops.h"
#include "data/providers.h"
#include "features/chat/message_row.h"
#include "widgets/chat_pane.h"
#include "features/input/schedule_picker.h"
#include "features/input/scheduled_list.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <coroutine>

namespace tolm {

using Json = nlohmann::json;

namespace {

// A missing key, a value of another type and an empty string all come back as none, so callers
// have one case to handle.
std::optional<QString> scheduledText(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    QString text = QString::fromStdString(it->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<std::int64_t> scheduledNumber(const Json& record, const char* key) {
    return json::integer(record, key);
}

// Accepts 1 to 1,000,000 and checks this before narrowing to int, so a huge number is dropped
// rather than cut to a wrong size.
std::optional<int> scheduledSide(const Json& record, const char* key) {
    const auto n = scheduledNumber(record, key);
    if (!n || *n <= 0 || *n > 1'000'000) return std::nullopt;
    return int(*n);
}

// The sheet with one row for each entry of kScheduledActions. A click records the action and
// accepts the dialog; the caller then reads chosen.
class ScheduledActionSheet : public QDialog {
public:
    explicit ScheduledActionSheet(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("scheduled-actions"));
        dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
        const auto l10n = AppLocalizations::of(parent ? parent : this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 20, 0, 12);
        column->setSpacing(0);
        for (const ScheduledAction action : kScheduledActions) {
            // Deletion is the fallback of this chain, so a new action needs its own branch or it
            // would carry the delete label.
            const char* key = action == ScheduledAction::sendNow      ? "scheduledSendNow"
                              : action == ScheduledAction::reschedule ? "scheduledReschedule"
                              : action == ScheduledAction::edit       ? "scheduledEdit"
                                                                      : "scheduledDelete";
            auto* row = new SheetRowButton(l10n.text(key), {}, this);
            row->setObjectName(scheduledActionKey(action));
            connect(row, &QPushButton::clicked, this, [this, action] {
                chosen = action;
                accept();
            });
            column->addWidget(row);
        }
        setMinimumWidth(300);
    }
    // Stays empty when the sheet is closed without choosing a row.
    std::optional<ScheduledAction> chosen;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintBottomSheet(p, size(), Theme::of(this));
    }
};

// The picker sheet in a frameless dialog; its pick closes it.
class SchedulePickerDialog : public QDialog {
public:
    SchedulePickerDialog(QWidget* parent, QDateTime now, bool reminder, std::optional<QDateTime> initial,
                         bool whenOnline)
        : QDialog(parent) {
        dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
        auto* column = new QVBoxLayout(this);
        setScaledMargins(this, column, QMarginsF(0, 12, 0, 0));
        auto* sheet = new SchedulePickerSheet(std::move(now), reminder, whenOnline, std::move(initial), this);
        column->addWidget(sheet);
        // Both outcomes of the picker, a time and waiting until online, arrive through this one
        // signal. The answer is stored before accept, as the result is read once the dialog has
        // finished.
        connect(sheet, &SchedulePickerSheet::picked, this, [this](const ScheduleAt& at) {
            chosen = at;
            accept();
        });
        setScaledMinimumWidth(this, 360);
    }
    // None means the dialog was dismissed, which differs from a pick that has no time.
    std::optional<ScheduleAt> chosen;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintBottomSheet(p, size(), Theme::of(this));
    }
};

QCoro::Task<std::optional<ScheduledAction>> askScheduledAction(QWidget* parent) {
    return openAndWait(new ScheduledActionSheet(parent), [](ScheduledActionSheet& s) { return s.chosen; });
}

// Not a coroutine itself: the dialog is built during the call and the task of openAndWait is
// handed on. An emptied field is therefore a real answer here, and only the list's edit judges
// whether it counts.
QCoro::Task<std::optional<QString>> askScheduledText(QWidget* parent, QString text) {
    const auto l10n = AppLocalizations::of(parent);
    PromptOptions options;
    options.hint = l10n.text("scheduledEditHint");
    options.initial = text;
    options.maxLength = 65536;
    options.maxLines = 6;
    // A media message may lose its caption; the screen decides.
    options.allowEmpty = true;
    auto* dialog = new TextPromptDialog(l10n.text("scheduledEdit"), options, parent);
    dialog->field()->setObjectName(QStringLiteral("scheduled-edit-field"));
    dialog->saveButton()->setObjectName(QStringLiteral("scheduled-edit-save"));
    return openAndWait(dialog, [](TextPromptDialog& d) { return d.result(); });
}

} // namespace

// Gives stable object names to the rows. There is no default case, so a compiler that checks enum
// switches can point out a missing action; the empty string covers values outside the enum.
QString scheduledActionKey(ScheduledAction action) {
    switch (action) {
    case ScheduledAction::sendNow: return QStringLiteral("scheduled-sendNow");
    case ScheduledAction::reschedule: return QStringLiteral("scheduled-reschedule");
    case ScheduledAction::edit: return QStringLiteral("scheduled-edit");
    case ScheduledAction::delete_: return QStringLiteral("scheduled-delete");
    }
    return {};
}

// Reads two record shapes into one. A non-empty msgtype selects the home server's form, anything
// else is read as the bridge's. Fields that are missing or out of range stay empty, and a record
// that is not an object gives an empty result.
ScheduledMedia scheduledMediaOf(const nlohmann::json& record) {
    ScheduledMedia out;
    if (!record.is_object()) return out;
    if (const auto msgtype = scheduledText(record, "msgtype")) {
        // The home server's content: msgtype, filename and info.
        if (*msgtype == QLatin1String("m.image")) out.kind = QStringLiteral("photo");
        else if (*msgtype == QLatin1String("m.video")) out.kind = QStringLiteral("video");
        else if (*msgtype == QLatin1String("m.audio")) out.kind = QStringLiteral("audio");
        else if (*msgtype == QLatin1String("m.file")) out.kind = QStringLiteral("file");
        // Read for an unknown msgtype too: the kind stays empty but the name and size are still of
        // use.
        out.fileName = scheduledText(record, "filename");
        if (auto info = record.find("info"); info != record.end() && info->is_object()) {
            out.width = scheduledSide(*info, "w");
            out.height = scheduledSide(*info, "h");
            // Milliseconds in this shape: 5000 here and 5 in the bridge's record both mean five
            // seconds.
            if (const auto ms = scheduledNumber(*info, "duration"); ms && *ms > 0)
                out.duration = std::chrono::milliseconds(*ms);
        }
        return out;
    }
    // The Telegram bridge's record: kind, name, w, h and duration in seconds.
    static const QString kinds[] = {QStringLiteral("photo"), QStringLiteral("video"), QStringLiteral("gif"),
                                    QStringLiteral("sticker"), QStringLiteral("voice"), QStringLiteral("round"),
                                    QStringLiteral("audio"), QStringLiteral("file")};
    // Only kinds from the table are passed on; with an unknown one the remaining fields are still
    // filled.
    if (const auto kind = scheduledText(record, "kind"); kind && std::find(std::begin(kinds), std::end(kinds), *kind) != std::end(kinds))
        out.kind = kind;
    out.fileName = scheduledText(record, "name");
    out.width = scheduledSide(record, "w");
    out.height = scheduledSide(record, "h");
    // Values from 31,536,000 seconds, a year of 365 days, are dropped. The limit also keeps the
    // conversion to a finer unit far from overflow.
    if (const auto s = scheduledNumber(record, "duration"); s && *s > 0 && *s < 365LL * 24 * 3600)
        out.duration = std::chrono::seconds(*s);
    return out;
}

// Dresses a scheduled message as an ordinary one of the user's own, so the chat's bubble code can
// lay it out and paint it. The id gets the "sch:" prefix, which keeps it apart from the ids of
// sent messages.
ChatMessage scheduledBubble(const ScheduledMessage& message, const QString& ownUserId, const QDateTime& now) {
    ChatMessage m;
    m.id = scheduledBubbleId(message.id);
    m.senderId = ownUserId;
    m.text = message.text;
    if (!message.media) m.html = message.html;
    // A message waiting until online has no time, and the bubble needs one, so it borrows the
    // current moment.
    m.time = message.time.value_or(now);
    m.isMine = true;
    m.status = MessageStatus::sent;
    m.kind = message.media ? MessageKind::file : MessageKind::text;
    if (message.media) {
        const ScheduledMedia media = scheduledMediaOf(*message.media);
        Attachment a;
        // Falls back from file name to kind: a photo without a name is called "photo", and with
        // neither the name is empty.
        a.name = media.fileName.value_or(media.kind.value_or(QString()));
        a.width = media.width;
        a.height = media.height;
        a.duration = media.duration;
        m.attachment = std::move(a);
    }
    return m;
}

// ---- The painted list

ScheduledBubbles::ScheduledBubbles(QWidget* parent) : bubble::BubbleListView(parent) {
    setObjectName(QStringLiteral("scheduled-list"));
    setInsets(8, 8);
    // The flag is raised before anything else, so the release that ends the same press does not
    // ask for the menu a second time. Headers have an empty id and ask for nothing.
    connect(this, &BubbleListView::menuRequested, this, [this](int row, const QPainterPath&) {
        menuSincePress_ = true;
        const QString id = idAt(std::size_t(row));
        if (!id.isEmpty()) Q_EMIT messageMenu(id);
    });
}

// Rebuilds the view from scratch. entries() and ids_ run in parallel, one element per row, because
// an index found in ids_ is used to look into entries(); whoever adds a row must add to both.
void ScheduledBubbles::setRows(const AppLocalizations& l10n, const std::vector<ScheduledMessage>& messages,
                               const QString& ownUserId, const QDateTime& now) {
    entries().clear();
    ids_.clear();
    for (const ScheduledRow& row : scheduledRows(l10n, messages, now)) {
        if (row.header) {
            addDate(*row.header);
            // An empty id holds the header's place, which keeps the later indexes aligned.
            ids_.emplace_back();
            continue;
        }
        addMessage({scheduledBubble(*row.message, ownUserId, now)}, bubble::RunFlags{});
        ids_.push_back(row.message->id);
    }
    // The old measurements belong to rows that are gone, so they are dropped before the repaint is
    // asked for.
    invalidateLayout();
    viewport()->update();
}

// The values matter only while there are no rows; paintEvent ignores them otherwise, so this may
// be called after every setRows.
void ScheduledBubbles::setEmpty(bool loading, QString text) {
    loading_ = loading;
    emptyText_ = std::move(text);
    viewport()->update();
}

// A linear search for the first match. An empty id would find a header row, which bubbleRect then
// turns away because it holds no message.
std::optional<std::size_t> ScheduledBubbles::rowOf(const QString& id) const {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) return i;
    return std::nullopt;
}

// Gives the bubble's place in viewport coordinates, or none for an unknown id, a header or a
// layout without a bubble. The rectangle holds until the next scroll, resize or change of rows.
std::optional<QRectF> ScheduledBubbles::bubbleRect(const QString& id) {
    const auto row = rowOf(id);
    if (!row) return std::nullopt;
    // The row's top is needed below, and it is known only after the rows have been measured.
    ensureMeasured();
    auto* message = std::get_if<std::unique_ptr<bubble::MessageRow>>(&entries()[*row]);
    if (!message) return std::nullopt;
    // A row out of view may have dropped its layout: measured again here.
    (*message)->resizeGetHeight(viewport()->width(), context());
    const bubble::RowLayout& layout = (*message)->layout();
    if (!layout.has(QStringLiteral("bubble"))) return std::nullopt;
    // From row coordinates to the viewport: a bubble 4 below the top of a row at 900, with the
    // view scrolled by 700, lies at 204.
    return layout.rect(QStringLiteral("bubble")).translated(0, rowTop(*row) - verticalScrollBar()->value());
}

// The base class paints as soon as there is a row. Without rows the background is filled here,
// followed by either the loading arc or the text for an empty list, never both.
void ScheduledBubbles::paintEvent(QPaintEvent* event) {
    if (!ids_.empty()) {
        BubbleListView::paintEvent(event);
        return;
    }
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    p.fillRect(viewport()->rect(), theme.colors.chatBackground);
    p.setRenderHint(QPainter::Antialiasing);
    if (loading_) {
        // A still arc: the first answer comes within moments.
        const double side = theme.metrics.iconSize * 1.5;
        const QRectF box(viewport()->width() / 2.0 - side / 2, viewport()->height() / 2.0 - side / 2, side, side);
        p.setPen(QPen(theme.colors.progress, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, with negative spans clockwise: from twelve
        // o'clock three quarters round to nine.
        p.drawArc(box, 90 * 16, -270 * 16);
        return;
    }
    const bubble::RowLayout pill = bubble::dateSeparatorLayout(viewport()->width(), emptyText_, theme);
    // Centres the pill by its height: one of 30 in a viewport of 600 starts at 285.
    p.translate(0, viewport()->height() / 2.0 - pill.height / 2);
    bubble::paintDateSeparator(p, pill, emptyText_, theme);
}

void ScheduledBubbles::mousePressEvent(QMouseEvent* event) {
    // Each press starts afresh, so a menu from an earlier press cannot swallow this click.
    menuSincePress_ = false;
    BubbleListView::mousePressEvent(event);
}

void ScheduledBubbles::mouseReleaseEvent(QMouseEvent* event) {
    // The target is taken before the base class handles the release, since that handling may
    // change what lies under the pointer. Other buttons give no target and are left to the base
    // class.
    const auto target = event->button() == Qt::LeftButton ? targetAt(event->position()) : std::nullopt;
    BubbleListView::mouseReleaseEvent(event);
    // A plain click opens the sheet here on every look (the message list
    // keeps it for the right button on the desktop).
    if (target && !menuSincePress_) {
        const QString id = idAt(target->first);
        if (!id.isEmpty()) Q_EMIT messageMenu(id);
    }
    menuSincePress_ = false;
}

// ---- The screen

ScheduledScreen::ScheduledScreen(ChatService& service, std::shared_ptr<Clock> clock, QString chatId, bool reminders,
                                 QWidget* parent)
    // Borrowed: a pointer that owns nothing.
    : ScheduledScreen(groupRef<ScheduledOps>(std::shared_ptr<ChatService>(std::shared_ptr<ChatService>(), &service),
                                             &ChatService::scheduled),
                      std::move(clock), std::move(chatId), reminders, parent) {}

// The order of construction matters: the bubbles and the questions exist before the list is made,
// because ScheduledList starts loading in its constructor and its results are drawn into the
// bubbles.
ScheduledScreen::ScheduledScreen(GroupRef<ScheduledOps> scheduled, std::shared_ptr<Clock> clock, QString chatId,
                                 bool reminders, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), reminders_(reminders), scheduled_(std::move(scheduled)),
      clock_(std::move(clock)) {
    setObjectName(QStringLiteral("scheduled-screen"));
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageBar page = makePageBar(l10n.text(reminders_ ? "scheduledReminders" : "scheduledTitle"), theme, this);
    auto* bar = page.bar;
    bar->setObjectName(QStringLiteral("scheduled-bar"));
    page.back->setObjectName(QStringLiteral("scheduled-back"));
    page.back->setToolTip(l10n.text("inputClose"));
    connect(page.back, &QToolButton::clicked, this, &ScheduledScreen::closeRequested);
    page.title->setObjectName(QStringLiteral("scheduled-title"));
    column->addWidget(bar);
    bubbles_ = new ScheduledBubbles(this);
    bubbles_->setClock(clock_);
    column->addWidget(bubbles_, 1);
    connect(bubbles_, &ScheduledBubbles::messageMenu, this, &ScheduledScreen::openMenu);

    questions_.action = [this](ScheduledMessage) { return askScheduledAction(this); };
    // Moving an existing message needs a concrete time, so the picker is opened without the choice
    // to wait until online.
    questions_.time = [this](QDateTime now, bool remind, std::optional<QDateTime> initial) {
        return pickScheduleTime(this, std::move(now), remind, std::move(initial), false);
    };
    questions_.text = [this](QString text) { return askScheduledText(this, std::move(text)); };

    // The list borrows the operations by reference; scheduled_ in the screen keeps hold of them
    // for as long as the list exists.
    list_ = std::make_unique<ScheduledList>(*scheduled_, chatId_, clock_);
    list_->onError = [this](std::exception_ptr error) {
        try {
            // Rethrown to get at the type. ScheduledList::run passes on only ChatException, so one
            // handler is enough.
            std::rethrow_exception(error);
        } catch (const ChatException& e) {
            showSnack(this, scheduleErrorText(AppLocalizations::of(this), e));
        }
    };
    messagesSub_ = list_->messages().listen(
        [this](const std::optional<std::vector<ScheduledMessage>>& messages) { showMessages(messages); });
    // With no list at hand yet, the view is put into its loading state directly.
    if (!list_->messages().value()) showMessages(std::nullopt);
}

ScheduledScreen::~ScheduledScreen() {
    // The list's work stops before the widgets it reports to go.
    messagesSub_ = {};
    // Comes after the subscription is dropped, since that subscription belongs to the list's own
    // feed.
    list_.reset();
}

// Replaces all three questions at once, so each must be set: one left empty does not fall back to
// its dialog.
void ScheduledScreen::setQuestions(Questions questions) { questions_ = std::move(questions); }

// Stores the copy first, because rows are built from it and openMenu searches it, so what is
// tapped is what is looked up.
void ScheduledScreen::showMessages(const std::optional<std::vector<ScheduledMessage>>& messages) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    shown_ = messages.value_or(std::vector<ScheduledMessage>{});
    bubbles_->setRows(l10n, shown_, QString(), clock_->now());
    // The text for an empty list is shown only when a list has arrived and no load is running.
    bubbles_->setEmpty(list_->loading() || !list_->messages().value(),
                       l10n.text(reminders_ ? "scheduledNoReminders" : "scheduledNone"));
}

// An id that is no longer shown is ignored, which covers a tap that comes just as the list
// changes.
void ScheduledScreen::openMenu(const QString& id) {
    for (const ScheduledMessage& m : shown_)
        if (m.id == id) {
            tasks_.spawn(menu(m));
            return;
        }
}

// Takes the message by value, so the coroutine keeps its own copy: a reload may replace shown_
// while a question is open. A dismissed question ends it without touching the list. If another
// action is running by the time of the answer, the list drops this one.
QCoro::Task<> ScheduledScreen::menu(ScheduledMessage message) {
    const std::optional<ScheduledAction> action = co_await tasks_.run(questions_.action(message));
    if (!action) co_return;
    switch (*action) {
    case ScheduledAction::sendNow: list_->sendNow(message.id); break;
    case ScheduledAction::reschedule: {
        const auto at = co_await tasks_.run(questions_.time(clock_->now(), reminders_, message.time));
        // Ends on a dismissed picker and also on an answer without a time, since reschedule needs
        // one.
        if (!at || !at->time) co_return;
        list_->reschedule(message.id, *at->time);
        break;
    }
    case ScheduledAction::edit: {
        const auto text = co_await tasks_.run(questions_.text(message.text));
        if (!text) co_return;
        list_->edit(message, *text);  // an edit that changes nothing is dropped there
        break;
    }
    case ScheduledAction::delete_: list_->remove(message.id); break;
    }
}

// ---- The field button and opening

ScheduledFieldButton::ScheduledFieldButton(const QString& label, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("scheduled-button"));
    setToolTip(label);
    setAccessibleName(label);
    setFixedSize(44, 44);
    setAutoRaise(true);
    // A click does not take the keyboard focus away from where the user is typing.
    setFocusPolicy(Qt::NoFocus);
}

// Draws a clock from an ellipse and two hands. With an icon size of 24 the face is 19 wide; one
// hand goes 5.7 straight up, the other points to about four o'clock. The inset of 2.5 leaves room
// for the pen's width.
void ScheduledFieldButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const double side = theme.metrics.iconSize;
    const QRectF icon(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    const QRectF face = icon.adjusted(2.5, 2.5, -2.5, -2.5);
    p.setPen(QPen(theme.colors.inputIcon, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(face);
    const QPointF c = face.center();
    p.drawLine(c, c + QPointF(0, -face.height() * 0.3));
    p.drawLine(c, c + QPointF(face.width() * 0.22, face.height() * 0.12));
}

namespace {

// Shows the screen and finishes once it has been destroyed, whichever way that comes about. On a
// page stack it becomes a page and closing pops it; elsewhere it covers the window and closing
// deletes it.
QCoro::Task<void> showScheduled(QWidget* parent, std::function<ScheduledScreen*(QWidget* parent)> make, QString chatId) {
    // Guarded, because the pointer is looked at again after the screen has been handed over; it
    // reads null if the screen is gone by then.
    QPointer<ScheduledScreen> screen;
    if (PageStack* stack = PageStack::of(parent)) {
        screen = make(nullptr);
        QObject::connect(screen, &ScheduledScreen::closeRequested, screen, [s = screen.data()] { PageStack::popPageOf(s); });
        stack->push(screen, QStringLiteral("scheduled"), chatId);
    } else {
        // No page stack: a layer over the window, as tall as it.
        QWidget* window = parent->window();
        screen = make(window);
        screen->setGeometry(window->rect());
        // Deletion is deferred because the signal comes from the screen itself, whose code is
        // still running.
        QObject::connect(screen, &ScheduledScreen::closeRequested, screen, &QObject::deleteLater);
        screen->show();
        screen->raise();
    }
    if (!screen) co_return;
    auto closed = whenDestroyed(screen.data());
    co_await std::move(closed);
}

// Resumed once, through shared state, so copies of it are harmless.
class DestroyedWait {
public:
    // Shared between the waiting coroutine and the destroyed handler, so it lives until the later
    // of the two lets go.
    struct State {
        bool done = false;
        std::coroutine_handle<> waiting;
    };
    explicit DestroyedWait(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // If the object went before the wait began, the coroutine carries on without suspending.
    bool await_ready() const { return state_->done; }
    // Holds a single handle, so one state serves one waiting coroutine.
    void await_suspend(std::coroutine_handle<> waiting) const { state_->waiting = waiting; }
    void await_resume() const {}

private:
    std::shared_ptr<State> state_;
};

} // namespace

// The object must be alive at the call, as its destroyed signal is connected here. After that the
// pointer is not used again.
QCoro::Task<void> whenDestroyed(QObject* object) {
    auto state = std::make_shared<DestroyedWait::State>();
    QObject::connect(object, &QObject::destroyed, [state] {
        // Resumed after the destruction is over, not inside it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                state->done = true;
                // The handle is taken out before resuming, so it cannot be resumed twice, and
                // nothing here is read from the state afterwards.
                if (auto waiting = std::exchange(state->waiting, {})) waiting.resume();
            },
            Qt::QueuedConnection);
    });
    DestroyedWait wait(state);
    co_await wait;
}

// The factory captures its values by copy, because it is carried into a coroutine that may outlast
// this call.
QCoro::Task<void> openScheduled(QWidget* parent, GroupRef<ScheduledOps> scheduled, std::shared_ptr<Clock> clock,
                                QString chatId, bool reminders) {
    return showScheduled(
        parent,
        [scheduled, clock, chatId, reminders](QWidget* holder) {
            return new ScheduledScreen(scheduled, clock, chatId, reminders, holder);
        },
        chatId);
}

// The field button that opens the scheduled messages. It starts hidden and appears only after a
// check has found something, so nothing flashes up in chats without any.
ScheduledEntry::ScheduledEntry(GroupRef<ScheduledOps> scheduled, GroupRef<ChatListOps> chatList, QString chatId,
                               QWidget* parent)
    : ScheduledFieldButton(QString(), parent), scheduled_(std::move(scheduled)), chatList_(std::move(chatList)),
      chatId_(std::move(chatId)) {
    connect(this, &QToolButton::clicked, this, [this] { tasks_.spawn(opening()); });
    hide();
    recheck();
}

void ScheduledEntry::setFieldEmpty(bool empty) {
    if (empty == empty_) return;
    empty_ = empty;
    place();
}

// Two conditions must meet for the button to show: the chat has scheduled messages and the text
// field is empty. The label is set anew each time, as reminders_ may have changed with the last
// check.
void ScheduledEntry::place() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    setToolTip(l10n.text(reminders_ ? "scheduledReminders" : "scheduledTitle"));
    setAccessibleName(toolTip());
    setVisible(has_ && empty_);
}

void ScheduledEntry::recheck() { tasks_.spawn(checking()); }

QCoro::Task<> ScheduledEntry::checking() {
    // No service: nothing is scheduled.
    if (!scheduled_ || !chatList_) co_return;
    std::optional<std::vector<ScheduledMessage>> list;
    try {
        // Asks the service directly instead of keeping a ScheduledList, since the button needs
        // only to know whether there is anything.
        list = co_await tasks_.run(scheduled_->scheduledMessages(chatId_));
    } catch (const ChatException&) {
        list.reset();  // no button
    }
    // Saved messages speak of reminders.
    reminders_ = false;
    // A chat missing from the list, or no list at all, leaves the ordinary wording in place.
    if (const auto chats = chatList_->watchChats(); chats && chats->value())
        for (const ChatSummaryPtr& chat : *chats->value())
            if (chat && chat->id == chatId_) reminders_ = chat->isSaved;
    // A failed request and an empty list both hide the button.
    has_ = list && !list->empty();
    place();
}

// Waits until the screen is gone, then checks again: the user may have sent or deleted the last
// message there, and the button must follow.
QCoro::Task<> ScheduledEntry::opening() {
    co_await tasks_.run(openScheduled(this, scheduled_, SystemClock::shared(), chatId_, reminders_));
    recheck();
}

// Returns none when the dialog is dismissed. With whenOnline set, callers must also expect an
// answer that has no time.
QCoro::Task<std::optional<ScheduleAt>> pickScheduleTime(QWidget* parent, QDateTime now, bool reminder,
                                                        std::optional<QDateTime> initial, bool whenOnline) {
    return openAndWait(new SchedulePickerDialog(parent, std::move(now), reminder, std::move(initial), whenOnline),
                       [](SchedulePickerDialog& d) { return d.chosen; });
}

} // namespace tolm

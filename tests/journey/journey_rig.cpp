/*
 * Starts the demo servers and the program for a journey test, reads back what is on the screen and
 * drives it with synthetic mouse, key and wheel events. Painted lists have no child widget per
 * row, so the readers copy rows and bubbles into plain snapshot structs, and the hands later use
 * the ids or indices in those snapshots to find the live geometry again. Waiting is done by
 * polling while Qt's event loop runs, so everything belongs on the GUI thread with a QApplication
 * in place. The demo's hosts have to be read and put into the environment before the program
 * starts.
 */
#include "journey/journey_rig.h"

#include "base/host.h"
#include "features/conversation/pinned_bar.h"
#include "features/chat/message_list.h"
#include "features/chat/message_row.h"
#include "features/chat_list/chat_list_screen.h"
#include "features/chat_list/chat_rows_view.h"
#include "features/chat_list/filter_tabs.h"
#include "features/conversation/message_menu.h"
#include "l10n/message_table.h"
#include "platform/desktop_runner.h"
#include "platform/single_instance.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QTextEdit>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace tolm::journey {

// The condition is tested before the clock, so one that already holds gives true even with a zero
// deadline, and it gets a last look once time has run out. With a deadline of 40 ms and quick
// checks, the tests fall at about 0, 15, 30 and 45 ms, and false follows the last. The condition
// runs many times, so it should be cheap and tolerate repetition.
bool until(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        QTest::qWait(15);
    }
}

// Five short waits, about 50 ms in all. Each one runs the event loop, so events posted while
// handling earlier ones get their turn too.
void settle() {
    for (int i = 0; i < 5; ++i) QTest::qWait(10);
}

// ---- the demo's servers

namespace {

QString sourceDir() { return QStringLiteral(TOLM_SOURCE_DIR); }

// A variable that is set but empty counts as not set, and the environment in the source tree is
// used.
QString venvDir() {
    const QString own = qEnvironmentVariable("TOLM_SYNAPSE_VENV");
    return own.isEmpty() ? sourceDir() + QStringLiteral("/.venv") : own;
}

} // namespace

DemoServers::DemoServers(const QString& folder) : folder_(folder) {
    // Quick when the server is installed already (CI installs it before the tests).
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(sourceDir() + QStringLiteral("/scripts/test.d/10-synapse"), {});
    install.waitForFinished(10 * 60 * 1000);

    // Standard error joins standard output, so output() returns both in the order they arrived.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies (a crash, CTest's time limit) takes the demo with it:
    // the demo stops its servers on SIGTERM.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Returns without waiting for the servers. The demo is told to announce itself through
    // ready.env in this folder, and waitReady() looks for the same path, so the two must change
    // together.
    process_.start(QStringLiteral("python3"),
                   {sourceDir() + QStringLiteral("/scripts/demo/demo.py"), QStringLiteral("--data"),
                    folder_ + QStringLiteral("/server"), QStringLiteral("--venv"), venvDir(),
                    QStringLiteral("--ready"), folder_ + QStringLiteral("/ready.env"), QStringLiteral("--call-peer"),
                    QStringLiteral(TOLM_CALL_PEER)});
}

// The polite stop comes first because a killed process cannot run its own cleanup, which is how
// the demo ends its servers. The kill is the last resort after 20 seconds.
DemoServers::~DemoServers() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();  // the demo stops what it started on SIGTERM
    if (!process_.waitForFinished(20000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool DemoServers::waitReady(std::chrono::milliseconds deadline) {
    const QString ready = folder_ + QStringLiteral("/ready.env");
    // The wait also ends when the process is no longer running, so a demo that fails early does
    // not use up the whole deadline. In that case the file is normally absent and opening it below
    // fails.
    const bool up = until([&] { return QFile::exists(ready) || process_.state() == QProcess::NotRunning; }, deadline);
    QFile file(ready);
    if (!up || !file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Splits at the first equals sign only, so "A=b=c" gives the key "A" and the value "b=c".
        // Lines without a sign (-1) or without a key (0) are skipped, and trimming drops a
        // trailing carriage return.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) hosts_[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    }
    // A file without a single setting counts as not ready.
    return !hosts_.empty();
}

// Reading consumes the buffer: a second call returns only what was printed since the first. The
// cast is there because readAll() is not const.
QString DemoServers::output() const { return QString::fromUtf8(const_cast<QProcess&>(process_).readAll()); }

// ---- the program

AppRun::AppRun() = default;

AppRun::~AppRun() { end(); }

bool AppRun::start(QStringList arguments) {
    // As the program's main sets them before the runner starts.
    QApplication::setApplicationName(QStringLiteral("Tolm by Vantor"));
    QApplication::setDesktopFileName(QString::fromLatin1(DesktopRunner::kDesktopFileId));
    instance_ = std::make_unique<SingleInstance>(SingleInstance::defaultServerPath());
    auto claim = instance_->claim(arguments);
    // waitFor() runs an event loop until the claim's coroutine has finished. On a refused claim no
    // runner is made, so after a first start window() stays null and ended() stays true.
    if (QCoro::waitFor(std::move(claim)) != SingleInstance::Outcome::primary) return false;
    runner_ = std::make_unique<DesktopRunner>(arguments);
    // The window is the context object of both connections to the runner, so they end with the
    // window and the captured raw runner pointer is not called through them afterwards.
    QObject::connect(instance_.get(), &SingleInstance::argumentsReceived, runner_->window(),
                     [runner = runner_.get()](const QStringList& handed) { runner->receiveHandOver(handed); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, runner_->window(),
                     [runner = runner_.get()] { runner->terminate(); });
    // As in the program: the window's end is the application's.
    QObject::connect(runner_->window(), &QObject::destroyed, qApp, &QCoreApplication::quit);
    // The app entry starts last, when the hand-over and quit connections are already in place.
    runner_->start(tolm::appMain);
    return true;
}

QWidget* AppRun::window() const { return runner_ ? runner_->window() : nullptr; }

// The result rests on the exit code: the limit timer leaves the loop with 99, and any other code
// means the application quit by itself. The number must therefore stay different from the codes
// the program exits with.
bool AppRun::closeAndAwaitQuit(std::chrono::milliseconds deadline) {
    QWidget* w = window();
    if (!w) return false;
    // quit() ends only a running application loop: the close runs inside it,
    // as it does in the program.
    QPointer<QWidget> guard = w;
    // A zero timer fires only once exec() below is running, which puts the close inside the loop.
    // The guarded pointer turns null if the window is destroyed before that.
    QTimer::singleShot(0, w, [guard] {
        if (guard) guard->close();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(deadline);
    const int code = QCoreApplication::exec();
    limit.stop();
    return code != 99;
}

// The runner goes before the instance, the reverse of the order in which start() made them.
// Calling this again is harmless, since resetting an empty pointer does nothing, and the
// destructor relies on that after an explicit end().
void AppRun::end() {
    runner_.reset();
    instance_.reset();
    // Gives events left over from the teardown a chance to be delivered before the caller goes on,
    // for example with another start().
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- eyes

QString textOf(QWidget* w) {
    if (!w) return {};
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* pins = qobject_cast<PinnedBar*>(w)) return pins->shownText();
    // An empty field answers with its hint, so a caller cannot tell from the result alone whether
    // the words were typed or are the placeholder.
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().isEmpty() ? e->placeholderText() : e->text();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText().isEmpty() ? t->placeholderText() : t->toPlainText();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return t->toPlainText().isEmpty() ? t->placeholderText() : t->toPlainText();
    // A painted text that keeps its words for tests.
    if (const QVariant text = w->property("text"); text.isValid()) return text.toString();
    return {};
}

namespace {

// isVisible() stays true for a widget that lies fully under a sibling or is clipped away by its
// parent. The visible region is empty then, which tells a covered page from the one in front.
bool reallyVisible(QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

} // namespace

namespace {

// Sits on the application object, so it sees the events of every widget on the GUI thread. Names
// only accumulate and are not cleared between steps.
class ShowLog : public QObject {
public:
    std::set<QString> names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The name is read at the moment of showing, so a widget that gets its object name later
        // is not noted under it.
        if (event->type() == QEvent::Show && watched->isWidgetType() && !watched->objectName().isEmpty())
            names.insert(watched->objectName());
        // False lets the event travel on; true would swallow it and change the program under test.
        return false;
    }
};

ShowLog* showLog() {
    // The static is set up once, on the first call, so repeated watchShows() calls add no second
    // filter. A wasShown() without an earlier watchShows() installs the filter then and knows
    // nothing of what showed before.
    static ShowLog* log = [] {
        auto* l = new ShowLog;
        qApp->installEventFilter(l);
        return l;
    }();
    return log;
}

} // namespace

void watchShows() { showLog(); }
bool wasShown(const QString& name) { return showLog()->names.count(name) > 0; }

// The first match wins, a top-level window before its own descendants. A widget covered by another
// still counts, because only isVisible() is asked.
QWidget* shown(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == name) return top;
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
    }
    return nullptr;
}

QString screenDump() {
    QString out;
    std::function<void(QWidget*, int)> walk = [&](QWidget* w, int depth) {
        if (!w->isVisible()) return;
        // Positions are relative to the widget's own window, so lines from different windows
        // cannot be compared directly.
        const QRect g(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        // The text is cut to 60 characters and goes in with the last arg() call, so a percent
        // marker inside it is not taken for a placeholder.
        const QString text = textOf(w).left(60);
        if (!w->objectName().isEmpty() || !text.isEmpty())
            out += QStringLiteral("%1%2 (%3) [%4,%5 %6x%7]%8\n")
                       .arg(QString(depth * 2, u' '), w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(text.isEmpty() ? QString() : QStringLiteral(" '") + text + u'\'');
        // Children that are windows themselves are left out here because the loop over the
        // top-level widgets reaches them; otherwise a dialog would be listed twice. A widget with
        // neither name nor text prints no line, yet its children are still walked.
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) walk(cw, depth + 1);
    };
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) walk(top, 0);
    return out;
}

QStringList savePictures(const QString& label) {
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("journey-pictures"));
    QDir().mkpath(folder);
    QStringList paths;
    int n = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->width() < 2) continue;
        // The counter tells windows apart within one call: the label "open" with two windows gives
        // open-0.png and open-1.png. Using a label again overwrites the earlier pictures.
        const QString path = QStringLiteral("%1/%2-%3.png").arg(folder, label).arg(n++);
        if (top->grab().save(path)) paths << path;
    }
    return paths;
}

// Asks for an uncovered screen, so a list that is fully hidden behind another page is not
// returned.
chatlist::ChatListScreen* listScreen() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (auto* s : top->findChildren<chatlist::ChatListScreen*>())
            if (reallyVisible(s)) return s;
    }
    return nullptr;
}

// Each row is put together from two sources: parts, height and position come from the view's live
// layout, while the words come from a second tile laid out here with the same inputs. The context
// and options must match what the view uses, or the words could differ from what is painted.
std::vector<PaintedRow> paintedRows(chatlist::ChatRowsView* view) {
    std::vector<PaintedRow> out;
    if (!view) return out;
    const Theme& theme = Theme::of(view);
    const AppLocalizations l10n = AppLocalizations::of(view);
    chatlist::TileContext context;
    context.desktop = theme.desktop;
    // Taken once for the whole pass, so the times of all rows are formatted against the same
    // moment.
    context.now = QDateTime::currentDateTime();
    context.locale = l10n.isRussian() ? QStringLiteral("ru") : QStringLiteral("en");
    const double width = view->viewport()->width();
    for (const chatlist::RowEntry& entry : view->entries()) {
        if (!entry.chat) continue;
        PaintedRow row;
        row.id = entry.chat->id;
        row.unread = entry.chat->unreadCount;
        row.network = entry.chat->network;
        // The row's own layout, as the list measured it.
        if (const chatlist::TileLayout* layout = view->layoutOf(row.id)) {
            for (const auto& [key, rect] : layout->rects) row.parts.insert(key);
            row.height = layout->height;
        }
        // A row without a position gets -1, and one without a layout keeps height 0 and no parts.
        row.top = view->rowTop(row.id).value_or(-1);
        // Its texts, measured by the same tile at the same width.
        chatlist::TileOptions options;
        options.pinned = entry.pinned;
        options.reorder = entry.handle;
        chatlist::ChatTileRow tile(entry.chat, options);
        tile.layout(width, theme, context, l10n, view->extrasOf(*entry.chat));
        row.muted = tile.marks().muted;
        row.loud = tile.marks().loud;
        row.title = tile.titleText();
        row.time = tile.timeText();
        QStringList pieces;
        for (const auto& line : tile.previewLines())
            for (const auto& piece : line) pieces << piece.text;
        // Collapses the doubled spaces the joining can make: "Anna:" and " hi" become "Anna: hi".
        row.preview = pieces.join(u' ').simplified();
        out.push_back(std::move(row));
    }
    return out;
}

// The title has to match exactly. With two chats of the same title, the upper entry is returned.
std::optional<PaintedRow> paintedRow(chatlist::ChatRowsView* view, const QString& title) {
    for (PaintedRow& row : paintedRows(view))
        if (row.title == title) return row;
    return std::nullopt;
}

QString describe(const std::vector<PaintedRow>& rows) {
    QString out;
    for (const PaintedRow& r : rows) {
        QStringList parts(r.parts.begin(), r.parts.end());
        // A line reads like: 'Anna' | '12:30' | 'hi' | unread 2 muted | chat-muted,chat-unread.
        // The parts come out sorted because they are kept in a set.
        out += QStringLiteral("  '%1' | '%2' | '%3' | unread %4%5 | %6\n")
                   .arg(r.title, r.time, r.preview)
                   .arg(r.unread)
                   .arg(r.muted ? QStringLiteral(" muted") : QString(), parts.join(u','));
    }
    return out;
}

MessageListView* messageList() {
    // The one not covered, else any that shows (a list still sliding in
    // reports no unobscured region for a moment).
    MessageListView* any = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (auto* l : top->findChildren<MessageListView*>()) {
            if (reallyVisible(l)) return l;
            // Only the first visible list is kept as the fallback; the search goes on, since an
            // uncovered one in a later window still takes precedence.
            if (l->isVisible() && !any) any = l;
        }
    }
    return any;
}

std::vector<PaintedBubble> paintedBubbles(MessageListView* list) {
    std::vector<PaintedBubble> out;
    if (!list) return out;
    list->contentHeight();  // measures every row at the viewport's width
    for (std::size_t i = 0; i < list->rowCount(); ++i) {
        const bubble::MessageRow* row = list->messageRowAt(i);
        // Rows that hold no message are passed over, so positions in the result and in the list
        // can differ.
        if (!row) continue;
        const ChatMessage& m = row->message();
        PaintedBubble b;
        b.id = m.id;
        b.text = m.text;
        b.mine = m.isMine;
        b.kind = m.kind;
        b.status = m.status;
        b.edited = m.isEdited;
        if (m.replyTo) b.replyTo = m.replyTo->eventId;
        for (const Reaction& r : m.reactions) b.reactions.push_back(r.key);
        for (const auto& [key, rect] : row->layout().rects) b.parts.insert(key);
        // Keeps the list's index, not the one in the result: if row 0 is no message, the first
        // bubble carries 1. openBubbleMenu() hands it back to messageRowAt(), so take a new
        // snapshot after the list has changed.
        b.row = i;
        out.push_back(std::move(b));
    }
    return out;
}

QString describe(const std::vector<PaintedBubble>& bubbles) {
    QString out;
    for (const PaintedBubble& b : bubbles) {
        QStringList parts(b.parts.begin(), b.parts.end());
        // Kind and status are printed as the numeric values of their enums, and the text is cut to
        // 50 characters.
        out += QStringLiteral("  %1 '%2' kind %3 status %4%5%6 [%7]\n")
                   .arg(b.mine ? QStringLiteral("me") : QStringLiteral("them"), b.text.left(50))
                   .arg(int(b.kind))
                   .arg(int(b.status))
                   .arg(b.edited ? QStringLiteral(" edited") : QString(),
                        b.reactions.empty() ? QString() : QStringLiteral(" reactions ") + QStringList(b.reactions.begin(), b.reactions.end()).join(u' '),
                        parts.join(u','));
    }
    return out;
}

QStringList visibleTexts() {
    QStringList out;
    std::function<void(QWidget*)> walk = [&](QWidget* w) {
        if (!w->isVisible()) return;
        // What the user typed is not the app's language.
        const bool typed = qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
        // A field contributes its hint even while typed text covers it, because the hint is the
        // app's own wording either way.
        if (typed) {
            QString hint;
            if (auto* e = qobject_cast<QLineEdit*>(w)) hint = e->placeholderText();
            if (auto* t = qobject_cast<QTextEdit*>(w)) hint = t->placeholderText();
            if (auto* t = qobject_cast<QPlainTextEdit*>(w)) hint = t->placeholderText();
            if (!hint.isEmpty()) out << hint;
        } else if (const QString t = textOf(w); !t.isEmpty()) {
            out << t;
        }
        if (!w->toolTip().isEmpty()) out << w->toolTip();
        // The tab strip and the chat list paint their words themselves, so walking child widgets
        // would miss them and they are asked directly.
        if (auto* tabs = qobject_cast<chatlist::FilterTabs*>(w))
            for (const chatlist::FolderTab& tab : tabs->tabs()) out << tab.title;
        if (auto* rows = qobject_cast<chatlist::ChatRowsView*>(w))
            for (const PaintedRow& row : paintedRows(rows)) out << row.title << row.time << row.preview;
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) walk(cw);
    };
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) walk(top);
    return out;
}

QStringList otherLanguageTexts(const QStringList& texts, const AppLocalizations& shownLanguage) {
    // Plain texts that differ between the languages; a text that is also
    // one of the shown language's own (a name used by both) is no sign.
    const bool russian = shownLanguage.isRussian();
    std::set<QString> other;
    std::set<QString> own;
    for (const l10n::Message& m : l10n::allMessages()) {
        // Messages with counted forms are left out, as they have no single fixed text to compare.
        if (m.english.counted || m.russian.counted) continue;
        const QString en = QString::fromStdU16String(std::u16string(m.english.other));
        const QString ru = QString::fromStdU16String(std::u16string(m.russian.other));
        // A text with a placeholder does not appear on the screen literally, one that is equal in
        // both languages proves nothing, and one or two characters match too easily by chance.
        if (en.contains(u'{') || en == ru || en.size() < 3) continue;
        other.insert(russian ? en : ru);
        own.insert(russian ? ru : en);
    }
    QStringList out;
    for (const QString& t : texts) {
        const QString s = t.trimmed();
        // Whole trimmed texts are compared, so a foreign word inside a longer sentence is not
        // reported. In an English run " Меню " is reported as "Меню" if the table has it as
        // Russian only, and just once however often it shows.
        if (other.count(s) && !own.count(s) && !out.contains(s)) out << s;
    }
    return out;
}

// ---- hands

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

void clickAt(QWidget* widget, QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(widget, button, modifiers, point.toPoint());
}

void tapRow(chatlist::ChatRowsView* view, const PaintedRow& row, Qt::MouseButton button) {
    // Asks the view again by id, since the list may have scrolled or been reordered after the
    // snapshot; the stored position is only the fallback. With a width of 400, a top of 144 and a
    // row height of 72, the click lands at (200, 180) in the viewport.
    const double top = view->rowTop(row.id).value_or(row.top);
    clickAt(view->viewport(), QPointF(view->viewport()->width() / 2.0, top + view->rowHeight() / 2), button);
}

bool tapTab(chatlist::FilterTabs* tabs, const QString& id) {
    for (std::size_t i = 0; i < tabs->tabs().size(); ++i)
        if (tabs->tabs()[i].id == id) {
            // A tab past the strip's edge comes into view as a user brings
            // it: the wheel over the strip scrolls it sideways.
            const QRectF shownPart = QRectF(tabs->rect());
            // Measures the tab anew on each call, because scrolling moves it. A tab as wide as the
            // strip or wider may never fit inside it whole, so its centre being in view is enough.
            auto inView = [&] {
                const QRectF box = tabs->tabRect(i);
                return box.width() >= shownPart.width() ? shownPart.contains(box.center()) : shownPart.contains(box);
            };
            // The limit of 50 turns keeps a strip that will not scroll far enough from looping
            // forever; the check after the loop then returns false without a click.
            for (int turn = 0; turn < 50 && !inView(); ++turn) {
                // 120 is one notch of an ordinary mouse wheel in Qt's units. A tab to the right of
                // the centre needs the negative direction, one to the left the positive.
                const int step = tabs->tabRect(i).center().x() > shownPart.center().x() ? -120 : 120;
                const QPointF at = shownPart.center();
                QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(tabs, &wheel);
                // Lets the strip handle the scroll before the tab's place is read again.
                settle();
            }
            if (!inView()) return false;
            clickAt(tabs, tabs->tabRect(i).center());
            return true;
        }
    return false;
}

// Nothing is cleared first, so a field that already has text is edited rather than filled afresh.
void typeInto(QWidget* field, const QString& text) {
    field->setFocus(Qt::MouseFocusReason);
    click(field);
    QTest::keyClicks(field, text);
}

// Does nothing when the list has no row with this id. The caller notices only because no menu
// opens.
void openBubbleMenu(MessageListView* list, const PaintedBubble& bubble) {
    const auto rect = list->rowRect(bubble.id);
    if (!rect) return;
    QPointF at = rect->center();
    // The middle of a row can lie beside a narrow bubble, so the bubble's own part is aimed at
    // when the layout has one. Its rectangle is relative to the row: a centre of (120, 20) in a
    // row that starts at (0, 300) gives (120, 320).
    if (const bubble::MessageRow* row = list->messageRowAt(bubble.row); row && row->layout().has(QStringLiteral("bubble")))
        at = row->layout().rect(QStringLiteral("bubble")).center() + rect->topLeft();
    clickAt(list->viewport(), at, Qt::RightButton);
}

MessageMenu* openMessageMenu() {
    // A menu that is already done can remain visible for a while, so it is skipped; otherwise a
    // following step could click into the old one.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* menu : top->findChildren<MessageMenu*>())
            if (menu->isVisible() && !menu->done()) return menu;
    return nullptr;
}

bool clickMenuPart(MessageMenu* menu, const QString& key) {
    // The parts are painted rather than widgets, so the click goes to the menu at the part's
    // rectangle. A null menu or an unknown key gives false.
    const auto rect = menu ? menu->partRect(key) : std::nullopt;
    if (!rect) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, rect->center().toPoint());
    return true;
}

// The polling timer has to run before open() is called, because open() may not return until the
// menu closes; the timer still fires inside that nested loop. Both kinds of menu are handled, the
// painted one first.
MenuPick pickFromMenu(const std::function<void()>& open, const QString& item, std::chrono::milliseconds deadline) {
    // Shared with the timer's callback by value, so both stay valid even if the callback fires
    // after this function has given up and returned.
    auto pick = std::make_shared<MenuPick>();
    auto done = std::make_shared<bool>(false);
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        // The message menu: one painted pop-up over the window.
        if (MessageMenu* painted = openMessageMenu()) {
            pick->items = painted->itemTexts();
            // The action rows in order, the row whose label is the item among them.
            const qsizetype at = pick->items.indexOf(item);
            // Relies on the action rows and the item texts having the same order, once the pop-up
            // frame and the seen and reacted parts are filtered out. With the items Reply, Copy,
            // Delete and "Copy" wanted, the index is 1 and rows[1] is clicked. A new part with
            // this prefix that is no action row must be excluded here too, or the indices shift.
            QStringList rows;
            for (const QString& k : painted->partKeys())
                if (k.startsWith(QLatin1String("message-menu-")) && k != QLatin1String("message-menu-popup") &&
                    k != QLatin1String("message-menu-seen") && k != QLatin1String("message-menu-reacted"))
                    rows << k;
            if (at >= 0 && at < rows.size() && clickMenuPart(painted, rows[at])) {
                pick->picked = true;
            } else if (std::chrono::steady_clock::now() < end) {
                // The item may still be added or laid out, so the next tick tries again until the
                // deadline.
                return;
            } else {
                // Closing the menu at the deadline lets a blocked open() return. The items seen
                // last stay in the result for the failure message.
                painted->dismiss();
            }
            *done = true;
            poll->deleteLater();
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (std::chrono::steady_clock::now() >= end) {
                *done = true;
                poll->deleteLater();
            }
            return;
        }
        pick->items.clear();
        QAction* wanted = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            pick->items << a->text();
            // A disabled item is listed among the offered ones but is not picked, so the result
            // can contain the text with picked still false.
            if (a->text() == item && a->isEnabled()) wanted = a;
        }
        if (wanted) {
            const QRect r = menu->actionGeometry(wanted);
            QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
            pick->picked = true;
        } else if (std::chrono::steady_clock::now() < end) {
            return;
        } else {
            menu->close();
        }
        *done = true;
        poll->deleteLater();
    });
    poll->start();
    open();
    // The callback keeps the real deadline. The extra two seconds let it close the menu and report
    // before this wait gives up.
    until([&] { return *done; }, deadline + 2s);
    settle();
    return *pick;
}

// The paths must not be empty, since the first one decides the folder, and all of them should lie
// in that folder because only their file names are entered. As with the menus, the timer starts
// before open(), which may block until the dialog is answered.
bool answerFileDialog(const std::function<void()>& open, const QStringList& paths, std::chrono::milliseconds deadline) {
    auto answered = std::make_shared<bool>(false);
    auto done = std::make_shared<bool>(false);
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QFileDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
        if (!dialog) {
            // No dialog yet: try again on the next tick. After the deadline the callback finishes
            // with answered still false.
            if (std::chrono::steady_clock::now() < end) return;
        } else {
            // The user picks the files in the folder they lie in.
            dialog->setDirectory(QFileInfo(paths.front()).absolutePath());
            QStringList names;
            // Qt's file dialog takes several names as quoted strings separated by spaces, for
            // example "a.png" "b.png". A single name is entered without quotes.
            for (const QString& p : paths) names << QStringLiteral("\"%1\"").arg(QFileInfo(p).fileName());
            // This is the object name of the name field in Qt's own dialog. If the field is not
            // found, the files are selected through the dialog's interface instead.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                edit->setText(paths.size() == 1 ? QFileInfo(paths.front()).fileName() : names.join(u' '));
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                for (const QString& p : paths) dialog->selectFile(p);
                // accept() is protected in QFileDialog but public in QDialog. It is virtual, so
                // the call through the base class still runs the file dialog's version.
                static_cast<QDialog*>(dialog)->accept();
            }
            *answered = true;
        }
        *done = true;
        poll->deleteLater();
    });
    poll->start();
    open();
    until([&] { return *done; }, deadline + 2s);
    settle();
    return *answered;
}

QString writePicture(const QString& folder) {
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage of a given size holds undefined pixels, so the whole area is filled before the
    // smaller rectangle is drawn.
    painter.fillRect(image.rect(), QColor(40, 120, 200));
    painter.fillRect(QRect(40, 40, 120, 80), QColor(240, 200, 60));
    // Painting has to be finished before the image is saved. The file name is fixed, so a second
    // call with the same folder replaces the first picture.
    painter.end();
    const QString path = folder + QStringLiteral("/journey-picture.png");
    image.save(path);
    return path;
}

} // namespace tolm::journey

/*
 * Routes requests to open a chat or section to a box, the desktop home's pane or the nearest page
 * stack. In the pane, openChat only changes the shared open chat; ChatPaneColumn follows that
 * value and builds the page. Sections are pushed onto the column's stack directly, after the
 * shared chat is closed. In the other direction, a chat page that pops itself is reported by
 * PageStack and clears the shared value. The order of closing, pushing and dropping pages matters
 * throughout, because these signals feed back into the same state.
 */
#include "widgets/chat_pane.h"

#include "base/feed.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "platform/app_places.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/desktop_box.h"
#include "widgets/panels.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tolm {

// OpenChat compares by room id alone, so opening the room already shown under another title does
// not make ChatPaneColumn build a new page.
OpenChat ChatPaneController::open(const QString& roomId, const std::optional<QString>& title) {
    OpenChat chat{roomId, title};
    setState(chat);
    return chat;
}

void ChatPaneController::close() {
    setState(std::nullopt);
}

void ChatPaneActive::set(bool active, ChatPaneColumn* column) {
    // Set before the state, so a listener told of the change already finds the column. A new
    // column under an unchanged flag is stored without a state change.
    column_ = active ? column : nullptr;
    if (active != state()) setState(active);
}

const Provider<bool> desktopProvider(QStringLiteral("desktopProvider"), [](Ref&) { return platformIsDesktop; });

// The open chat belongs to the account: a new sign-in starts with none.
const NotifierProvider<ChatPaneController> chatPaneProvider(QStringLiteral("chatPaneProvider"), [](Ref& ref) {
    watchLogin(ref);
    return std::make_shared<ChatPaneController>();
});
const NotifierProvider<ChatPaneActive> chatPaneActiveProvider(
    QStringLiteral("chatPaneActiveProvider"), [](Ref&) { return std::make_shared<ChatPaneActive>(); });

const StreamProvider<std::optional<QString>> openForumIdProvider(
    QStringLiteral("openForumIdProvider"), [](Ref& ref) {
        using Source = StreamSource<std::optional<QString>>;
        // Watched, so another open chat rebuilds the source for its room; the service is only
        // read.
        const std::optional<OpenChat> open = ref.watch(chatPaneProvider);
        if (!open) return Source([](Source::OnValue onValue, Source::OnError) {
            onValue(std::nullopt);
            return Subscription();
        });
        const QString roomId = open->roomId;
        std::shared_ptr<ChatService> service = ref.read(chatServiceProvider);
        return Source([service, roomId](Source::OnValue onValue, Source::OnError) {
            // A failed or loading list keeps the last answer.
            auto feed = service->chatList().watchChats();
            Subscription watch = feed->listen(
                [onValue, roomId](const ChatRows& rows) {
                    // Stays empty when the room is not in the list or belongs to no forum, and
                    // that empty answer is sent on too.
                    std::optional<QString> forum;
                    for (const ChatSummaryPtr& chat : rows)
                        if (chat && chat->id == roomId) {
                            forum = chat->forumId;
                            break;
                        }
                    onValue(forum);
                },
                [](std::exception_ptr) {});
            // The closure keeps the feed alive along with the listening. Its captures are const,
            // and the shared pointer still lets it call cancel().
            return Subscription([feed, watch = std::make_shared<Subscription>(std::move(watch))] { watch->cancel(); });
        });
    });

const Provider<ChatScreenFactory> chatScreenFactoryProvider(
    QStringLiteral("chatScreenFactoryProvider"), [](Ref&) -> ChatScreenFactory {
        return [](const QString& roomId, const std::optional<QString>&, QWidget* parent) {
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("chat-screen"));
            page->setProperty("roomId", roomId);
            return page;
        };
    });

SectionOpener SectionOpeners::of(SectionKind kind) const {
    const auto found = openers_.find(kind);
    // An empty opener stands for "nothing bound"; openSection tests for it.
    return found == openers_.end() ? SectionOpener() : found->second;
}

const Provider<SectionOpeners> sectionOpenersProvider(QStringLiteral("sectionOpenersProvider"),
                                                       [](Ref&) { return SectionOpeners(); });

// ---- PageStack

PageStack::PageStack(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("page-stack"));
    stack_->setContentsMargins(0, 0, 0, 0);
}

void PageStack::push(QWidget* page, const QString& name, const QString& argument) {
    page->setParent(this);
    // The name is set before countChanged goes out, because ChatPaneColumn reads it from within
    // that signal.
    page->setProperty("tolmPageName", name);
    page->setProperty("tolmPageArgument", argument);
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    Q_EMIT countChanged(stack_->count());
}

void PageStack::removeAboveFirst() {
    // Keeps the top page, drops those between it and the first.
    while (stack_->count() > 2) {
        // With the first page, A, B and C on the stack, index 1 is removed twice, A and then B,
        // leaving the first page and C. countChanged follows even when nothing was dropped.
        QWidget* page = stack_->widget(1);
        stack_->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    Q_EMIT countChanged(stack_->count());
}

bool PageStack::pop() {
    if (stack_->count() <= 1) return false;
    QWidget* page = stack_->widget(stack_->count() - 1);
    const QString name = page->property("tolmPageName").toString();
    stack_->removeWidget(page);
    page->hide();
    // removeWidget leaves the page a child of the stack, so it is hidden and deleted here. The
    // deletion is deferred because the pop may come from a handler inside that very page.
    page->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
    // Sent after the page has left the layout, so the count is that of the remaining pages.
    Q_EMIT popped(name, stack_->count());
    Q_EMIT countChanged(stack_->count());
    return true;
}

void PageStack::popToFirst() {
    // Goes through pop(), so popped() is sent for each page, unlike in removeAboveFirst().
    while (pop()) {
    }
}

int PageStack::count() const {
    return stack_->count();
}

QWidget* PageStack::top() const {
    return stack_->count() ? stack_->widget(stack_->count() - 1) : nullptr;
}

QString PageStack::nameAt(int index) const {
    // An index out of range gives a null page and so an empty name.
    QWidget* page = stack_->widget(index);
    return page ? page->property("tolmPageName").toString() : QString();
}

QString PageStack::argumentAt(int index) const {
    QWidget* page = stack_->widget(index);
    return page ? page->property("tolmPageArgument").toString() : QString();
}

PageStack* PageStack::of(const QWidget* widget) {
    // The search starts at the parent: given a PageStack, it finds the one around it, not the
    // stack itself.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) return stack;
    return nullptr;
}

bool PageStack::popPageOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        auto* stack = qobject_cast<PageStack*>(w->parentWidget());
        if (!stack) continue;
        // The innermost stack decides. A page covered by another is left alone, and no outer stack
        // is tried in its place.
        if (stack->top() != w) return false;
        return stack->pop();
    }
    return false;
}

// ---- the pane column

QWidget* noChatPage(QWidget* parent) {
    auto* page = new ChatWallpaper(parent);
    page->setObjectName(QStringLiteral("no-chat"));
    auto* column = new QVBoxLayout(page);
    auto* pill = new ServicePill(AppLocalizations::of(parent).text("desktopSelectChat"), std::nullopt, page);
    column->addStretch(1);
    column->addWidget(pill, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

ChatPaneColumn::ChatPaneColumn(Uses uses, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), pages_(new PageStack(this)) {
    setObjectName(QStringLiteral("chat-pane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // Pushed before the signals are connected; as the first page it is out of reach of pop().
    pages_->push(noChatPage(pages_));
    // A chat screen that closed itself clears the shared value too.
    connect(pages_, &PageStack::popped, this, [this](const QString& name, int countAfter) {
        if (name == QLatin1String("chat") && countAfter == 1) chatGone();
    });
    // A section just opened takes the keys, unless something in it has them,
    // so that Escape reaches it.
    setFocusPolicy(Qt::ClickFocus);
    connect(pages_, &PageStack::countChanged, this, [this](int count) {
        // The placeholder needs no keys, and a chat page is left to manage its own focus.
        if (count < 2 || pages_->nameAt(count - 1) == QLatin1String("chat")) return;
        if (QWidget* top = pages_->top(); top && !top->isAncestorOf(QApplication::focusWidget()) &&
                                          QApplication::focusWidget() != top)
            setFocus(Qt::OtherFocusReason);
    });
    // Follows the value last, since show() needs the stack with its placeholder in place.
    watch_ = uses_.open.follow([this](const std::optional<OpenChat>& next) { show(next); });
}

ChatPaneColumn::~ChatPaneColumn() {
    // The callback uses pages_, so it is ended before the members and child widgets are torn down.
    watch_.cancel();
}

void ChatPaneColumn::keyPressEvent(QKeyEvent* event) {
    const int count = pages_->count();
    if (event->key() == Qt::Key_Escape && count > 1 && pages_->nameAt(count - 1) != QLatin1String("chat")) {
        pages_->pop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatPaneColumn::show(const std::optional<OpenChat>& next) {
    // chatGone() resets shown_, so a room whose screen closed itself can be opened again.
    if (next == shown_) return;
    shown_ = next;
    if (!next) {
        pages_->popToFirst();
        return;
    }
    // The new page goes on top before the old one is dropped, so the placeholder does not show in
    // between. Going from A to B the stack is placeholder, A, B and then placeholder, B. As
    // removeAboveFirst() sends no popped(), A's removal does not reach chatGone() and clear B.
    pages_->push(uses_.makeChat(next->roomId, next->title, pages_), QStringLiteral("chat"), next->roomId);
    pages_->removeAboveFirst();
}

void ChatPaneColumn::chatGone() {
    shown_.reset();
    // Also reached when show() pops the chat because the shared value was emptied; the value is
    // then none already and is not closed a second time.
    if (uses_.open && uses_.open() && uses_.closeChat) uses_.closeChat();
}

ChatPaneColumn::Uses chatPaneColumnUsesOf(ProviderContainer& container) {
    ChatPaneColumn::Uses uses;
    uses.open = watched(container, chatPaneProvider);
    // The closures hold the container by reference, so it must outlive the column.
    uses.closeChat = [&container] { container.notifier(chatPaneProvider)->close(); };
    uses.makeChat = [&container](const QString& roomId, const std::optional<QString>& title, QWidget* parent) {
        return container.read(chatScreenFactoryProvider)(roomId, title, parent);
    };
    return uses;
}

// ---- opening

namespace {

// Closes the pages and dialogs opened over the home.
void clearOverHome(ChatPaneColumn& column) {
    QWidget* window = column.window();
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible()) dialog->reject();
    // Starts at the column's parent: the stacks around the column go back to their first page,
    // while the column's own is left to the caller.
    for (QWidget* w = column.parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) stack->popToFirst();
}

void pushPage(QWidget* from, QWidget* page, const QString& name, const QString& argument) {
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(page, name, argument);
        return;
    }
    // No stack above: the page stands as a window of its own.
    page->setParent(nullptr);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->show();
}

} // namespace

void openChat(QWidget* from, ProviderContainer& container, const QString& roomId, const std::optional<QString>& title) {
    // A chat never opens inside a box: the box goes, the chat opens where
    // its opener would have opened it.
    if (DesktopBox* box = DesktopBox::of(from)) {
        // Taken before the box is rejected, so that the rest of the function works from a widget
        // outside the box.
        from = box->opener() ? box->opener() : box->parentWidget();
        box->reject();
    }
    auto active = container.notifier(chatPaneActiveProvider);
    // Both are checked, because the column pointer turns null by itself when the column is
    // destroyed, whatever the flag says.
    if (active->state() && active->column()) {
        clearOverHome(*active->column());
        container.notifier(chatPaneProvider)->open(roomId, title);
        return;
    }
    const ChatScreenFactory make = container.read(chatScreenFactoryProvider);
    pushPage(from, make(roomId, title, nullptr), QStringLiteral("chat"), roomId);
}

void openSection(QWidget* from, ProviderContainer& container, const PageBuilder& builder) {
    // Opened from inside a box, the section stays in it.
    if (DesktopBox* box = DesktopBox::of(from)) {
        box->pages()->push(builder(box->pages()), QStringLiteral("section"));
        return;
    }
    auto active = container.notifier(chatPaneActiveProvider);
    if (active->state() && active->column()) {
        ChatPaneColumn& column = *active->column();
        clearOverHome(column);
        // Closed before the push: the column answers an emptied value with popToFirst(), which
        // would take the new section away as well.
        container.notifier(chatPaneProvider)->close();
        column.pages()->push(builder(column.pages()), QStringLiteral("section"));
        // With no chat open, show() returned early and an earlier section is still there; this
        // drops it from beneath the new one.
        column.pages()->removeAboveFirst();
        return;
    }
    pushPage(from, builder(nullptr), QStringLiteral("section"), {});
}

bool openSection(QWidget* from, ProviderContainer& container, const Section& section) {
    const SectionOpener open = container.read(sectionOpenersProvider).of(section.kind);
    // True means that an opener was bound and called, not that a page is known to have appeared.
    if (!open) return false;
    open(from, section);
    return true;
}

bool openSectionInBox(QWidget* from, ProviderContainer& container, const Section& section) {
    bool bound = false;
    // The callback gets a widget inside the box, so openSection's box branch keeps a section
    // opened through it there. Both results must hold: an opener was bound, and the box reports
    // success.
    const bool opened =
        openInDesktopBox(from, [&](QWidget* inside) { bound = openSection(inside, container, section); });
    return bound && opened;
}

// The closures keep a reference to the container, which must outlive every copy of them. The
// results of openSection and openSectionInBox are dropped, so a screen is not told when no opener
// is bound.
PaneOpeners paneOpenersOf(ProviderContainer& container) {
    PaneOpeners open;
    open.chat = [&container](QWidget* from, const QString& roomId, const std::optional<QString>& title) {
        openChat(from, container, roomId, title);
    };
    open.section = [&container](QWidget* from, const Section& section) { openSection(from, container, section); };
    open.box = [&container](QWidget* from, const Section& section) { openSectionInBox(from, container, section); };
    return open;
}

} // namespace tolm

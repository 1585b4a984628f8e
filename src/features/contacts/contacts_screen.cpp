/*
 * Shows the contacts screen and opens the direct chat of the person picked on it. A pick in the
 * people search reaches open(), which lets one opening run at a time and passes the person to the
 * opener held in the uses; contactsUses makes that openDirectChat without replacing.
 * openDirectChat first gets the room from the service, then chooses its place: the chat column
 * when that is active, otherwise a page on the stack. Results come back through coroutines, so the
 * widget may be gone when they arrive.
 */
#include "features/contacts/contacts_screen.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/providers.h"
#include "features/contacts/people_search.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/snack_bar.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tolm::contacts {

namespace {

} // namespace

QCoro::Task<bool> openDirectChat(QWidget* from, ProviderContainer& container, Person person, bool replace) {
    QPointer<QWidget> where(from);
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    QString roomId;
    try {
        auto start = service->chatList().startDirectChat(person.mxid);
        roomId = co_await std::move(start);
    } catch (const ChatException& e) {
        if (where) showChatError(where, e);
        co_return false;
    }
    // The widget may have been destroyed during the wait; the room then exists, but nothing is
    // opened.
    if (!where) co_return false;
    auto active = container.notifier(chatPaneActiveProvider);
    if (active->state() && active->column()) {
        openChat(where, container, roomId, person.name);
        co_return true;
    }
    // Over a page stack the opener may give its page up to the chat.
    PageStack* stack = PageStack::of(where);
    // The page is popped only when replace is set and from stands on a stack. The chat then opens
    // from the page now on top, because from's own page has left the stack.
    if (replace && stack && PageStack::popPageOf(where) && stack->top()) {
        openChat(stack->top(), container, roomId, person.name);
        co_return true;
    }
    openChat(where, container, roomId, person.name);
    co_return true;
}

ContactsScreen::Uses contactsUses(ProviderContainer& container) {
    ContactsScreen::Uses uses;
    uses.people = peopleSearchUses(container);
    // The tab stays under the chat, so the chat goes on top of it.
    uses.openDirect = [&container](QWidget* from, Person person) {
        return openDirectChat(from, container, std::move(person), false);
    };
    return uses;
}

ContactsScreen::ContactsScreen(Uses uses, bool section, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("contacts-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("contactsContacts"), this);
    scaffold_->setTopLevel(!section);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &ContactsScreen::backRequested);
    column->addWidget(scaffold_);
    PeopleSearchOptions options;
    options.onPick = [this](const Person& person) { open(person); };
    options.autofocus = false;
    search_ = new PeopleSearch(uses_.people, std::move(options), scaffold_);
    scaffold_->setBody(search_);
}

ContactsScreen::~ContactsScreen() = default;

void ContactsScreen::open(const Person& person) {
    if (busy_ || !uses_.openDirect) return;
    // Set before the task starts, so a second tap during the wait cannot start another opening.
    busy_ = true;
    tasks_.spawn(opening(person));
}

// A refused chat ends here normally with false, so it frees the screen just as a success does.
// Cancellation passes through without touching busy_.
QCoro::Task<void> ContactsScreen::opening(Person person) {
    auto opened = tasks_.run(uses_.openDirect(this, std::move(person)));
    try {
        co_await std::move(opened);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A failure must clear the flag too, or later taps would be ignored for good.
        busy_ = false;
        throw;
    }
    busy_ = false;
}

void openContacts(QWidget* from, ProviderContainer& container) {
    openSection(from, container, [&container](QWidget* parent) -> QWidget* {
        auto* screen = new ContactsScreen(contactsUses(container), true, parent);
        QObject::connect(screen, &ContactsScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
        return screen;
    });
}

} // namespace tolm::contacts

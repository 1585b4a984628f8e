/*
 * Stands in for the chat service in widget tests: a test loads answers into a PeopleService, runs
 * a page or routine against it, then reads back the recorded calls and the page stack. Rig puts
 * that service and a fake clock into a ProviderScope, so the code under test finds them through
 * its container. Answers are plain public fields, to be set before the call that consumes them.
 * Work on pages goes through the event loop, so settle() belongs between an action and the check
 * of what it opened or closed.
 */
#pragma once
// The chat service as the person page and the member routines use it, each
// answer scripted, and a page stack to open pages on.

#include "app/section_openers.h"
#include "base/registry/registry.h"
#include "data/bridges/bridge_errors.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimeZone>
#include <QVBoxLayout>

#include <deque>
#include <memory>
#include <variant>
#include <vector>

namespace tolm::people_fake {

// The room the Rig's chat page is pushed with. That does not list it as a chat: a test that needs
// it listed passes a row with this id to list().
inline const QString kChat = QStringLiteral("!chat:vantor.chat");
inline const QString kMe = QStringLiteral("@me:vantor.chat");

// A failure to script: a kind, or Telegram's refusal with its code.
struct Failure {
    // Read only while code is empty; with a code set, raise() throws TelegramRefusal and this kind
    // plays no part.
    ChatError kind = ChatError::unknown;
    QString code;  // not empty: a TelegramRefusal
    [[noreturn]] void raise() const {
        if (!code.isEmpty()) throw TelegramRefusal(code, code);
        throw ChatException(kind);
    }
};

class PeopleService final : public NotBuiltChatList,
                            public NotBuiltProfile,
                            public NotBuiltDirectory,
                            public NotBuiltTelegramGroup,
                            public NotBuiltGroup,
                            public NotBuiltChatService {
public:
    // own is declared further down, but member initialisers run before this body, so the feed
    // exists when the own profile is emitted into it.
    PeopleService() {
        Answers a;
        a.chatList = this;
        a.profile = this;
        a.directory = this;
        a.telegramGroups = this;
        a.groups = this;
        answerWith(a);
        own->emit(UserProfile{kMe, QStringLiteral("Me"), std::nullopt, QString()});
    }
    std::shared_ptr<ChatRowsFeed> rows =
        std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& row) { return row->id; });
    FeedPtr<UserProfile> own = std::make_shared<Feed<UserProfile>>();
    // Filled before a scripted failure is thrown, so a refused start counts too.
    std::vector<QString> started;
    // Stays in force until a test clears it, unlike memberAnswers, which are used up one by one.
    std::optional<ChatError> startFails;
    std::vector<QString> memberAsks;
    // Taken from the front, one for each ask: a profile, an empty optional, or an error to throw.
    // Once the queue is empty, asks answer nullopt.
    std::deque<std::variant<std::optional<TelegramMemberProfile>, ChatError>> memberAnswers;
    // The management calls, in order, as "remove 4242", "ban 4242", "admin 4242 <rights> <rank>",
    // "dismiss 4242", "restrict 4242 <rights> <until secs or ->".
    std::vector<QString> calls;
    // Raised by the remove, admin and restrict calls alike, after they have written their line to
    // calls, so a failed attempt can still be checked there.
    std::optional<Failure> manageFails;

    // Sends the full set with a change record covering all of it; to add a chat, pass the earlier
    // rows again.
    void list(std::vector<ChatSummaryPtr> chats) { rows->emit(chats, RowChanges::everything(chats.size())); }

    std::shared_ptr<ChatRowsFeed> watchChats() override { return rows; }
    FeedPtr<UserProfile> watchOwnProfile() override { return own; }
    QCoro::Task<QString> startDirectChat(QString userId) override {
        started.push_back(userId);
        if (startFails) throw ChatException(*startFails);
        co_return QStringLiteral("!direct:vantor.chat");
    }
    // Without a co_return this is an ordinary function, so the exception leaves the call itself
    // and no task is made.
    QCoro::Task<UserProfile> getProfile(QString) override { throw ChatException(ChatError::network); }
    QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString>) override { co_return {}; }
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>();
    std::optional<TelegramChatInfo> info;
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        std::optional<TelegramChatInfo> answer = info;
        co_return answer;
    }
    QCoro::Task<std::optional<TelegramMemberProfile>> telegramMember(QString, TelegramPeerRef peer) override {
        memberAsks.push_back(peer.peer.value_or(QString()));
        if (memberAnswers.empty()) co_return std::nullopt;
        // Copied, because pop_front() destroys the front element and a reference to it would
        // dangle.
        auto answer = memberAnswers.front();
        memberAnswers.pop_front();
        if (auto* error = std::get_if<ChatError>(&answer)) throw ChatException(*error);
        co_return std::get<0>(answer);
    }
    QCoro::Task<void> telegramRemoveMember(QString, TelegramPeerRef peer, bool ban, std::optional<QString>) override {
        calls.push_back((ban ? QStringLiteral("ban ") : QStringLiteral("remove ")) + peer.peer.value_or(QString()));
        if (manageFails) manageFails->raise();
        co_return;
    }
    QCoro::Task<void> telegramSetAdmin(QString, TelegramPeerRef peer, std::optional<TelegramAdminRights> rights,
                                       std::optional<QString> rank, std::optional<QString>) override {
        // No rights means a dismissal. An empty set is still an appointment and leaves its field
        // blank: "admin 4242  -", with two spaces, when there is no rank either.
        if (!rights) {
            calls.push_back(QStringLiteral("dismiss ") + peer.peer.value_or(QString()));
        } else {
            QStringList keys;
            for (TelegramAdminRight r : *rights) keys << QLatin1String(adminRightKey(r));
            calls.push_back(QStringLiteral("admin ") + peer.peer.value_or(QString()) + QLatin1Char(' ') +
                            keys.join(QLatin1Char(',')) + QLatin1Char(' ') + rank.value_or(QStringLiteral("-")));
        }
        if (manageFails) manageFails->raise();
        co_return;
    }
    QCoro::Task<void> telegramRestrictMember(QString, TelegramPeerRef peer, TelegramMemberRights rights,
                                             std::optional<QDateTime> until, std::optional<QString>) override {
        QStringList keys;
        for (TelegramMemberRight r : rights) keys << QLatin1String(memberRightKey(r));
        calls.push_back(QStringLiteral("restrict ") + peer.peer.value_or(QString()) + QLatin1Char(' ') +
                        keys.join(QLatin1Char(',')) + QLatin1Char(' ') +
                        (until ? QString::number(until->toSecsSinceEpoch()) : QStringLiteral("-")));
        if (manageFails) manageFails->raise();
        co_return;
    }
};

inline ChatSummaryPtr chatRow(QString id, ChatNetwork network, std::optional<QString> partner = std::nullopt) {
    auto row = std::make_shared<ChatSummary>();
    row->id = std::move(id);
    row->title = QStringLiteral("Trip");
    row->network = network;
    row->isDirect = partner.has_value();
    row->partnerId = std::move(partner);
    return row;
}

// Also deletes the pages that closed, as the event loop would.
inline void settle() {
    // Several rounds, since handling one event may post another; a fixed number, so that a
    // repeating timer cannot hang the test. processEvents() leaves DeferredDelete events alone
    // here, hence the explicit send.
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The raw pointers belong to the widget tree under scope. As members are destroyed in reverse
// order, that tree goes before the clock and the service.
struct Rig {
    std::shared_ptr<PeopleService> service = std::make_shared<PeopleService>();
    std::shared_ptr<test::FakeClock> clock =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    QWidget* chat = nullptr;
    ThemeScope* theme = nullptr;

    Rig() {
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            sectionOpenersOverride()});
        theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // With this page below the chat, the stack starts at two pages and topName() is "chat"
        // until something opens above it.
        stack->push(new QWidget, QStringLiteral("root"));
        chat = new QWidget;
        stack->push(chat, QStringLiteral("chat"), kChat);
        scope->resize(390, 800);
        // Set before show(): the widgets are laid out and count as visible, which confirmShown()
        // relies on, yet no window appears.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    ProviderContainer& container() { return scope->container(); }
    QString topName() const { return stack->nameAt(stack->count() - 1); }
    // Null when the top page is of another type.
    template <class Page>
    Page* top() const {
        return qobject_cast<Page*>(stack->top());
    }
    // Searches the scope's descendants, then the top-level windows, as a dialog may be in either
    // place. Hidden ones are skipped, since a closed dialog can linger until its deferred delete.
    ConfirmDialog* confirmShown() const {
        for (auto* d : scope->findChildren<ConfirmDialog*>())
            if (d->isVisible()) return d;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    // Answers the open question; false when none is open.
    bool answer(bool yes) {
        ConfirmDialog* d = confirmShown();
        if (!d) return false;
        (yes ? static_cast<QAbstractButton*>(d->actionButton()) : static_cast<QAbstractButton*>(d->cancelButton()))->click();
        settle();
        return true;
    }
    QString snack() const {
        const auto current = SnackHost::of(chat)->current();
        return current.value_or(QString());
    }
    QString snackKey() const { return SnackHost::of(chat)->currentKey(); }
};

} // namespace tolm::people_fake

/*
 * Runs the account pages against a service held in memory, with no server. AccountService takes
 * the calls of the pages, records most of the ones that change something, and answers from public
 * fields a test sets beforehand; its changes to chats, blocked users and invites go back out
 * through the feeds the pages watch. Rig puts that service and a fake clock into a provider scope,
 * shows a page stack in it, and offers helpers that find, click and read widgets by object name.
 * The helpers that click or push end in settle(), so a test can check the result on its next line.
 */
#pragma once
// A chat service that answers the account pages from memory (chat list and
// mutes, blocked set, group choice, profile and devices, directory), each
// answer held at a gate when a test asks, and the page stack the pages open on.

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace tolm::account_test {

// Runs queued events to a standstill for ordinary cases. processEvents leaves deferred deletes
// alone when no event loop is running, so they are sent by hand; without that, widgets given to
// deleteLater would linger and still be found. Handlers in one round may post work for the next,
// hence the repeats.
inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The English words of a failure kind, as a snack shows it.
inline QString chatErrorTextFor(ChatError error) {
    return chatErrorText(AppLocalizations::forLanguageTag(u"en"), error);
}

// Builds one row for the chat list. The flags are positional: chat(id, "A", false, true) is a
// muted group, and a further true makes it a muted channel.
inline ChatSummaryPtr chat(const QString& id, const QString& title, bool direct, bool muted = false,
                           bool broadcast = false, bool saved = false) {
    auto c = std::make_shared<ChatSummary>();
    c->id = id;
    c->title = title;
    c->isDirect = direct;
    c->isMuted = muted;
    c->isBroadcast = broadcast;
    c->isSaved = saved;
    return c;
}

class AccountService final : public NotBuiltChatList, public NotBuiltMute, public NotBuiltBlocking,
                             public NotBuiltPrivacy, public NotBuiltProfile, public NotBuiltDirectory,
                             public NotBuiltSession, public NotBuiltChatService {
public:
    // Each part of the answers points back at this one object, so the overrides below share their
    // state. The chat list gets an empty value here, so a page opened before setChats sees no
    // chats rather than an unanswered feed.
    AccountService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answers.mutes = this;
        answers.blocking = this;
        answers.privacy = this;
        answers.profile = this;
        answers.directory = this;
        answerWith(answers);
        chats->emit({});
    }

    // ---- chat list and mutes
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    // The whole mute as the service runs it, recording in the settings the rig links.
    std::function<MuteSettings*()> muteSettings;
    QCoro::Task<void> muteChat(QString chatId, MuteChoice choice, bool direct) override {
        // Tells a channel from other chats by the rows emitted last. An id that is not in the list
        // counts as no channel.
        auto channel = [this](const QString& id) {
            for (const auto& row : chats->value().value_or(std::vector<ChatSummaryPtr>{}))
                if (row && row->id == id) return row->isBroadcast;
            return false;
        };
        // The muting object is a local of the coroutine, so it stays alive in its frame until the
        // awaited task has ended. Its server step comes back to setMuted on this service.
        ChatMuting muting({[this]() -> MuteOps& { return *this; }, {}, muteSettings, channel, {}});
        auto mute = muting.mute(std::move(chatId), choice, direct);
        co_await std::move(mute);
    }
    QCoro::Task<void> setMuted(QString chatId, bool muted) override {
        // Recorded before the failure check, so a refused call is in the list too, while the rows
        // stay as they were.
        mutesSent.emplace_back(chatId, muted);
        if (muteFails) throw ChatException(ChatError::network);
        std::vector<ChatSummaryPtr> rows = chats->value().value_or(std::vector<ChatSummaryPtr>{});
        for (auto& row : rows)
            if (row->id == chatId) {
                // Rows are shared pointers that earlier lists and the test may still hold. The
                // changed row is therefore a copy; writing through the pointer would alter lists
                // already handed out.
                auto copy = std::make_shared<ChatSummary>(*row);
                copy->isMuted = muted;
                row = copy;
            }
        chats->emit(rows);
        co_return;
    }
    void setChats(std::vector<ChatSummaryPtr> rows) { chats->emit(std::move(rows)); }

    // ---- blocking
    QCoro::Task<void> setBlocked(QString userId, bool blocked) override {
        blockCalls.emplace_back(userId, blocked);
        if (blockFails) throw ChatException(ChatError::notAllowed);
        // Starts from an empty set when nothing was emitted yet. Blocking someone twice leaves one
        // entry, and unblocking a stranger changes nothing, but the set is emitted either way.
        std::set<QString> next = blockedFeed->value().value_or(std::set<QString>{});
        if (blocked) next.insert(userId);
        else next.erase(userId);
        blockedFeed->emit(next);
        co_return;
    }
    FeedPtr<std::set<QString>> watchBlockedUsers() override { return blockedFeed; }

    // ---- privacy
    QCoro::Task<void> setGroupInvites(GroupInvites value) override {
        invitesSent.push_back(value);
        // The request is recorded before the wait and the failure flag is read after it, so a test
        // can look at the page while it waits and then decide how the call ends.
        if (holdInvites) co_await invitesGate;
        if (invitesFail) throw ChatException(ChatError::notAllowed);
        invitesFeed->emit(value);
    }
    FeedPtr<GroupInvites> watchGroupInvites() override { return invitesFeed; }

    // ---- profile and devices
    QCoro::Task<UserProfile> getProfile(QString userId) override {
        if (!profiles.count(userId)) throw ChatException(ChatError::userNotFound);
        // Copies: the task's return takes what it is given.
        UserProfile found = profiles.at(userId);
        co_return found;
    }
    FeedPtr<UserProfile> watchOwnProfile() override { return ownProfile; }
    QCoro::Task<std::vector<DeviceSession>> getDevices() override {
        ++deviceLoads;
        if (devicesFail) throw ChatException(ChatError::network);
        std::vector<DeviceSession> listed = devices;
        co_return listed;
    }
    QCoro::Task<void> renameDevice(QString deviceId, QString name) override {
        renames.emplace_back(deviceId, name);
        for (auto& d : devices)
            if (d.deviceId == deviceId) d.displayName = name;
        co_return;
    }
    QCoro::Task<bool> endDevice(QString deviceId) override {
        ends.push_back(deviceId);
        if (holdEnd) co_await endGate;
        // Three endings: an exception, a plain false that leaves the device listed, or true with
        // the device removed, so the next getDevices no longer returns it.
        if (endFails) throw ChatException(ChatError::network);
        if (!endWorks) co_return false;
        std::erase_if(devices, [&](const DeviceSession& d) { return d.deviceId == deviceId; });
        co_return true;
    }
    QCoro::Task<void> logoutEverywhere() override {
        ++logoutsEverywhere;
        co_return;
    }

    // ---- directory
    QCoro::Task<UsernameAvailability> checkUsername(QString name) override {
        checks.push_back(name);
        if (checkFails) throw ChatException(ChatError::network);
        // A name without an entry in the map is available; a test lists just the names that should
        // answer otherwise.
        co_return availability.count(name) ? availability.at(name) : UsernameAvailability::available;
    }
    QCoro::Task<UserIdentity> setUsername(QString name) override {
        usernamesSent.push_back(name);
        if (usernameRefusal) throw ChatException(*usernameRefusal);
        // An empty name takes the username away. A refusal throws before this line, so the stored
        // identity keeps its old name.
        identity.username = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        UserIdentity answered = identity;
        co_return answered;
    }
    QCoro::Task<UserIdentity> getOwnIdentity() override {
        if (identityFails) throw ChatException(ChatError::network);
        UserIdentity answered = identity;
        co_return answered;
    }
    QCoro::Task<std::vector<Person>> everybody() override {
        std::vector<Person> listed = people;
        co_return listed;
    }

    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    std::vector<std::pair<QString, bool>> mutesSent;
    bool muteFails = false;

    // Nothing is emitted on this feed at construction, unlike the chat list.
    FeedPtr<std::set<QString>> blockedFeed = std::make_shared<Feed<std::set<QString>>>();
    std::vector<std::pair<QString, bool>> blockCalls;
    bool blockFails = false;

    FeedPtr<GroupInvites> invitesFeed = std::make_shared<Feed<GroupInvites>>();
    std::vector<GroupInvites> invitesSent;
    bool invitesFail = false;
    // Read once, when the request arrives. Clearing it later does not release a task already
    // waiting; the gate has to open.
    bool holdInvites = false;
    test::Gate invitesGate;

    std::map<QString, UserProfile> profiles;
    FeedPtr<UserProfile> ownProfile = std::make_shared<Feed<UserProfile>>();
    std::vector<DeviceSession> devices;
    // Counts failed loads as well, since it goes up before the failure check.
    int deviceLoads = 0;
    bool devicesFail = false;
    std::vector<std::pair<QString, QString>> renames;
    std::vector<QString> ends;
    bool endWorks = true;
    bool endFails = false;
    bool holdEnd = false;
    test::Gate endGate;
    int logoutsEverywhere = 0;

    std::vector<QString> checks;
    std::map<QString, UsernameAvailability> availability;
    bool checkFails = false;
    std::vector<QString> usernamesSent;
    std::optional<ChatError> usernameRefusal;
    UserIdentity identity{QStringLiteral("@me:vantor.chat"), 7, std::nullopt};
    bool identityFails = false;
    std::vector<Person> people;
};

// The scope is declared after the service and the clock, so it is destroyed before them and the
// pages never outlive what they were built on.
struct Rig {
    std::shared_ptr<AccountService> service = std::make_shared<AccountService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    // otherService: the pages' chat service instead of the memory one.
    explicit Rig(std::vector<Override> more = {}, std::shared_ptr<ChatService> otherService = nullptr) {
        std::vector<Override> overrides{
            chatServiceProvider.overrideWithValue(otherService ? otherService : std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))};
        for (auto& o : more) overrides.push_back(std::move(o));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        // Linked after the scope exists, because the settings notifier comes from its container.
        // It is looked up on each call, and the captured pointer ties the function to this rig.
        service->muteSettings = [this]() -> MuteSettings* { return container().notifier(settingsProvider).get(); };
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // A blank page at the bottom, so the page under test has something to return to when it is
        // popped.
        stack->push(new QWidget);
        scope->resize(390, 1400);
        // Lets the widgets be shown and laid out without a window on the screen; visibility checks
        // and clicks at a widget's centre need both.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    ~Rig() {
        // Dialogs are top-level windows, so one left open by a test could be found by the next
        // rig's dialog(). They are closed while the scope is still alive.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        settle();
    }
    ProviderContainer& container() { return scope->container(); }
    AppSettings settings() { return container().read(settingsProvider); }
    SettingsController& controller() { return *container().notifier(settingsProvider); }
    template <class P>
    P* push(P* page) {
        stack->push(page);
        settle();
        return page;
    }
    QWidget* top() { return stack->top(); }
    template <class T = QWidget>
    T* find(const QString& key) {
        // Searches the top page alone: a widget on a page underneath is reported as null.
        return top() ? top()->findChild<T*>(key) : nullptr;
    }
    void tap(QWidget* w) {
        // A failed assertion leaves this helper, not the test, which goes on with its next line.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        settle();
    }
    void tap(const QString& key) { tap(find(key)); }
    // The dialog or sheet open now (none when there is none).
    template <class D = QDialog>
    D* dialog() {
        // Hidden dialogs are skipped, so one that was closed but not yet deleted does not count as
        // open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    // Presses the button of the open dialog keyed key.
    void press(const QString& key) {
        QDialog* d = dialog();
        ASSERT_NE(d, nullptr) << "no dialog open for " << key.toStdString();
        auto* button = d->findChild<QAbstractButton*>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // Clicks through the button itself, not the mouse, so its position does not matter; a
        // disabled button ignores it.
        button->click();
        settle();
    }
    void dismiss() {
        if (QDialog* d = dialog()) d->reject();
        settle();
    }
    std::optional<QString> snack() {
        SnackHost* host = SnackHost::of(scope.get());
        return host ? host->current() : std::nullopt;
    }
    std::vector<QString> keysUnder(const QString& prefix) {
        std::vector<QString> keys;
        if (!top()) return keys;
        for (QWidget* w : top()->findChildren<QWidget*>())
            if (w->objectName().startsWith(prefix) && w->isVisibleTo(top())) keys.push_back(w->objectName());
        return keys;
    }
};

} // namespace tolm::account_test

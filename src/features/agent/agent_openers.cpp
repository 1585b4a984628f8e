/*
 * Wires the agent's chat, settings and tab screens to the app: for each screen a Uses struct of
 * callbacks and state is filled from the provider container, and the open functions build the
 * screen from it. The callbacks capture what they need (service, notifiers, openers) by value, so
 * they can run long after the function that made them has returned. Calls that read or stream go
 * to the agent client directly, while the tab page's changes to chats and projects pass through
 * the tab notifier. The client is looked up again on each direct call, and a missing one surfaces
 * as ChatError::agentUnavailable.
 */
#include "features/agent/agent_openers.h"

#include "base/clock.h"
#include "data/agent_media.h"
#include "data/agent_queue.h"
#include "data/agent_tab.h"
#include "data/chat_service.h"
#include "data/group_ref.h"
#include "data/providers.h"
#include "features/media/gallery.h"
#include "features/media/media_slots.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/link_opener.h"

#include <QPointer>

namespace tolm {

namespace {

// The chat service's agent client; none without one (its calls then fail as unavailable).
HttpAgentService* agentClientOf(const std::shared_ptr<ChatService>& service) {
    if (!service) return nullptr;
    // Reaching the agent can throw ChatException; turned into null here, it looks the same to
    // callers as having no service, so they need one check only.
    try {
        return service->agent().agentService();
    } catch (const ChatException&) {
        return nullptr;
    }
}

// Being noreturn, this lets callers dereference the client right after their null check.
[[noreturn]] void agentMissing() { throw ChatException(ChatError::agentUnavailable, QStringLiteral("agent: no client")); }

// Runs a change through the tab's notifier, which reloads the tab afterwards.
template <class R>
std::function<QCoro::Task<R>(std::function<QCoro::Task<R>(HttpAgentService&)>)> agentChangeOf(
    std::shared_ptr<AgentTabNotifier> tab) {
    // The closure shares ownership of the notifier, so it stays alive as long as any callback
    // built from this does.
    return [tab](std::function<QCoro::Task<R>(HttpAgentService&)> action) { return tab->change<R>(std::move(action)); };
}

} // namespace

AgentChatScreen::Uses agentChatUsesOf(ProviderContainer& c) {
    AgentChatScreen::Uses uses;
    const std::shared_ptr<ChatService> service = c.read(chatServiceProvider);
    // Runs at call time, not while the Uses are built: the screen can be made without a client,
    // and only the action that needs one throws. The callbacks using it are plain lambdas, so that
    // exception leaves the call itself rather than the returned task.
    const auto agent = [service]() -> HttpAgentService& {
        HttpAgentService* client = agentClientOf(service);
        if (!client) agentMissing();
        return *client;
    };
    uses.history = [agent](QString chatId, std::optional<QString> before) {
        return agent().history(std::move(chatId), std::move(before));
    };
    uses.send = [agent](QString chatId, QString text, AgentTurnOptions options) {
        // The event stream moves to the heap under shared ownership, so it can outlive this call
        // while the answer is still being read.
        return agentAnswerOf(std::make_shared<AgentEventStream>(agent().send(chatId, text, options)));
    };
    uses.resume = [agent](QString chatId) {
        return agentAnswerOf(std::make_shared<AgentEventStream>(agent().resume(chatId)));
    };
    uses.stop = [agent](QString chatId) { return agent().stop(std::move(chatId)); };
    // Files reach the agent only as mxc addresses of the home server's store.
    uses.upload = [service](OutgoingFile file, QString uploadId, std::function<void(double)> onProgress) {
        return groupRef<MediaOps>(service, &ChatService::media)
            ->uploadFile(std::move(file), std::move(uploadId), std::move(onProgress));
    };
    uses.cancelUpload = [service](QString uploadId) {
        groupRef<MediaOps>(service, &ChatService::media)->cancelUpload(std::move(uploadId));
    };
    uses.transcribe = [service](QString mxc) {
        return groupRef<TranscriptionOps>(service, &ChatService::transcription)->transcribeMedia(std::move(mxc));
    };
    uses.loadPicture = [service](QString mxc) {
        return groupRef<MediaOps>(service, &ChatService::media)->loadPicture(std::move(mxc));
    };
    uses.downloadMedia = [service](QString mxc) {
        return groupRef<MediaOps>(service, &ChatService::media)->downloadMedia(std::move(mxc));
    };
    auto opener = c.read(fileOpenerProvider);
    // Shared by all copies of the openFile closure, so the scope holding the running opens lasts
    // as long as the last copy.
    auto tasks = std::make_shared<TaskScope>();
    uses.openFile = [opener, tasks](QString path, std::optional<QString> mime) {
        // The coroutine lambda captures nothing and takes its values as parameters, because
        // parameters are copied into the coroutine frame. Captures would live in the temporary
        // lambda, which is gone at the end of this statement while the open may still be
        // suspended.
        if (opener) tasks->spawn([](std::shared_ptr<FileOpener> o, QString p, std::optional<QString> m) -> QCoro::Task<void> {
            co_await o->open(std::move(p), std::move(m));
        }(opener, std::move(path), std::move(mime)));
    };
    auto links = c.read(linkOpenerProvider);
    uses.openLink = [links](QUrl link) {
        // Only what opens without asking (web and mail links) leaves from an answer.
        if (links) launchLink(*links, link, {});
    };
    auto picker = c.read(mediaPickerProvider);
    uses.pickFiles = [picker](QWidget*) -> QCoro::Task<QStringList> {
        QStringList out;
        // Without a picker the result is an empty list, the same as when nothing was picked.
        if (!picker) co_return out;
        const std::vector<PickedMedia> picked = co_await picker->pickFiles();
        for (const PickedMedia& m : picked) out << m.path;
        co_return out;
    };
    uses.queues = c.notifier(agentQueueProvider);
    uses.queueMap = watched(c, agentQueueProvider);
    uses.options = c.notifier(agentChatOptionsProvider);
    uses.media = c.notifier(agentMediaProvider);
    uses.mediaMap = watched(c, agentMediaProvider);
    uses.tab = watched(c, agentTabProvider);
    auto tab = c.notifier(agentTabProvider);
    uses.refreshTab = [tab] { tab->refreshSoon(true); };
    // Only the section opener is copied out, so the callback holds no reference to the container.
    uses.openSettings = [open = paneOpenersOf(c).section](QWidget* from) {
        open(from, Section{SectionKind::agentSettings});
    };
    uses.clock = c.read(clockProvider);
    uses.record = recordUsesOf(c);
    return uses;
}

AgentSettingsScreen::Uses agentSettingsUsesOf(ProviderContainer& c) {
    AgentSettingsScreen::Uses uses;
    const std::shared_ptr<ChatService> service = c.read(chatServiceProvider);
    // A coroutine, unlike the chat screen's callbacks: a missing client is thrown inside the task
    // and reaches the caller when it awaits.
    uses.preferences = [service]() -> QCoro::Task<AgentPreferences> {
        HttpAgentService* client = agentClientOf(service);
        if (!client) agentMissing();
        co_return co_await client->preferences();
    };
    uses.save = [service](AgentPreferences p) -> QCoro::Task<AgentPreferences> {
        HttpAgentService* client = agentClientOf(service);
        if (!client) agentMissing();
        co_return co_await client->savePreferences(std::move(p));
    };
    return uses;
}

AgentTabPage::Uses agentTabUsesOf(ProviderContainer& c) {
    AgentTabPage::Uses uses;
    auto tab = c.notifier(agentTabProvider);
    uses.tab = watched(c, agentTabProvider);
    uses.refresh = [tab](bool force) { tab->refreshSoon(force); };
    // Serves the changes that return nothing; the two create calls need the new chat or project
    // back and so name their own result type.
    const auto changeVoid = agentChangeOf<void>(tab);
    uses.createChat = [tab](std::optional<QString> project) {
        return tab->change<AgentChat>([project](HttpAgentService& a) { return a.createChat(project); });
    };
    uses.pinChat = [changeVoid](QString id) {
        // The inner lambda takes its own copy of id, since the notifier receives it as a stored
        // function that may run after this callback has returned.
        return changeVoid([id](HttpAgentService& a) { return a.pinChat(id); });
    };
    uses.renameChat = [changeVoid](QString id, QString name) {
        return changeVoid([id, name](HttpAgentService& a) { return a.renameChat(id, name); });
    };
    uses.moveChat = [changeVoid](QString id, QString project) {
        return changeVoid([id, project](HttpAgentService& a) { return a.moveChat(id, project); });
    };
    uses.deleteChat = [changeVoid](QString id) {
        return changeVoid([id](HttpAgentService& a) { return a.deleteChat(id); });
    };
    uses.createProject = [tab](QString name) {
        return tab->change<AgentProject>([name](HttpAgentService& a) { return a.createProject(name); });
    };
    uses.renameProject = [changeVoid](QString id, QString name) {
        return changeVoid([id, name](HttpAgentService& a) { return a.renameProject(id, name); });
    };
    uses.deleteProject = [changeVoid](QString id) {
        return changeVoid([id](HttpAgentService& a) { return a.deleteProject(id); });
    };
    uses.openChat = [open = paneOpenersOf(c).section](QWidget* from, const QString& id, const QString& name) {
        open(from, Section{SectionKind::agentChat, id, QStringList{name}, false});
    };
    uses.clock = c.read(clockProvider);
    return uses;
}

void openAgentChat(QWidget* from, ProviderContainer& c, const QString& chatId, const QString& title) {
    AgentChatScreen::Uses uses = agentChatUsesOf(c);
    // Keeps the language part of the locale name: pt_BR gives pt.
    uses.language = AppLocalizations::of(from).localeName().left(2);
    // In the pane while a desktop home is mounted, else over the list.
    openSection(from, c, [uses, chatId, title](QWidget* parent) -> QWidget* {
        return new AgentChatScreen(uses, chatId, title, parent);
    });
}

void openAgentSettings(QWidget* from, ProviderContainer& c) {
    AgentSettingsScreen::Uses uses = agentSettingsUsesOf(c);
    // Inside a page stack the settings become another page of it, with no parent given here since
    // the stack takes the page. The return matters: uses has been moved from, and falling through
    // would open the screen a second time.
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(new AgentSettingsScreen(std::move(uses)), QStringLiteral("agent-settings"));
        return;
    }
    openSection(from, c, [uses](QWidget* parent) -> QWidget* { return new AgentSettingsScreen(uses, parent); });
}

chatlist::AgentPageSlot makeAgentTabPage(ProviderContainer& c, int topInset, int bottomInset, QWidget* parent) {
    auto* page = new AgentTabPage(agentTabUsesOf(c), topInset, bottomInset, parent);
    // The page belongs to its Qt parent and can be destroyed while the chat list still holds the
    // compose action. QPointer turns null then, and the action does nothing.
    QPointer<AgentTabPage> guard(page);
    return chatlist::AgentPageSlot{page, [guard] {
                                       if (guard) guard->newChat();
                                   }};
}

} // namespace tolm

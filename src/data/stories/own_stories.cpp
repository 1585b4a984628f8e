/*
 * Holds one account's own stories as a notifier value that starts from the remembered one and
 * changes through bridge answers and local edits. Answers and edits alike pass through set(),
 * which writes the shared OwnStoriesMemory before listeners hear of a change, so a rebuilt
 * notifier starts from the newest value. Asks come from construction, from a return to the
 * foreground or from refresh(), and all share the time stamp in that memory. ownStoryPeer() joins
 * the value with the bridge login for display.
 */
#include "data/stories/own_stories.h"

#include "base/clock.h"
#include "base/pause.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "data/telegram_chats.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

namespace tolm {

Q_LOGGING_CATEGORY(lcOwnStories, "tolm.stories.own")

std::vector<TelegramStory> OwnStories::active(const QDateTime& now) const {
    std::vector<TelegramStory> out;
    if (!peer) return out;
    // A story without a valid expiry is left out, and so is one that expires exactly at now.
    for (const TelegramStory& story : peer->stories)
        if (story.expiry.isValid() && story.expiry > now) out.push_back(story);
    return out;
}

TelegramStoryPeer ownStoryPeer(const std::optional<BridgeLogin>& login, const OwnStories& own, const QDateTime& now) {
    TelegramStoryPeer out;
    bool numeric = false;
    // numeric stays false without a login or when the id is not a whole number: "12a" gives 0 and
    // false, and the peer's own id is taken instead.
    const std::int64_t loginPeer = login ? login->id.toLongLong(&numeric) : 0;
    if (numeric) out.peer = loginPeer;
    else if (own.peer) out.peer = own.peer->peer;
    if (login && !login->name.isEmpty()) out.name = login->name;
    else if (own.peer) out.name = own.peer->name;
    // Each field falls back by itself: a login with a name but no avatar shows its own name beside
    // the peer's avatar.
    out.avatar = login && login->avatar ? login->avatar : (own.peer ? own.peer->avatar : std::nullopt);
    if (login && !login->username.isEmpty()) out.username = login->username;
    else if (own.peer) out.username = own.peer->username;
    out.stories = own.active(now);
    return out;
}

// The base is initialised first, so memory is still whole when its last value is read; memory_
// takes it over only afterwards. Without Telegram the remembered value is passed over.
OwnStoriesNotifier::OwnStoriesNotifier(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock,
                                       std::optional<QString> account, std::shared_ptr<OwnStoriesMemory> memory,
                                       bool telegram, const AppResumes& resumes)
    : Notifier(telegram && memory && memory->last ? *memory->last : OwnStories{}),
      service_(std::move(service)),
      clock_(std::move(clock)),
      account_(std::move(account)),
      memory_(memory ? std::move(memory) : std::make_shared<OwnStoriesMemory>()) {
    if (!telegram || !service_) return;
    // The callback holds a bare this, so the subscription must not outlive the notifier. The
    // refresh is unforced: returning to the foreground twice within a minute asks once.
    if (resumes) resumed_ = resumes([this] { refresh(); });
    tasks_.spawn(refreshSoon());
}

// Ends the subscription before the members go, so no resume can spawn a task while tasks_ is being
// torn down.
OwnStoriesNotifier::~OwnStoriesNotifier() { resumed_ = Subscription(); }

QCoro::Task<void> OwnStoriesNotifier::refreshSoon() {
    // After the build, so the registry holds this notifier when the answer comes.
    co_await tasks_.run(pauseFor(std::chrono::milliseconds(0)));
    // Unforced, so a rebuild 20 seconds after the last ask sends nothing and keeps the remembered
    // value.
    auto asking = refreshed(false);
    co_await tasks_.run(std::move(asking));
}

void OwnStoriesNotifier::refresh(bool force) { tasks_.spawn(refreshed(force)); }

QCoro::Task<void> OwnStoriesNotifier::refreshed(bool force) {
    if (!service_) co_return;
    const QDateTime now = clock_->now();
    // Asked at 12:00:00, a call at 12:00:59 stops here and one at 12:01:00 goes on. A clock set
    // back gives a negative difference, which also counts as too soon.
    if (!force && memory_->askedAt && memory_->askedAt->secsTo(now) < kAgainSeconds) co_return;
    // Stamped before the await, so a second unforced call is held back while the first request
    // still runs.
    memory_->askedAt = now;
    try {
        auto asking = service_->telegramStories().telegramSelfStories(account_);
        TelegramStoryPeer own = co_await tasks_.run(std::move(asking));
        set(OwnStories{std::move(own), true});
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // These two errors mean the account has no own stories to offer, so the value is cleared
        // and disabled; other chat errors leave state and memory as they were.
        if (e.error() == ChatError::telegramNoRoute || e.error() == ChatError::telegramNoAccount) {
            set(OwnStories{});
            co_return;
        }
        qCInfo(lcOwnStories) << "own stories kept:" << e.toString();
    }
}

void OwnStoriesNotifier::drop(std::int64_t id) {
    const OwnStories& now = state();
    if (!now.peer) return;
    std::vector<TelegramStory> kept = now.peer->stories;
    // An unknown id leaves the copy equal to the state, and set() then tells no listener.
    std::erase_if(kept, [id](const TelegramStory& s) { return s.id == id; });
    set(OwnStories{now.peer->copyWith(std::nullopt, std::move(kept)), now.enabled});
}

void OwnStoriesNotifier::replace(const TelegramStory& story) {
    const OwnStories& now = state();
    if (!now.peer) return;
    set(OwnStories{now.peer->withStory(story), now.enabled});
}

// The memory is written even when the value equals the state, since a first answer may match the
// default while nothing is remembered yet.
void OwnStoriesNotifier::set(OwnStories value) {
    memory_->last = value;
    if (value != state()) setState(std::move(value));
}

namespace {

// The last value and ask of each account, for the whole signed-in run.
const Family<Provider<std::shared_ptr<OwnStoriesMemory>>, std::optional<QString>> ownStoriesMemoryProvider(
    QStringLiteral("ownStoriesMemoryProvider"), [](Ref& ref, const std::optional<QString>&) {
        watchLogin(ref);
        return std::make_shared<OwnStoriesMemory>();
    });

} // namespace

const Provider<AppResumes> appResumesProvider(QStringLiteral("appResumesProvider"), [](Ref&) -> AppResumes {
    return [](std::function<void()> resumed) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app) return Subscription();
        auto connection = QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                           [resumed = std::move(resumed)](Qt::ApplicationState state) {
                                               if (state == Qt::ApplicationActive) resumed();
                                           });
        // The connection lives until this subscription ends or the application object, its
        // context, is destroyed.
        return Subscription([connection] { QObject::disconnect(connection); });
    };
});

const OwnStoriesFamily ownStoriesProvider(
    QStringLiteral("ownStoriesProvider"), [](Ref& ref, const std::optional<QString>& account) {
        // Each input is watched, so a change in one builds a new notifier; the memory has its own
        // provider and carries the last value and ask across.
        const bool telegram = ref.watch(hasTelegramChatsProvider);
        auto memory = ref.watch(ownStoriesMemoryProvider(account));
        auto service = ref.watch(chatServiceOrNoneProvider);
        auto clock = ref.watch(clockProvider);
        auto resumes = ref.watch(appResumesProvider);
        return std::make_shared<OwnStoriesNotifier>(std::move(service), std::move(clock), account, std::move(memory),
                                                    telegram, resumes);
    });

const FutureProvider<std::optional<bool>> storiesMutedAllProvider(
    QStringLiteral("storiesMutedAllProvider"),
    [](Ref& ref) -> QCoro::Task<std::optional<bool>> {
        watchLogin(ref);
        auto service = ref.watch(chatServiceOrNoneProvider);
        if (!service) co_return std::nullopt;
        try {
            auto asking = service->telegramStories().telegramStoriesMutedAll(std::nullopt);
            co_return co_await std::move(asking);
        } catch (const ChatException&) {
            // A chat error reads as "not known"; other exceptions pass on to the provider.
            co_return std::nullopt;
        }
    },
    Lifetime::autoDispose);

} // namespace tolm

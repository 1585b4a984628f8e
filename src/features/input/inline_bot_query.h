#pragma once
// Inline bot queries typed in a Telegram chat's composer: "@", a bot's user
// name, a space and the query. The controller asks the bridge once typing
// pauses, drops answers a newer text has overtaken, loads further pages and
// finds a result again when the bridge forgot the query. What it learns
// (names that are no inline bots, a missing route, the bots' placeholders)
// lives in a session shared by every chat while the same user is signed in.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/telegram/telegram_inline_results.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tolm {

// The bot (as typed) and the query (everything after the first space).
struct InlineBotQuery {
    QString bot;
    QString query;

    bool operator==(const InlineBotQuery&) const = default;
};

// The inline query of a composer text: it begins with "@", its first space
// is at index 4 or later, and the name between is 1 to 32 of letters, digits
// and "_". None otherwise, also while no space follows the name.
std::optional<InlineBotQuery> typedInlineQuery(const QString& text);

// One result as shown, with what brought it.
struct InlineEntry {
    QString queryId;
    InlineResult result;
    QString bot;
    QString query;
    std::optional<QString> offset;  // the page's offset; none for the first

    // The result's identity in the panel: query id, "/", result id.
    QString key() const { return queryId + QLatin1Char('/') + result.id; }
    bool operator==(const InlineEntry&) const = default;
};

// What inline queries taught the client while one user is signed in.
class InlineBotSession {
public:
    InlineBotSession() : placeholders_(std::map<QString, QString>{}) {}

    // Lower-case names known to be no inline bots.
    bool notInline(const QString& lowerName) const { return notInline_.count(lowerName) > 0; }
    void addNotInline(const QString& lowerName) { notInline_.insert(lowerName); }
    // The bridge lacks the inline route: nothing is asked any more.
    bool noRoute() const { return noRoute_; }
    void setNoRoute() { noRoute_ = true; }

    // The learned placeholders by lower-case bot name; every change is a new map.
    const std::map<QString, QString>& placeholders() const { return *placeholders_.value(); }
    Feed<std::map<QString, QString>>& placeholdersFeed() { return placeholders_; }
    // Keeps a bot's placeholder; nothing when it is already the one kept.
    void learnPlaceholder(const QString& lowerName, const QString& placeholder);

private:
    std::set<QString> notInline_;
    bool noRoute_ = false;
    Feed<std::map<QString, QString>> placeholders_;
};

// What the bot-chat store knows of one chat's bot, as the composer's hint reads it.
struct StoredInlineBot {
    QString username;
    bool inlineBot = false;
    std::optional<QString> placeholder;

    bool operator==(const StoredInlineBot&) const = default;
};

// The composer's hint while an inline query is typed with nothing after the
// space: the placeholder of the first stored inline bot of that name, else
// the one the session learned.
std::optional<QString> inlinePlaceholderOf(const std::vector<std::optional<StoredInlineBot>>& stored,
                                           const QString& text, const std::map<QString, QString>& learned);

// A fresh empty session for every change of who is signed in.
extern const Provider<std::shared_ptr<InlineBotSession>> inlineBotSessionProvider;

class InlineBotController {
public:
    using Query = std::function<QCoro::Task<InlineResults>(QString bot, QString query, std::optional<QString> offset)>;
    struct Uses {
        Query query;
        // Lower-case names of the bots known in the chat.
        std::function<std::set<QString>()> knownBots;
        std::shared_ptr<InlineBotSession> session;
        // True for a lower-case name that is surely no inline bot.
        std::function<bool(const QString& lowerName)> notInline;
        std::shared_ptr<Clock> clock;
    };

    static constexpr std::chrono::milliseconds kPause{400};

    explicit InlineBotController(Uses uses);
    ~InlineBotController();
    InlineBotController(const InlineBotController&) = delete;
    InlineBotController& operator=(const InlineBotController&) = delete;

    // The composer's whole text after every change.
    void onText(const QString& text);
    // The next page, when there is one and none is loading.
    void loadMore();
    // The same result from a fresh answer of the entry's query and page;
    // none when the bot no longer gives it. Failures reach the caller.
    QCoro::Task<std::optional<InlineEntry>> again(InlineEntry entry);

    // The panel is drawn only while there are entries or a switch row.
    bool shows() const { return !entries_.empty() || switchRow_.has_value(); }
    const std::vector<InlineEntry>& entries() const { return entries_; }
    bool gallery() const { return gallery_; }
    const std::optional<InlineSwitchRow>& switchRow() const { return switchRow_; }
    const std::optional<QString>& nextOffset() const { return nextOffset_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<QString>& bot() const { return bot_; }
    const QString& query() const { return query_; }
    const std::shared_ptr<InlineBotSession>& session() const { return uses_.session; }

    // Told after every change of what the panel shows.
    std::function<void()> onChanged;

private:
    void clear();
    void reset();
    void told();
    QCoro::Task<void> load();
    QCoro::Task<void> nextPage();

    Uses uses_;
    std::unique_ptr<TimerHandle> pause_;
    std::uint64_t generation_ = 0;
    std::optional<QString> bot_;
    QString query_;
    std::vector<InlineEntry> entries_;
    bool gallery_ = false;
    std::optional<InlineSwitchRow> switchRow_;
    std::optional<QString> nextOffset_;
    bool loadingMore_ = false;
    TaskScope tasks_;  // last: cancelled first
};

// A gate that lets no more than limit tasks run at once; the others start in
// the order they were asked for as running ones end.
class Limited {
public:
    explicit Limited(int limit) : limit_(limit) {}
    Limited(const Limited&) = delete;
    Limited& operator=(const Limited&) = delete;

    template <class T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> task);

    int running() const { return running_; }
    std::size_t waiting() const { return waiting_.size(); }

private:
    // Waits in line; the ending task that resumes it has counted it running.
    struct Turn {
        Limited* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { gate->waiting_.push_back(h); }
        void await_resume() const noexcept {}
    };
    void release();

    int limit_;
    int running_ = 0;
    std::deque<std::coroutine_handle<>> waiting_;
};

template <class T>
QCoro::Task<T> Limited::run(std::function<QCoro::Task<T>()> task) {
    if (running_ >= limit_) co_await Turn{this};
    else ++running_;
    std::optional<T> value;
    std::exception_ptr error;
    try {
        QCoro::Task<T> started = task();
        value.emplace(co_await std::move(started));
    } catch (...) {
        error = std::current_exception();
    }
    release();
    if (error) std::rethrow_exception(error);
    T out = std::move(*value);
    co_return out;
}

// The program's one gate for inline result thumbnails: two at a time.
Limited& inlineThumbGate();

} // namespace tolm

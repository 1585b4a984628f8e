/*
 * Turns a message draft such as "@gif cats" into a query to an inline bot and keeps the rows that
 * come back. onText() parses the draft and starts a pause timer, load() asks for the first page
 * when it runs out, and loadMore() appends further pages by offset. A generation number, raised
 * whenever bot or query changes, marks answers on their way as stale. What is learned about bots
 * goes into the shared session, so it serves later drafts too.
 */
#include "features/input/inline_bot_query.h"

#include "data/chat_exception.h"
#include "data/providers.h"

#include <QRegularExpression>

namespace tolm {

std::optional<InlineBotQuery> typedInlineQuery(const QString& text) {
    if (!text.startsWith(QLatin1Char('@'))) return std::nullopt;
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // Asks for at least three characters after the @: "@ab x" has its space at 3 and fails, "@gif
    // cats" has it at 4 and gives bot "gif", query "cats". A text without a space gives -1 and
    // fails as well.
    if (space < 4) return std::nullopt;
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z0-9_]{1,32}\\z"));
    const QString bot = text.mid(1, space - 1);
    if (!name.match(bot).hasMatch()) return std::nullopt;
    return InlineBotQuery{bot, text.mid(space + 1)};
}

std::optional<QString> inlinePlaceholderOf(const std::vector<std::optional<StoredInlineBot>>& stored,
                                           const QString& text, const std::map<QString, QString>& learned) {
    const std::optional<InlineBotQuery> asked = typedInlineQuery(text);
    // The placeholder is meant for an empty query: "@gif " gets one, "@gif c" none.
    if (!asked || !asked->query.isEmpty()) return std::nullopt;
    const QString lower = asked->bot.toLower();
    for (const std::optional<StoredInlineBot>& info : stored) {
        if (!info || !info->inlineBot || info->username.toLower() != lower) continue;
        if (info->placeholder) return info->placeholder;
        // The bot is found but stores no placeholder, so the search ends and a learned one may
        // still serve.
        break;
    }
    if (const auto at = learned.find(lower); at != learned.end()) return at->second;
    return std::nullopt;
}

void InlineBotSession::learnPlaceholder(const QString& lowerName, const QString& placeholder) {
    const auto& known = placeholders();
    // A placeholder already known is not emitted again, so listeners are not woken for nothing.
    if (const auto at = known.find(lowerName); at != known.end() && at->second == placeholder) return;
    std::map<QString, QString> next = known;
    next[lowerName] = placeholder;
    placeholders_.emit(next);
}

const Provider<std::shared_ptr<InlineBotSession>> inlineBotSessionProvider(
    QStringLiteral("inlineBotSessionProvider"), [](Ref& ref) -> std::shared_ptr<InlineBotSession> {
        watchLogin(ref);
        return std::make_shared<InlineBotSession>();
    });

namespace {

// Learns the answer's placeholder even when the controller has gone or a
// newer text overtook the answer: the frame touches only the session.
QCoro::Task<InlineResults> learningPlaceholder(std::shared_ptr<InlineBotSession> session, QString lowerBot,
                                               QCoro::Task<InlineResults> asked) {
    InlineResults answer = co_await std::move(asked);
    if (session && answer.placeholder) session->learnPlaceholder(lowerBot, *answer.placeholder);
    co_return answer;
}

std::vector<InlineEntry> entriesOf(const InlineResults& answer, const QString& bot, const QString& query,
                                   const std::optional<QString>& offset) {
    std::vector<InlineEntry> out;
    out.reserve(answer.results.size());
    // The offset stays with the entry so that again() can ask for the same page.
    for (const InlineResult& result : answer.results) out.push_back({answer.queryId, result, bot, query, offset});
    return out;
}

} // namespace

InlineBotController::InlineBotController(Uses uses) : uses_(std::move(uses)) {}

InlineBotController::~InlineBotController() {
    // Answers that come later change nothing here.
    tasks_.cancel();
    pause_.reset();
}

void InlineBotController::told() {
    if (onChanged) onChanged();
}

void InlineBotController::reset() {
    // Read before the rows are cleared; without it listeners would be told even when nothing was
    // on show.
    const bool showed = shows();
    entries_.clear();
    gallery_ = false;
    switchRow_.reset();
    nextOffset_.reset();
    if (showed) told();
}

void InlineBotController::clear() {
    pause_.reset();
    // Makes any answer still on its way stale, so it cannot bring back rows after the clear.
    ++generation_;
    bot_.reset();
    query_.clear();
    loadingMore_ = false;
    reset();
}

void InlineBotController::onText(const QString& text) {
    const std::optional<InlineBotQuery> asked =
        uses_.session && uses_.session->noRoute() ? std::nullopt : typedInlineQuery(text);
    if (!asked) return clear();
    const QString lower = asked->bot.toLower();
    if (uses_.session && uses_.session->notInline(lower)) return clear();
    if (uses_.notInline && uses_.notInline(lower)) {
        // A name that uses_.notInline rules out is still asked when knownBots lists it.
        const std::set<QString> known = uses_.knownBots ? uses_.knownBots() : std::set<QString>{};
        if (!known.count(lower)) return clear();
    }
    if (bot_ == asked->bot && query_ == asked->query) return;
    // A new bot drops the old rows at once. A new query to the same bot keeps them until its
    // answer comes, so the list does not flicker while typing.
    if (bot_ != asked->bot) reset();
    bot_ = asked->bot;
    query_ = asked->query;
    ++generation_;
    pause_.reset();
    if (!uses_.clock) return;
    // Each change within the pause starts it again: only the text at rest is asked.
    // The handle stays until the next text: a timer is not dropped from its own call.
    pause_ = uses_.clock->startTimer(kPause, [this] { tasks_.spawn(load()); });
}

QCoro::Task<void> InlineBotController::load() {
    if (!bot_ || !uses_.query) co_return;
    // Copies, since the members may change during the wait and the entries must carry the text
    // that was asked.
    const std::uint64_t generation = generation_;
    const QString bot = *bot_;
    const QString query = query_;
    loadingMore_ = false;
    InlineResults answer;
    try {
        auto asked = learningPlaceholder(uses_.session, bot.toLower(), uses_.query(bot, query, std::nullopt));
        answer = co_await tasks_.run(std::move(asked));
    } catch (const ChatException& e) {
        const QString lower = bot.toLower();
        // What the error says about the bot or the route is kept in the session even for a stale
        // answer; just the clearing depends on the text being current.
        const bool current = generation == generation_;
        switch (e.error()) {
        case ChatError::telegramNotABot:
        case ChatError::botNotInline:
            if (uses_.session) uses_.session->addNotInline(lower);
            if (current) clear();
            break;
        case ChatError::telegramNoRoute:
            if (uses_.session) uses_.session->setNoRoute();
            if (current) clear();
            break;
        default:
            // The same text does not ask again until it changes.
            if (current) reset();
            break;
        }
        co_return;
    }
    if (generation != generation_) co_return;
    entries_ = entriesOf(answer, bot, query, std::nullopt);
    gallery_ = answer.gallery;
    switchRow_ = answer.switchRow;
    nextOffset_ = answer.nextOffset;
    told();
}

void InlineBotController::loadMore() {
    // One page at a time, and none once the last answer came without an offset.
    if (!bot_ || !nextOffset_ || loadingMore_) return;
    tasks_.spawn(nextPage());
}

QCoro::Task<void> InlineBotController::nextPage() {
    loadingMore_ = true;
    const std::uint64_t generation = generation_;
    const QString bot = *bot_;
    const QString query = query_;
    const QString offset = *nextOffset_;
    InlineResults answer;
    try {
        auto asked = learningPlaceholder(uses_.session, bot.toLower(), uses_.query(bot, query, offset));
        answer = co_await tasks_.run(std::move(asked));
    } catch (const ChatException&) {
        if (generation != generation_) co_return;
        // A failed page ends paging; what is shown stays.
        loadingMore_ = false;
        nextOffset_.reset();
        told();
        co_return;
    }
    // A stale page leaves loadingMore_ alone: clear() or the newer load() resets it.
    if (generation != generation_) co_return;
    std::vector<InlineEntry> more = entriesOf(answer, bot, query, offset);
    entries_.insert(entries_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    // A bridge that gives the same offset again would page for ever.
    nextOffset_ = answer.nextOffset == offset ? std::nullopt : answer.nextOffset;
    loadingMore_ = false;
    told();
}

// Repeats the query behind an entry and looks for the same result id, to give it back under a
// fresh queryId. It gives none when the id is no longer among the results; a failed query throws
// to the caller.
QCoro::Task<std::optional<InlineEntry>> InlineBotController::again(InlineEntry entry) {
    if (!uses_.query) co_return std::nullopt;
    auto asked = learningPlaceholder(uses_.session, entry.bot.toLower(),
                                     uses_.query(entry.bot, entry.query, entry.offset));
    const InlineResults answer = co_await tasks_.run(std::move(asked));
    for (const InlineResult& result : answer.results) {
        if (result.id != entry.result.id) continue;
        co_return InlineEntry{answer.queryId, result, entry.bot, entry.query, entry.offset};
    }
    co_return std::nullopt;
}

// Passes the freed place to the longest waiting coroutine. With two running and one waiting the
// count goes 2, 1, 2. The waiter leaves the queue and is counted before resume(), because it runs
// inside this call and may itself call release().
void Limited::release() {
    --running_;
    if (waiting_.empty()) return;
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    ++running_;
    next.resume();
}

Limited& inlineThumbGate() {
    // A function-local static, so callers share one gate and its count.
    static Limited gate(2);
    return gate;
}

} // namespace tolm

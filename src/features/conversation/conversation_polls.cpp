/*
 * Connects the polls visible in the message list with a results controller and answers the list's
 * question of how each poll body looks now. Scrolling registers visible polls with the controller;
 * its notifications pass through changed(), which updates the glide records and redraws the list.
 * Taps come back through tap() and end in a vote, a local tick or the voters view. Nothing is
 * asked until setChat() has made a controller, and drop() takes the whole state back to that
 * point.
 */
#include "features/conversation/conversation_polls.h"

#include "data/chat_service_core.h"
#include "data/ops/telegram_group_ops.h"
#include "data/telegram/telegram_chat_info.h"
#include "features/chat/bubble_list_view.h"
#include "features/polls/poll_results.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/message_row_metrics.h"

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// A poll message the bridge can be asked about: on the server.
bool pollAsked(const ChatMessage& m) {
    return m.poll && bubble::pollOnServer(m);
}

} // namespace

bool offersNewPoll(const ChatSummary* summary, const std::optional<TelegramChatInfo>& info,
                   const std::set<QString>& pollsOff) {
    if (!summary || summary->network != ChatNetwork::telegram || summary->isDirect || !summary->canSend) return false;
    if (pollsOff.count(summary->id) > 0) return false;
    return !info || info->can.polls;
}

// The show and hide hooks use controller_ without a check, so they may run only while the active
// hook returns true.
ConversationPolls::ConversationPolls(bubble::BubbleListView& list, QString chatId, Uses uses, QObject* parent)
    : QObject(parent), list_(list), chatId_(std::move(chatId)), uses_(std::move(uses)),
      watch_(list, {.active = [this] { return controller_ != nullptr; },
                    .pick = [](const bubble::MessageRow& row, std::set<QString>& into) {
                        if (pollAsked(row.message())) into.insert(row.message().id);
                    },
                    .show = [this](const QString& id) { controller_->show(id); },
                    .hide = [this](const QString& id) { controller_->hide(id); },
                    .back = [this] { resume(); }}) {
    if (!uses_.looking) uses_.looking = VisibleRowsWatch::listInView(list_);
}

ConversationPolls::~ConversationPolls() {
    frames_.cancel();
    changed_.cancel();
    if (controller_) list_.setPolls(nullptr);
}

// Forgets everything tied to one login, ticks and glides included. The list's poll source is
// cleared only if a controller existed, so repeated calls are harmless.
void ConversationPolls::drop() {
    changed_.cancel();
    frames_.cancel();
    watch_.forget();
    chosen_.clear();
    motion_.clear();
    receiver_.reset();
    if (controller_) {
        controller_.reset();
        list_.setPolls(nullptr);
    }
}

void ConversationPolls::setChat(const ChatSummaryPtr& chat) {
    if (!chat || chat->network != ChatNetwork::telegram || !uses_.telegram.offered(ChatGroup::telegramGroups)) {
        drop();
        return;
    }
    // The outer optional says whether a controller was made for some login, the inner one is that
    // login's receiver, which may itself be empty. An update of the summary with the same receiver
    // therefore keeps results and ticks.
    if (controller_ && receiver_ && *receiver_ == chat->receiver) return;
    // Another login sees other votes: a fresh controller, empty.
    drop();
    receiver_ = chat->receiver;
    // The request callbacks hold their own copies of the group and the chat id, so they don't
    // reach back into this object.
    auto telegram = uses_.telegram;
    const QString chatId = chatId_;
    controller_ = std::make_unique<PollResultsController>(
        uses_.clock, uses_.looking,
        [telegram, chatId](std::vector<QString> ids) { return telegram->telegramPollResults(chatId, std::move(ids)); },
        [telegram, chatId](QString eventId, std::vector<QString> options) {
            return telegram->telegramVote(chatId, std::move(eventId), std::move(options));
        });
    changed_ = controller_->listen([this] { changed(); });
    // The list gets its source before rowsMoved() registers the polls already on screen; without
    // that last call they would wait for the next scroll.
    list_.setPolls(this);
    rowsMoved();
}

void ConversationPolls::changed() {
    if (!controller_) return;
    // The controller is kept although it is off, so setChat() with the same login returns early
    // and doesn't put the source back.
    if (controller_->off()) {
        // The bridge has no poll routes here: polls show as messages again.
        list_.setPolls(nullptr);
        return;
    }
    for (const bubble::MessageRow* row : list_.messageRowsInView())
        if (row->message().poll) lookAgain(row->message());
    // The glide records are updated first, because pollState() reads them when the rows are drawn
    // again.
    list_.pollsChanged();
    // Frames are asked for only while something moves, and an active subscription is not replaced.
    if (moving() && uses_.ticker && !frames_.active()) frames_ = uses_.ticker->listen([this](double) { tick(); });
}

// Compares a poll's results with what was last shown and decides whether its bars glide. For a
// first vote with percents 60 and 40, the bars start at 0 and 0; if 60 later becomes 50, that bar
// starts at 60. Without results it returns before creating a record, so a poll still loading
// doesn't count as seen.
void ConversationPolls::lookAgain(const ChatMessage& m) {
    const std::optional<PollResults> results = controller_->of(m.id);
    if (!results) return;
    Motion& motion = motion_[m.id];
    const bool closed = m.poll->closed || results->closed;
    const bool shows = results->voted() || closed;
    // Neither voted nor closed means the percents stay hidden. Recording false here is what makes
    // a later vote grow the bars from nothing, also after a retracted vote.
    if (!shows) {
        motion.lastShown = false;
        motion.since.reset();
        motion.target.clear();
        return;
    }
    const std::map<QString, int> percents = pollPercents(results->answers, results->total);
    const QDateTime now = uses_.clock->now();
    // An empty optional equals neither false nor true, so a poll seen for the first time skips the
    // first two branches and lands in the last.
    if (motion.lastShown == false) {
        // Results that come into sight here grow from nothing.
        motion.from.clear();
        for (const auto& [option, percent] : percents) motion.from[option] = 0;
        motion.since = now;
    } else if (motion.lastShown == true && percents != motion.target) {
        motion.from = motion.target;
        motion.since = now;
    } else if (!motion.lastShown) {
        // Already voted when first seen: at rest at once.
        motion.from = percents;
        motion.since.reset();
    }
    motion.lastShown = true;
    motion.target = percents;
}

// True while a bar is within its glide time or a vote for a poll on screen is under way, which
// needs the spinner.
bool ConversationPolls::moving() const {
    if (!controller_) return false;
    const QDateTime now = uses_.clock->now();
    for (const auto& [id, motion] : motion_)
        if (motion.since && double(motion.since->msecsTo(now)) < kMessageRowMetrics.poll.glideMs) return true;
    for (const QString& id : watch_.shown())
        if (controller_->votingFor(id)) return true;
    return false;
}

void ConversationPolls::tick() {
    // The phase stays in the range from 0 up to but not including 1: 0.99 plus a step of 0.02
    // wraps to 0.01.
    spin_ = std::fmod(spin_ + double(AnimationTicker::kFrame.count()) / 1000.0, 1.0);
    list_.viewport()->update();
    // The check comes after the update, so the resting state is still painted once the last glide
    // has ended.
    if (!moving()) frames_.cancel();
}

void ConversationPolls::rowsMoved() { watch_.rowsMoved(); }

void ConversationPolls::resume() {
    if (controller_) controller_->resume();
}

// Gives the list a snapshot of one poll for drawing; no value means the message has no poll body
// to draw from here. A poll not yet on the server still gets a state, only without results or
// sending.
std::optional<bubble::PollRowState> ConversationPolls::pollState(const ChatMessage& m) const {
    if (!controller_ || controller_->off() || !m.poll) return std::nullopt;
    bubble::PollRowState state;
    if (pollAsked(m)) {
        state.results = controller_->of(m.id);
        state.sending = controller_->votingFor(m.id);
    }
    if (const auto it = chosen_.find(m.id); it != chosen_.end()) state.chosen = it->second;
    state.voters = static_cast<bool>(uses_.openVoters) && (!uses_.offersVoters || uses_.offersVoters());
    state.interactive = !(uses_.selecting && uses_.selecting()) && m.status != MessageStatus::error &&
                        m.status != MessageStatus::failed;
    if (const auto it = motion_.find(m.id); it != motion_.end() && it->second.since) {
        state.from = it->second.from;
        // The start time stays set after a glide ends, so the clamp holds the value at 1; halfway
        // through glideMs it is 0.5.
        state.glide = std::clamp(double(it->second.since->msecsTo(uses_.clock->now())) /
                                     kMessageRowMetrics.poll.glideMs, 0.0, 1.0);
    }
    state.spin = spin_;
    return state;
}

void ConversationPolls::tap(const ChatMessage& m, const QString& part) {
    const auto action = bubble::pollPartAction(part);
    if (!action || !m.poll) return;
    // The tap is judged by the look worked out from the present state, so a part that the look no
    // longer offers does nothing.
    const std::optional<bubble::PollShown> shown = bubble::pollShownOf(m, this);
    if (!shown) return;
    const bubble::PollRowState& state = shown->state;
    const bubble::PollLook& look = shown->look;
    if (action->first == u"view-results") {
        if (look.footer == bubble::PollFooter::viewResults && state.results && uses_.openVoters)
            uses_.openVoters(m, *state.results);
        return;
    }
    if (action->first == u"vote") {
        if (look.footer == bubble::PollFooter::vote) tasks_.spawn(vote(m, state.chosen));
        return;
    }
    const auto row = std::find_if(look.answers.begin(), look.answers.end(),
                                  [&](const bubble::PollAnswerLook& a) { return a.option == action->second; });
    if (row == look.answers.end() || !row->tappable) return;
    // A single-answer poll votes at once. A multiple-answer poll only changes its local ticks,
    // which are sent when the vote part is tapped.
    if (!m.poll->multiple) {
        tasks_.spawn(vote(m, {row->option}));
        return;
    }
    // Ticking A, then B, then A again leaves only B.
    std::vector<QString>& ticked = chosen_[m.id];
    if (const auto it = std::find(ticked.begin(), ticked.end(), row->option); it != ticked.end()) ticked.erase(it);
    else ticked.push_back(row->option);
    list_.pollsChanged();
}

// Message and options are taken by value because the coroutine can outlive the call that started
// it. Ticks are erased only after success, and only a ChatException is turned into a shown error.
QCoro::Task<void> ConversationPolls::vote(ChatMessage m, std::vector<QString> options) {
    if (!controller_) co_return;
    try {
        auto voting = tasks_.run(controller_->vote(m.id, std::move(options)));
        co_await std::move(voting);
    } catch (const ChatException& e) {
        // The ticks stay, so the user can press Vote again.
        if (uses_.showError) uses_.showError(e);
        co_return;
    }
    chosen_.erase(m.id);
    list_.pollsChanged();
}

// Needs known results with the user's own vote in them, a poll that neither the message nor the
// results call closed, no quiz, and no vote still being sent.
bool ConversationPolls::canRetract(const ChatMessage& m) const {
    if (!m.poll || !controller_ || controller_->off()) return false;
    const std::optional<PollResults> results = controller_->of(m.id);
    return results && results->voted() && !results->closed && !m.poll->closed && !m.poll->quiz &&
           !controller_->votingFor(m.id);
}

QCoro::Task<void> ConversationPolls::retract(ChatMessage m) {
    // Checked again here, since the poll may have closed or a vote may have started after the menu
    // was shown.
    if (!canRetract(m)) co_return;
    // An empty option list is what takes the vote back; errors are shown by vote().
    co_await vote(std::move(m), {});
}

} // namespace tolm

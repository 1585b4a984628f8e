/*
 * Shows who voted for each answer of a poll, loading the voters page by page. The controller keeps
 * one AnswerVoters per option and emits when one changes; the screen then builds its whole list
 * anew, or closes when the controller has become unavailable. Opening starts a read for the
 * answers with votes, and a tap on the row for more reads the next page. The total, the vote
 * counts and the percentages come from the results the page was opened with, while the voters and
 * the number remaining come from the loaded pages.
 */
#include "features/polls/poll_voters_screen.h"

#include "base/registry/registry.h"
#include "data/chat_service.h"
#include "data/ops/media_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/telegram_manage/telegram_members.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar_cache.h"
#include "widgets/chat_pane.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/telegram_manage_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace tolm {

// ---- the controller

PollVotersController::PollVotersController(Fetch fetch, std::vector<QString> options)
    : fetch_(std::move(fetch)), options_(std::move(options)) {}

PollVotersController::~PollVotersController() = default;

// An option not read yet gives an empty record, so callers need no check. The result is a copy and
// stays valid when put replaces the entry.
AnswerVoters PollVotersController::of(const QString& option) const {
    const auto it = voters_.find(option);
    return it == voters_.end() ? AnswerVoters{} : it->second;
}

QCoro::Task<void> PollVotersController::start() {
    std::vector<QCoro::Task<void>> reads;
    // A QCoro task runs on creation up to its first suspension, so the answers are asked side by
    // side; the second loop only waits for them to end.
    for (const QString& option : options_) reads.push_back(read(option));
    for (auto& r : reads) co_await std::move(r);
}

void PollVotersController::put(const QString& option, AnswerVoters value) {
    voters_[option] = std::move(value);
    changed_.emit(true);
}

QCoro::Task<void> PollVotersController::read(QString option) {
    // A copy, since put below replaces the stored entry and a failure must restore this state.
    const AnswerVoters current = of(option);
    // One request per answer at a time, and none once the controller is unavailable.
    if (current.loading || unavailable_) co_return;
    if (!current.voters.empty() && !current.next) co_return;  // all there is was loaded
    AnswerVoters loading = current;
    loading.loading = true;
    put(option, loading);
    std::optional<TelegramVoters> page;
    try {
        auto asking = tasks_.run(fetch_(option, current.voters.empty() ? kFirstPage : kNextPage, current.next));
        page = co_await std::move(asking);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // Set before put, whose emit makes the screen look for the error at once.
        error_ = e;
        // As before the request, so the same page can be asked again.
        put(option, current);
        co_return;
    }
    // No page at all, unlike an empty page, turns the controller off for all its options.
    if (!page) {
        unavailable_ = true;
        changed_.emit(true);
        co_return;
    }
    // Voters are matched by peer in case pages overlap: with A and B loaded, a page of B and C
    // adds C alone. The insert below also catches a peer repeated within the page.
    std::set<QString> known;
    for (const TelegramVoter& v : current.voters) known.insert(v.peer);
    AnswerVoters next;
    next.voters = current.voters;
    bool any = false;
    for (const TelegramVoter& v : page->voters) {
        if (!known.insert(v.peer).second) continue;
        next.voters.push_back(v);
        any = true;
    }
    next.total = page->total;
    // A page that brings nobody new ends the paging of the answer.
    if (any) next.next = page->nextOffset;
    put(option, std::move(next));
}

// Keeps the poll's answer order and drops answers without results or votes, for which no request
// is then made: with 3, 0 and 2 votes, the first and third remain.
std::vector<QString> pollVoterOptions(const TelegramPoll& poll, const PollResults& results) {
    std::vector<QString> out;
    for (const TelegramPollAnswer& a : poll.answers) {
        const auto it = std::find_if(results.answers.begin(), results.answers.end(),
                                     [&](const PollAnswerVotes& v) { return v.option == a.option; });
        if (it != results.answers.end() && it->voters > 0) out.push_back(a.option);
    }
    return out;
}

// With a total of 12 and 5 loaded, 7 remain; a total of 3 with 5 loaded gives 0, not -2. The inner
// max keeps the upper bound from falling below the lower one, which std::clamp does not allow.
std::int64_t votersRemaining(const AnswerVoters& voters) {
    return std::clamp<std::int64_t>(voters.total - std::int64_t(voters.voters.size()), 0, std::max<std::int64_t>(0, voters.total));
}

// A voter without an mxid gets one built from peer and server: peer 42 and server s give
// @telegram=_42:s. A voter without a name is shown by peer.
contacts::PersonTileRow pollVoterTile(const TelegramVoter& voter, const QString& ghostServer) {
    contacts::PersonTileRow tile;
    tile.person.mxid = voter.mxid.value_or(QStringLiteral("@telegram=_") + voter.peer + QLatin1Char(':') + ghostServer);
    tile.person.name = voter.name.isEmpty() ? voter.peer : voter.name;
    tile.person.avatar = voter.avatar;
    tile.dot = false;
    return tile;
}

// ---- a voter's row

PollVoterRow::PollVoterRow(contacts::PersonTileRow tile, contacts::TilePictures* pictures, QWidget* parent)
    : QWidget(parent), tile_(std::move(tile)), pictures_(pictures) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

QSize PollVoterRow::sizeHint() const {
    const double k = Theme::of(this).metrics.scale;
    return {0, int(std::lround(kTelegramManageMetrics.memberRows.rowHeight * k))};
}

void PollVoterRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void PollVoterRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void PollVoterRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (hovered_) {
        // Kept inside the card's rounded corners.
        QPainterPath area;
        area.addRect(QRectF(rect()));
        const QPainterPath card = cardShapeAt(this);
        if (!card.isEmpty()) area = area.intersected(card);
        p.fillPath(area, theme.colors.rowHover);
    }
    // Looked up on painting, so a row not yet drawn asks for nothing; while the picture is null,
    // each repaint asks again.
    if (tile_.picture.isNull() && pictures_) tile_.picture = pictures_->of(this, tile_.person);
    contacts::paintPersonTile(p, QRectF(rect()), theme, tile_, QString());
}

// ---- the screen

PollVotersScreen::PollVotersScreen(Uses uses, PollVotersOpen open, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), open_(std::move(open)) {
    setObjectName(QStringLiteral("poll-voters-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations l10n = AppLocalizations::of(this);
    scaffold_ = new GroupedScaffold(l10n.text("pollVotersTitle"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &PollVotersScreen::backRequested);
    column->addWidget(scaffold_);
    auto telegram = uses_.telegram;
    const QString room = open_.roomId, event = open_.eventId;
    controller_ = std::make_unique<PollVotersController>(
        [telegram, room, event](QString option, int limit, std::optional<QString> offset) {
            return telegram->telegramPollVoters(room, event, std::move(option), limit, std::move(offset));
        },
        pollVoterOptions(open_.poll, open_.results));
    if (uses_.avatars) pictures_.set(uses_.avatars, contacts::serviceAvatarFetch(uses_.media, uses_.avatars, tasks_));
    // Listening and the first rebuild come before start, whose reads emit their loading state as
    // soon as it is called.
    changed_ = controller_->listen([this] { changed(); });
    rebuild();
    tasks_.spawn(controller_->start());
}

PollVotersScreen::~PollVotersScreen() {
    // The listener goes first, so nothing emitted while the tasks are cancelled can rebuild a
    // screen being destroyed.
    changed_.cancel();
    tasks_.cancel();
}

void PollVotersScreen::changed() {
    if (controller_->unavailable()) {
        if (uses_.manage.switchOff) uses_.manage.switchOff(open_.roomId);
        // Reads still under way for other answers may also end without a page; without this they
        // would close the page again.
        changed_.cancel();
        // Becomes null if the screen is deleted before the queued call runs. The signal is the way
        // out when popPageOf does not take the page off.
        QPointer<PollVotersScreen> self = this;
        // Not from inside the controller's call: the page goes after it.
        QMetaObject::invokeMethod(this, [self] {
            if (self && !PageStack::popPageOf(self)) Q_EMIT self->backRequested();
        }, Qt::QueuedConnection);
        return;
    }
    if (const std::optional<ChatException> error = controller_->takeError())
        showManageError(this, uses_.manage, open_.roomId, *error);
    rebuild();
}

void PollVotersScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* list = new GroupedList;
    list->setObjectName(QStringLiteral("poll-voters"));
    list->add(new SectionNote(l10n.plural("tgmVotes", open_.results.total)))->setObjectName(QStringLiteral("poll-voters-total"));
    list->add(new SectionHeader(open_.poll.question))->setObjectName(QStringLiteral("poll-voters-question"));
    const std::map<QString, int> percents = pollPercents(open_.results.answers, open_.results.total);
    const std::vector<QString>& options = controller_->options();
    for (const TelegramPollAnswer& a : open_.poll.answers) {
        // Answers without votes get no header or card, since the controller was given none of
        // them.
        if (std::find(options.begin(), options.end(), a.option) == options.end()) continue;
        const auto percent = percents.find(a.option);
        std::int64_t count = 0;
        for (const PollAnswerVotes& v : open_.results.answers)
            if (v.option == a.option) count = v.voters;
        auto* header = list->add(new SettingsRow(a.text + QStringLiteral(" — ") +
                                                 QString::number(percent == percents.end() ? 0 : percent->second) +
                                                 QLatin1Char('%')));
        header->setObjectName(QStringLiteral("voters-answer-") + a.option);
        header->setValue(l10n.plural("tgmVotes", count));
        header->setEnabled(false);
        // The hairlines start where the voters' names do.
        auto* card = list->add(new SectionCard(kTelegramManageMetrics.memberRows.textStart));
        const AnswerVoters voters = controller_->of(a.option);
        for (const TelegramVoter& v : voters.voters) {
            auto* row = card->add(new PollVoterRow(pollVoterTile(v, uses_.ghostServer), &pictures_));
            row->setObjectName(QStringLiteral("voter-") + a.option + QLatin1Char('-') + v.peer);
        }
        // Both are needed: an offset to continue from and a positive number to show. With a total
        // of 12, 5 loaded and an offset, the row offers 7 more.
        if (voters.next && votersRemaining(voters) > 0) {
            auto* more = card->add(new SettingsRow(
                l10n.textWith("pollVotersMore", {{"count", QString::number(votersRemaining(voters))}})));
            more->setObjectName(QStringLiteral("voters-more-") + a.option);
            const QString option = a.option;
            more->setOnTap([this, option] { tasks_.spawn(controller_->read(option)); });
        }
    }
    scaffold_->setBody(list);
}

void openPollVoters(QWidget* from, ProviderContainer& container, const Section& section) {
    // A section that cannot be read opens nothing.
    const std::optional<PollVotersOpen> open = pollVotersOf(section);
    if (!open) return;
    PollVotersScreen::Uses uses;
    uses.telegram = groupRef<TelegramGroupOps>(container.read(chatServiceProvider), &ChatService::telegramGroups);
    uses.manage = manageUses(container);
    uses.avatars = container.read(avatarCacheProvider);
    uses.media = groupRef<MediaOps>(container.read(chatServiceProvider), &ChatService::media);
    uses.ghostServer = telegramGhostServer(container);
    // Holds uses and open by value, so it can still build the page after this function has
    // returned.
    const auto make = [uses, open](QWidget* parent) -> QWidget* {
        auto* screen = new PollVotersScreen(uses, *open, parent);
        QObject::connect(screen, &PollVotersScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
        return screen;
    };
    // A page stack around from takes the page directly; without one, openSection gets the builder.
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(make(nullptr), QStringLiteral("poll-voters-screen"), open->roomId);
        return;
    }
    openSection(from, container, make);
}

} // namespace tolm

/*
 * Offers a bot as a single row when the search text has the form of a Telegram username.
 * setSearch() clears the old result and calls arm(), which waits for a pause in typing before
 * ask() checks the name's link; a bot in the answer is stored and painted by showFound(), and
 * tap() opens it. generation_ ties each answer to the text it was asked for.
 */
#include "features/chat_list/bot_search_row.h"

#include "content/message_content.h"
#include "data/chat_exception.h"
#include "data/ops/telegram_group_ops.h"
#include "features/telegram_manage/manage_off.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/bot_start_section.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/bot_chat_metrics.h"

#include <QRegularExpression>
#include <QVBoxLayout>

namespace tolm::chatlist {

namespace {

constexpr BotSearchRowMetrics kRow{};

} // namespace

BotSearchRow::BotSearchRow(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    // arm() uses the clock without a null check, so a missing one is filled in here.
    if (!uses_.clock) uses_.clock = SystemClock::shared();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    row_ = new SettingsRow(QString(), QString(), this);
    row_->setObjectName(QStringLiteral("bot-found"));
    row_->setOnTap([this] { tap(); });
    column->addWidget(row_);
    hide();
}

BotSearchRow::~BotSearchRow() = default;

std::optional<QString> BotSearchRow::nameOf(const QString& text) {
    // One letter and 4 to 31 more characters make 5 to 32 in all: "@abcde" gives "abcde", while
    // "abcd" is too short. Only one leading @ is taken off, so "@@abcde" gives nothing.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{4,31}$"));
    const QString rest = text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
    if (!name.match(rest).hasMatch()) return std::nullopt;
    return rest;
}

void BotSearchRow::setSearch(const QString& text, std::optional<QString> account) {
    // set_ lets the first call through even when its arguments equal the fields' starting values.
    if (set_ && text == text_ && account == account_) return;
    set_ = true;
    text_ = text;
    account_ = std::move(account);
    // The caller places the rows after this; only a found bot tells.
    found_.reset();
    link_.clear();
    hide();
    arm();
}

void BotSearchRow::arm() {
    timer_.reset();
    // Raised before the early returns, so a text that is no username also makes an answer still on
    // its way stale.
    ++generation_;
    const std::optional<QString> name = nameOf(text_);
    if (!name) return;
    if (uses_.manageOff && uses_.manageOff().count(QString::fromLatin1(kManageOffAll))) return;
    const int generation = generation_;
    timer_ = uses_.clock->startTimer(kPause, [this, n = *name, generation] { tasks_.spawn(ask(n, generation)); });
}

QCoro::Task<void> BotSearchRow::ask(QString name, int generation) {
    if (!uses_.groups) co_return;
    const QString link = telegramShortLinkBase() + QLatin1Char('/') + name;
    // Kept in the coroutine's frame, because setSearch() may replace account_ while the check
    // runs.
    const std::optional<QString> account = account_;
    std::optional<TelegramLinkInfo> info;
    try {
        auto checking = uses_.groups->telegramCheckLink(link, account);
        info = co_await tasks_.run(std::move(checking));
    } catch (const ChatException&) {
        co_return;  // a gone link or a failure: no row
    }
    // An answer for an older text.
    if (generation != generation_) co_return;
    if (!info) {
        // An answer without info, as opposed to an exception, switches the feature off under the
        // same key that arm() looks for before it asks.
        if (uses_.switchOff) uses_.switchOff(QString::fromLatin1(kManageOffAll));
        co_return;
    }
    if (info->kind != TelegramChatKind::bot) co_return;
    // showFound() reads found_ and link_, so both are set first. The generation matched, so
    // account_ is still the one the link was checked for.
    found_ = std::move(info);
    link_ = link;
    showFound();
}

void BotSearchRow::showFound() {
    const BotStartLink bot = botStartLinkOf(*found_, link_, account_);
    const AppLocalizations l10n = AppLocalizations::of(this);
    QString subtitle = l10n.text("botWord");
    if (!bot.bot.username.isEmpty()) subtitle = l10n.text("botFoundSubtitle").replace(QStringLiteral("{name}"), bot.bot.username);
    row_->setTitle(bot.shownName());
    row_->setSubtitle(subtitle);
    avatar_ = new Avatar(bot.avatarId(), bot.shownName(), kRow.avatar, bot.avatar, row_, uses_.media);
    row_->setLeading(avatar_);
    QWidget::show();
    if (onShownChange) onShownChange();
}

void BotSearchRow::tap() {
    if (!found_ || !uses_.openBot) return;
    // The lambda captures nothing: a coroutine's captures die with the lambda object, while its
    // parameters are copied into the frame. The copies also keep the opening independent of a
    // later setSearch(), which resets found_.
    opens_.spawn([](BotSearchRow* self, TelegramLinkInfo info, std::optional<QString> account,
                    QString link) -> QCoro::Task<void> {
        auto opening = self->uses_.openBot(self, std::move(info), std::move(account), std::move(link));
        co_await self->opens_.run(std::move(opening));
    }(this, *found_, account_, link_));
}

} // namespace tolm::chatlist

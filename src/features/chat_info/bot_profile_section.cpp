/*
 * Builds the bot part of a chat's info page from the stored record of that bot, and rebuilds it
 * when the store reports a change. Taps go through run, which lets one action work at a time and
 * reports chat errors to the page. Actions don't touch the widgets themselves: stopping and
 * sending a command write to the store once the request has succeeded, and the rows follow from
 * the store's listener.
 */
#include "features/chat_info/bot_profile_section.h"

#include "data/chat_exception.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/timeline_ops.h"
#include "l10n/app_localizations.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"

#include <QLayoutItem>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

BotProfileSection::BotProfileSection(Uses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("bot-profile"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The listener hears about changes to the whole map; rebuild itself looks up this chat and
    // decides whether anything differs.
    if (uses_.start.botChats)
        storeSub_ = uses_.start.botChats.state.listen([this](const BotChatMap&) { rebuild(); });
    rebuild();
}

BotProfileSection::~BotProfileSection() = default;

void BotProfileSection::rebuild() {
    const std::optional<TelegramBotInfo> info =
        uses_.start.botChats ? uses_.start.botChats.store->bot(chatId_) : std::nullopt;
    // An equal record keeps the present widgets. built_ is needed for the first call: a missing
    // record would equal the still empty shown_, and the section would not be hidden.
    if (built_ && info == shown_) return;
    built_ = true;
    shown_ = info;
    // The layout hands over the item but not the widget, so both are disposed of. The widget is
    // hidden at once and deleted later, because a tap on that very row may have led here.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    setVisible(info.has_value());
    if (!info) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    if (info->description) {
        column_->addWidget(new SectionGap(this));
        auto* card = new SectionCard(std::nullopt, this);
        auto* row = card->add(new InfoRow(*info->description, l10n.text("botDescription"), card));
        row->setObjectName(QStringLiteral("bot-description"));
        row->setMaxLines(12);
        column_->addWidget(card);
    }
    column_->addWidget(new SectionGap(this));
    auto* actions = new SectionCard(21.0, this);
    // Adding to a group needs both the bot's group flag and a username.
    if (info->groups && !info->username.isEmpty()) {
        auto* add = actions->add(new SettingsRow(l10n.text("botAddToGroup"), std::nullopt, actions));
        add->setObjectName(QStringLiteral("bot-add-to-group"));
        add->setOnTap([this] { addToGroup(); });
    }
    if (info->privacyUrl) {
        auto* privacy = actions->add(new SettingsRow(l10n.text("botPrivacyPolicy"), std::nullopt, actions));
        privacy->setObjectName(QStringLiteral("bot-privacy"));
        // Copied into the handler, since info is a local that is gone by the time of a tap.
        const QUrl url(*info->privacyUrl);
        privacy->setOnTap([this, url] {
            if (uses_.openOutside) uses_.openOutside(url);
        });
    }
    // A blocked bot offers restart and any other offers stop, never both.
    if (info->blocked) {
        auto* again = actions->add(new SettingsRow(l10n.text("botRestartBot"), std::nullopt, actions));
        again->setObjectName(QStringLiteral("bot-restart"));
        again->setOnTap([this] { restart(); });
    } else {
        auto* stopRow = actions->add(new SettingsRow(l10n.text("botStopBot"), std::nullopt, actions));
        stopRow->setObjectName(QStringLiteral("bot-stop"));
        stopRow->setTitleColor(theme.colors.danger);
        stopRow->setOnTap([this] { stop(); });
    }
    column_->addWidget(actions);
    if (!info->commands.empty()) {
        column_->addWidget(new SectionHeader(l10n.text("botCommandsHeader"), this));
        auto* card = new SectionCard(std::nullopt, this);
        for (const BotCommand& command : info->commands) {
            // An empty description is passed as none, not as an empty second line.
            auto* row = card->add(new SettingsRow(
                QLatin1Char('/') + command.command,
                command.description.isEmpty() ? std::nullopt : std::optional<QString>(command.description), card));
            row->setObjectName(QStringLiteral("bot-command-") + command.command);
            // A blocked bot's commands show, but go nowhere.
            if (!info->blocked) row->setOnTap([this, name = command.command] { sendCommand(name); });
        }
        column_->addWidget(card);
    }
    // Blocks made while the page shows are shown at once, not on the next turn.
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* w = column_->itemAt(i)->widget()) w->show();
}

void BotProfileSection::run(std::function<QCoro::Task<void>(ChatSummary chat)> action) {
    // The chat is asked for at the tap, so the action gets its present summary. Without a chat, or
    // while another action runs, the tap is dropped and not queued.
    const ChatSummaryPtr chat = uses_.chat ? uses_.chat() : nullptr;
    if (!chat || busy_) return;
    busy_ = true;
    // The lambda captures nothing and takes all as parameters, because a coroutine keeps its
    // parameters in its frame while captures would die with this temporary. Holding act there also
    // keeps the action's own captures alive until it ends.
    tasks_.spawn([](BotProfileSection* self, std::function<QCoro::Task<void>(ChatSummary)> act,
                    ChatSummary summary) -> QCoro::Task<void> {
        try {
            auto running = self->tasks_.run(act(std::move(summary)));
            co_await std::move(running);
        } catch (const ChatException& e) {
            // Cleared before the report, so the failure handler may start another action.
            self->busy_ = false;
            // telegramNoRoute ends the action quietly; other chat errors reach the page.
            if (e.error() != ChatError::telegramNoRoute && self->uses_.failed) self->uses_.failed(e);
            co_return;
        }
        self->busy_ = false;
    }(this, std::move(action), *chat));
}

void BotProfileSection::stop() {
    run([this](ChatSummary chat) -> QCoro::Task<void> {
        const AppLocalizations l10n = AppLocalizations::of(this);
        QString question = l10n.text("botStopAsk");
        question.replace(QStringLiteral("{chat}"), chat.title);
        // Stays false without a confirmStop handler, so nothing is blocked unasked. busy_ remains
        // set while the question is open, and other taps are ignored meanwhile.
        bool yes = false;
        if (uses_.confirmStop) {
            auto asking = uses_.confirmStop(question);
            yes = co_await std::move(asking);
        }
        if (!yes) co_return;
        auto blocking = uses_.start.bots->telegramBlockBot(chat.id);
        co_await std::move(blocking);
        // Reached only when the block request did not throw; a failed one leaves the store as it
        // was.
        if (uses_.start.botChats) uses_.start.botChats.store->change(chat.id, true, std::nullopt);
    });
}

void BotProfileSection::addToGroup() {
    if (!uses_.addToGroup || !shown_) return;
    // A copy, because a rebuild may replace shown_ while the action is still waiting.
    const TelegramBotInfo bot = *shown_;
    run([this, bot](ChatSummary chat) -> QCoro::Task<void> {
        auto adding = uses_.addToGroup(std::move(chat), bot);
        co_await std::move(adding);
    });
}

void BotProfileSection::restart() {
    run([this](ChatSummary chat) -> QCoro::Task<void> {
        auto starting = startBot(uses_.start, std::move(chat));
        co_await std::move(starting);
    });
}

void BotProfileSection::sendCommand(const QString& command) {
    // The command is captured by value: the caller's string belongs to a row that a rebuild may
    // delete before the send ends.
    run([this, command](ChatSummary chat) -> QCoro::Task<void> {
        // The stored name has no slash, so "help" is sent as "/help".
        auto sending = uses_.start.timeline->sendText(chat.id, QLatin1Char('/') + command);
        co_await std::move(sending);
        if (uses_.start.botChats) uses_.start.botChats.store->change(chat.id, std::nullopt, true);
        // Closes the page only after a successful send; on an error it stays open.
        if (uses_.closePage) uses_.closePage();
    });
}

} // namespace tolm
